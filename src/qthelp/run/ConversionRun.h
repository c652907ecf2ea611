#pragma once
// One conversion of a .chm into a .qch, driven alike by the window and the batch
// entry; it asks its host (RunHost) for everything outside itself and never
// touches widgets.

#include "qthelp/project/ContentsTree.h"
#include "qthelp/run/ConversionSettings.h"
#include "qthelp/pages/PageStep.h"
#include "qthelp/run/HostedRun.h"
#include "util/FileSystem.h"
#include "util/StringList.h"

#include <functional>
#include <memory>
#include <vector>

namespace tarvel {

class HelpNames;
class OutputFile;
class GatedGenerator;
class QtHelpProject;
class TCHMReader;

class ConversionRun : public HostedRun {
public:
    ConversionRun(ConversionSettings settings, RunHost& host);
    ~ConversionRun();

    // The whole run, from the checks of the settings to the clean-up.
    void btnPublishClick();

    // Where the run extracted the help file (kept with cbKeepTemp).
    QString tempFolder() const { return m_tempFolder; }

    // Names and references are lower-cased exactly when pages are rewritten.
    bool AllFilesLowercase = true;
    // The generator may start before the files are extracted (off: after, as
    // with a kept temporary folder; for measurements).
    bool StartGeneratorEarly = true;
    // The thread of the run lowers its priority for good once an early generator
    // runs, so that the generator goes first when processors are short: only for
    // a thread that does nothing else afterwards (batch mode), not a window's.
    bool YieldToEarlyGenerator = false;

private:
    // The checks before anything is written: the first failure's line, or empty.
    // logFileSafe: the log file is neither the help file nor the output.
    QString checkSettings(bool* logFileSafe) const;
    // The sum of the sizes of the files the run extracts, as the open help lists them.
    qint64 listedBytes() const;
    void work();
    // Reads the help's contents, index and identifiers into the project; returns
    // the keywords for the help controls of pages.
    PageStepOptions readContentsAndIndex(QtHelpProject& project);
    // The .qhp in the temporary folder.
    QString projectPath() const;
    // The free-space check before the first file is written; false after its error line.
    bool makeRoom();
    // Starts the generator before the files are extracted (m_early), with the
    // project's files in the order they are extracted, when it can be done; else
    // leaves everything as it was.
    void startEarlyGenerator(QtHelpProject& project);
    // keywords: ALink and KLink keywords for the help controls of pages. With an
    // early generator, a file that cannot be extracted as planned or a page that
    // adds a page makes the run give it up and go on as without.
    bool extract(QtHelpProject& project, PageStepOptions keywords);
    // Pages that the page step added beside a page, written into its folder.
    void addPages(QtHelpProject& project, const QString& folder, const std::vector<AddedPage>& pages);
    // The lines about targets that name no stored file, after the project is built.
    void reportMissingTargets(const QtHelpProject& project);
    // The indexes of the help's files in the order they are extracted (unlisted
    // ones are skipped there).
    // *nameClash (may be null): two files would land on one name; then the
    // order is the list's.
    std::vector<qsizetype> extractionOrder(const TStringList& files, const HelpNames& names,
                                           bool* nameClash = nullptr) const;
    void runGenerator(const QString& projectFile);
    // The early generator, after every file was extracted: it gets through the
    // last gates and ends (true), or it ended before and is given up (false).
    // release: called once it has read every file, to free what the run no
    // longer needs while it works on.
    bool finishEarlyGenerator(const HelpNames& names, const std::function<void()>& release);
    // Kills the early generator and writes the gates' bytes as files; returns the
    // gates that could not be written (said in the log).
    std::vector<qsizetype> writeGateFiles(const TStringList& files, const HelpNames& names);
    // The log line for a file that was not written, and false; true when it was.
    bool settleFile(const QString& name, NewFile written, const QString& target, const QString& why);
    // Replaces the output with the generator's file, if the run got that far.
    void commitOutput();
    // Tells the host, once, that the generator's stage has come.
    void showGenerating();
    void cleanUp();

    ConversionSettings m_settings;
    std::unique_ptr<TCHMReader> CHM;
    std::unique_ptr<OutputFile> m_output;    // while the generator writes
    std::unique_ptr<GatedGenerator> m_early; // a generator started before the extraction
    TZvVTree m_tree;                         // TreeTOC
    qint64 m_listedBytes = 0;                // listedBytes() of the open help
    QString m_runFolder;
    QString m_tempFolder;
    qint64 m_deadPageLinks = 0;        // links of the written pages that name no stored file
    qint64 m_controlsWithoutTopic = 0; // help controls of the written pages that lead nowhere
    bool m_generatingShown = false;    // the host was told of the generator's stage
    bool m_startReported = false;      // the log said "Start" for the generator
};

} // namespace tarvel
