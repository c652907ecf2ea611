#pragma once
// One conversion of a .chm into a .qch, driven alike by the window and the batch
// entry; it asks its host (RunHost) for everything outside itself and never
// touches widgets.

#include "qthelp/ContentsTree.h"
#include "qthelp/ConversionSettings.h"
#include "qthelp/PageStep.h"
#include "qthelp/RunHost.h"
#include "util/StringList.h"

#include <memory>
#include <vector>

namespace tarvel {

class HelpNames;
class OutputFile;
class QtHelpProject;
class TCHMReader;

class ConversionRun {
public:
    ConversionRun(ConversionSettings settings, RunHost& host);
    ~ConversionRun();

    // The whole run, from the checks of the settings to the clean-up.
    void btnPublishClick();

    // 0 after success; the generator's exit code when it failed; otherwise 1 (an
    // error line, or the host stopped the run).
    int resultCode() const { return m_resultCode; }

    // Where the run extracted the help file (kept with cbKeepTemp).
    QString tempFolder() const { return m_tempFolder; }

    // The generator's events.
    void ConsoleLine(const QString& line);
    void ConsoleError(const QString& message);
    void ConsoleDone(int exitCode);

    // Names and references are lower-cased exactly when pages are rewritten.
    bool AllFilesLowercase = true;

    // Puts the style rules of a page inline when pages are rewritten; without
    // one, rewritten pages get their references repaired only.

private:
    void report(const QString& line);
    void error(const QString& line);
    // The host lets the run go on; a run that was stopped fails.
    bool mayGoOn(RunStage stage);
    // The checks before anything is written: the first failure's line, or empty.
    // logFileSafe: the log file is neither the help file nor the output.
    QString checkSettings(bool* logFileSafe) const;
    // The sum of the sizes of the files the run extracts, as the open help lists them.
    qint64 listedBytes() const;
    void work();
    bool extract(QtHelpProject& project);
    // The indexes of the help's files in the order they are extracted (unlisted
    // ones are skipped there).
    std::vector<qsizetype> extractionOrder(const TStringList& files, const HelpNames& names) const;
    void runGenerator(const QString& projectFile);
    void cleanUp();

    ConversionSettings m_settings;
    RunHost& m_host;
    std::unique_ptr<TCHMReader> CHM;
    std::unique_ptr<OutputFile> m_output; // while the generator writes
    TZvVTree m_tree; // TreeTOC
    QString m_runFolder;
    QString m_tempFolder;
    int m_resultCode = 0;
    bool m_errorReported = false; // ErrorReported: the run stops at its next step
    bool m_stopped = false;       // the host said no
};

} // namespace tarvel
