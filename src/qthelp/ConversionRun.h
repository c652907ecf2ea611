#pragma once
// One conversion of a .chm into a .qch, driven alike by the window and the batch
// entry; it reports through the run log and never touches widgets.

#include "qthelp/ContentsTree.h"
#include "qthelp/ConversionSettings.h"
#include "qthelp/PageStep.h"
#include "util/RunLog.h"

#include <memory>

namespace tarvel {

class QtHelpProject;
class TCHMReader;

class ConversionRun {
public:
    ConversionRun(ConversionSettings settings, RunLog& log);
    ~ConversionRun();

    // The whole run, from the checks of the settings to the clean-up.
    void btnPublishClick();

    // 0 after success, 1 after an error line, otherwise the generator's exit code.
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
    PageStyleInliner InlineStyles;

private:
    void error(const QString& line);
    void work();
    bool extract(QtHelpProject& project);
    void runGenerator(const QString& projectFile);
    void cleanUp();

    ConversionSettings m_settings;
    RunLog& m_log;
    std::unique_ptr<TCHMReader> CHM;
    TZvVTree m_tree; // TreeTOC
    QString m_runFolder;
    QString m_tempFolder;
    int m_resultCode = 0;
};

} // namespace tarvel
