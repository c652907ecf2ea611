#pragma once
// One conversion of a .chm into a .qch, driven alike by the window and the batch
// entry; it asks its host (RunHost) for everything outside itself and never
// touches widgets. Its sequence: the checks, the help file, the project (head,
// contents, keywords), the plan of the files, the files through the page step
// into the .qch (or into a folder for Qt's generator), the commit.

#include "qthelp/run/ConversionSettings.h"
#include "qthelp/run/HostedRun.h"

#include <memory>

namespace tarvel {

class FilePipeline;
class HelpProject;
class OutputFile;
class QchWriter;
class RunFolder;
class TCHMReader;
struct ExtractionPlan;
struct HelpControlKeywords;
struct PageStepOptions;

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

    // What the .qch holds, once the run succeeded.
    qint64 filesWritten() const { return m_filesWritten; }
    qint64 contentsWritten() const { return m_contentsWritten; }
    qint64 keywordsWritten() const { return m_keywordsWritten; }

    // Names and references are lower-cased exactly when pages are rewritten.
    bool AllFilesLowercase = true;
    // Threads for the page step; 0: one per processor the run may use.
    int Workers = 0;

private:
    // The help file, open; false after its error line.
    bool openHelp();
    // The reader's lines about what it left out or cut (a bound, a refused merge).
    void reportNotes();
    void work();
    // The help's contents, index and identifiers into the project; returns the
    // keywords for the help controls of pages.
    HelpControlKeywords readContentsAndIndex(HelpProject& project);
    // The folder for extracted files (for the generator, or kept); false after
    // its error line.
    bool makeRunFolder(const ExtractionPlan& plan);
    // Every file of the plan through the pipeline into the sinks; false when
    // the run ended there.
    bool writeFiles(const ExtractionPlan& plan, HelpProject& project, FilePipeline& pipeline);
    // A name for the project file that no file of the help has.
    QString projectPath(const HelpProject& project) const;
    bool finishWithWriter(const HelpProject& project);
    void runGenerator(const QString& projectFile);
    // The lines about targets that name no stored file, after the files are in.
    void reportMissingTargets(const HelpProject& project, qint64 deadPageLinks, qint64 controlsWithoutTopic);
    // Replaces the output with the finished file, if the run got that far.
    void commitOutput();
    void cleanUp();

    ConversionSettings m_settings;
    std::unique_ptr<TCHMReader> CHM;
    std::unique_ptr<RunFolder> m_runFolder;
    std::unique_ptr<OutputFile> m_output;
    std::unique_ptr<QchWriter> m_writer;
    QString m_tempFolder;
    qint64 m_filesWritten = 0;
    qint64 m_contentsWritten = 0;
    qint64 m_keywordsWritten = 0;
};

} // namespace tarvel
