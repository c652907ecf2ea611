#pragma once
// One conversion of a .chm into a .qch, driven alike by the window and the batch
// entry; it asks its host (RunHost) for everything outside itself and never
// touches widgets. Its sequence: the checks, the help file, then the phases of
// work() in the order of their lines: the settings, the contents and the helps
// merged, the project, the index, the plan of the files, the output target, the
// files through the page step into the target, the summary, the finish and
// commit of the target.

#include "qthelp/names/HelpNames.h"
#include "qthelp/pages/HelpControls.h"
#include "qthelp/project/HelpProject.h"
#include "qthelp/output/OutputTarget.h"
#include "qthelp/project/MergedHelps.h"
#include "qthelp/run/ConversionSettings.h"
#include "qthelp/run/HostedRun.h"
#include "qthelp/run/RunHost.h"

#include <QSet>

#include <future>
#include <memory>
#include <vector>

namespace tarvel {

class FilePipeline;
class HelpAddressBook;
class PageStep;
class RunFolder;
class TCHMReader;
struct ExtractionPlan;
struct PageStepOptions;
struct PipelineFile;
struct PipelineHelp;

// A help converted beside this one into a Qt help file of its own (a batch of
// helps): links by address into it lead to its qthelp:// address.
struct ShelfHelp {
    QString fileName; // "name.chm", compared without regard to case
    QString nameSpace;
    QString virtualFolder;
    std::shared_ptr<const HelpNames> names; // its stored names; may be null
};

class ConversionRun : public HostedRun {
public:
    ConversionRun(ConversionSettings settings, RunHost& host);
    // With the help file opened already (the batch entry read its Qt help
    // settings from it): the run reads it and closes it.
    ConversionRun(ConversionSettings settings, RunHost& host, std::unique_ptr<TCHMReader> openHelp);
    ~ConversionRun();

    // The whole run, from the checks of the settings to the clean-up.
    void run();

    // Where the run extracted the help file (kept with cbKeepTemp).
    QString tempFolder() const { return m_tempFolder; }

    // The new output has replaced the old: from then on a signal changes nothing.
    bool outputCommitted() const { return m_committed; }

    // What the .qch holds, once the run succeeded.
    qint64 filesWritten() const { return m_filesWritten; }
    qint64 contentsWritten() const { return m_contentsWritten; }
    qint64 keywordsWritten() const { return m_keywordsWritten; }
    // What it lost of a damaged help (also handed to the host).
    const ConversionLosses& losses() const { return m_losses; }

    // Threads for the page step; 0: one per processor the run may use.
    int Workers = 0;
    // The helps converted beside this one, each into a Qt help file of its own.
    std::vector<ShelfHelp> Shelf;

private:
    // The help file, open; false after its error line.
    bool openHelp();
    // The reader's lines about what it left out or cut (a bound, a refused merge).
    void reportNotes();
    void reportNotes(TCHMReader& help);

    // The conversion, phase by phase; each phase that can end the run returns
    // false after its line.
    struct Work;
    void work();
    void reportSettings(Work& w);
    bool loadContents(Work& w);
    void makeProject(Work& w);
    void readIndexes(Work& w);
    bool openTarget(Work& w);
    bool convertFiles(Work& w);
    void countPages(Work& w, const PageStep& pages);
    void summarize(Work& w);
    void finish(Work& w);
    void generatorStarts() override;

    // A help's index sitemaps, parsed on a thread of their own.
    struct IndexReading {
        struct Parsed {
            TIndexList list;
            qint64 leftOut = 0;
        };
        std::future<Parsed> parsed;
        bool streamed = false; // too large to hold: read as it is decoded, on the run's thread
        qint64 maxKeywords = 0;
        bool skipped = false; // the bound was reached before it: not read
    };
    // At most maxKeywords keywords are filed.
    IndexReading startIndex(TCHMReader& help, qint64 maxKeywords);
    // The help's index, keyword trees and identifiers into the project, its
    // targets placed where its files lie; returns the keywords for its help controls.
    HelpControlKeywords readIndex(HelpProject& project, TCHMReader& help, IndexReading reading,
                                  const TargetPlacer& place);
    // Closes every help file the run reads.
    void closeHelps();
    // The helps whose files the run reads: 0 the help itself, then the merged ones.
    int helpCount() const { return 1 + m_merged.size(); }
    TCHMReader& helpReader(int help) { return help == 0 ? *CHM : *m_merged.at(help - 1).reader; }
    // Where links by address lead from the pages of a help; names: each help's
    // stored names.
    HelpAddressBook addressesOf(int help, const std::vector<std::shared_ptr<const HelpNames>>& names) const;
    // A file of a help as the log names it: merged helps' with their folder.
    QString shownPath(int help, const QString& chmPath) const;
    // The folder for extracted files (for the generator, or kept); false after
    // its error line.
    bool makeRunFolder(const ExtractionPlan& plan);
    // Every file of the plan through the pipeline into the sinks; false when
    // the run ended there.
    // pageTitles: by file text, the pages whose titles are wanted; their titles
    // are filled in as they are written, where a sink read them.
    bool writeFiles(const ExtractionPlan& plan, HelpProject& project, FilePipeline& pipeline,
                    QHash<QString, QString>& pageTitles);
    struct FileWriting;
    // One file the pipeline gives (read, converted, or failed) into the sinks and
    // the project, with its line where it is not written.
    void takeFile(FileWriting& writing, PipelineFile& file);
    // True when the sinks took the file; otherwise its line, or the run's error
    // when a sink failed (the run then ends).
    bool settleFile(FileWriting& writing, const QString& chmPath, NewFile written, const QString& why, bool addedPage);
    // The summary of what a damaged help lost, before the Qt help file is written.
    void reportLosses();
    // The lines about targets that name no stored file, after the files are in.
    void reportMissingTargets(const HelpProject& project, qint64 deadPageLinks, qint64 controlsWithoutTopic,
                              const std::vector<std::pair<QString, qint64>>& otherHelpLinks);
    void cleanUp();

    ConversionSettings m_settings;
    std::unique_ptr<TCHMReader> CHM;
    MergedHelps m_merged; // read and converted with it
    // Names and references are lower-cased exactly when pages are rewritten.
    bool m_lowercase = true;
    OutputChoice m_output;
    std::unique_ptr<RunFolder> m_runFolder;
    std::unique_ptr<OutputTarget> m_target;
    QString m_tempFolder;
    qint64 m_filesWritten = 0;
    qint64 m_contentsWritten = 0;
    qint64 m_keywordsWritten = 0;
    bool m_committed = false;
    // What is left of the bounds on index keywords and on the pairs of the two
    // keyword trees over the whole conversion: a help and the helps it merges
    // share each bound, as one help's sitemaps and trees do.
    qint64 m_keywordsLeft = 0;
    qint64 m_keywordPairsLeft = 0;
    qint64 m_identifierPairsLeft = 0;
    ConversionLosses m_losses;
    // The file texts of the files that could not be read.
    QSet<QString> m_unreadFiles;
    // The same for files left out for their names ("." and ".." levels).
    QSet<QString> m_leftOutFiles;
};

} // namespace tarvel
