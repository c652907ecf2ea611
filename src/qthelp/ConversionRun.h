#pragma once
// One conversion of a .chm into a .qch, driven alike by the window and the batch
// entry; it asks its host (RunHost) for everything outside itself and never
// touches widgets.

#include "qthelp/ContentsTree.h"
#include "qthelp/ConversionSettings.h"
#include "qthelp/PageStep.h"
#include "qthelp/HostedRun.h"
#include "util/StringList.h"

#include <memory>
#include <vector>

namespace tarvel {

class HelpNames;
class OutputFile;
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

private:
    // The checks before anything is written: the first failure's line, or empty.
    // logFileSafe: the log file is neither the help file nor the output.
    QString checkSettings(bool* logFileSafe) const;
    // The sum of the sizes of the files the run extracts, as the open help lists them.
    qint64 listedBytes() const;
    void work();
    // keywords: ALink and KLink keywords for the help controls of pages.
    bool extract(QtHelpProject& project, const PageStepOptions& keywords);
    // Pages that the page step added beside a page, written into its folder.
    void addPages(QtHelpProject& project, const QString& folder, const std::vector<AddedPage>& pages);
    // The lines about targets that name no stored file, after the project is built.
    void reportMissingTargets(const QtHelpProject& project);
    // The indexes of the help's files in the order they are extracted (unlisted
    // ones are skipped there).
    std::vector<qsizetype> extractionOrder(const TStringList& files, const HelpNames& names) const;
    void runGenerator(const QString& projectFile);
    void cleanUp();

    ConversionSettings m_settings;
    std::unique_ptr<TCHMReader> CHM;
    std::unique_ptr<OutputFile> m_output; // while the generator writes
    TZvVTree m_tree; // TreeTOC
    QString m_runFolder;
    QString m_tempFolder;
    qint64 m_deadPageLinks = 0; // links of the written pages that name no stored file
};

} // namespace tarvel
