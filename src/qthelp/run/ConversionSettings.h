#pragma once
// The inputs of one conversion: the window fills them from its controls when
// Convert is pressed, the batch entry from the command line. Field names follow
// the window's controls.

#include "qthelp/output/OutputTarget.h"

#include <QString>
#include <QStringList>

namespace tarvel {

struct ConversionSettings {
    QString edCHM;             // source .chm
    QString EdQCH;             // output .qch
    QString EdQtHelpGenerator; // path of qhelpgenerator
    QString edNamespace;
    QString edVirtualFolder;
    QString edCustomFilterName;
    QString edCustomFilterAttributes;
    bool cbCreateInlineCSS = true; // rewrite pages, lower-case file names
    bool cbKeepTemp = false;       // keep the extracted files and the project file
    // Qt's qhelpgenerator writes the .qch from extracted files, instead of
    // Tarvel's own writer.
    bool cbUseQhelpgenerator = false;
    // The help files that the help's contents merge are converted with it, into
    // the same Qt help file; off: the help alone ("-nomerge").
    bool cbMergeHelpFiles = true;
    QString LogFileName; // batch log file; empty: standard output
};

// The output the settings ask for: the window's and the command line's
// switches become this one value here, and nowhere else.
OutputChoice OutputChoiceOf(const ConversionSettings& settings);

// Why the settings ask qhelpgenerator for an output it cannot write (a
// docset); empty when they do not.
QString GeneratorOutputProblem(const ConversionSettings& settings);

// Why the help file cannot be converted before it is even opened ("Help file
// ... not found.", not a regular file); empty when it can be tried.
QString HelpFileProblem(const QString& helpFile);

// Why the output file cannot be created or replaced, in plain words ("the folder
// \"/x\" does not exist"); empty when it can. Only looks: touches no file.
QString OutputFileProblem(const QString& output, OutputShape shape = OutputShape::File);

// Why a run may not write the output folder (a docset): a help file or the log
// lies inside it, by its name or through a symbolic link, and putting the new
// folder in place would take it away. Empty when neither does, and when the
// output is no folder (yet).
QString FolderOutputProblem(const QString& output, const QStringList& helps, const QString& log);

// Why a log file may not be written: it is one of the help files the command
// reads, or one of the files it writes (a link or a hard link to one counts as
// that file); an output is named in the line when there are several. Empty when
// it may be written.
QString LogFileProblem(const QString& log, const QStringList& helps, const QStringList& outputs);

// The first of the checks that end a conversion before anything is written,
// as its line for the log; empty when all pass. Only looks: touches no file.
// *logFileSafe: the log file is neither the help file nor the output, so it may
// take the line.
QString ConversionSettingsProblem(const ConversionSettings& settings, bool* logFileSafe);

} // namespace tarvel
