#pragma once
// The batch command line for a shelf of help files, "tarvel A.chm B.chm ... -d
// OUTDIR [options]" (the options: BatchOptions), each help converted into
// OUTDIR/<name>.qch (or <name>.docset, "--format docset") with the settings it
// would get alone.

#include "qthelp/output/OutputTarget.h"

#include <QString>
#include <QStringList>

namespace tarvel {

// At most this many conversions run at once: each uses every processor already,
// and more only add memory.
inline constexpr int kMaxShelfJobs = 64;
// Conversions at once without "-j": see bench/shelf.
inline constexpr int kDefaultShelfJobs = 2;

struct ShelfCommandLine {
    QStringList helps;    // absolute, in the order given
    QString outputFolder; // absolute
    QString format;       // the format of every output, by its word: "qch" (also when empty), "docset"
    int jobs = 0;         // 0: the default
    QString logFile;      // absolute; empty: standard output
    QString collection;   // absolute .qhc; empty: none
    QString title;        // of the collection
    bool rewrite = true;  // -norewrite turns it off
    bool generator = false;
    bool merge = true; // -nomerge turns it off
    // With a single help: the Qt help options a lone conversion takes (empty: from the help).
    QString nameSpace;
    QString virtualFolder;
    QString customFilter;
    QString customFilterAttributes;
    QStringList givenQtHelpOptions; // which of them were given
    QStringList warnings;           // "Warning: ..." lines, in argument order
    QString problem;                // why it is refused (a usage error); empty when it is not
};

// Arguments without the program path: help files ending in ".chm" first, more
// than one, or one followed by options among which "-d" (not "-o" as the second
// argument: that is a single conversion).
bool IsShelfCommandLine(const QStringList& args);

// Relative paths start at workingDir. Option names ignore case. Every argument
// ending in ".chm" that is not an option's value is a help file. "-d", "-log" and
// "--collection" need their value, "-j" a number from 1 to kMaxShelfJobs,
// "--format" the word of a format (in any case), and "-o" (there is one output
// per help), with several helps the options that name one help's Qt help
// settings, and what the format cannot do ("--collection" and "-qhelpgenerator"
// with docsets) are refused. Unknown options, stray arguments and options given
// twice (the last counts) are warnings.
ShelfCommandLine ParseShelfCommandLine(const QStringList& args, const QString& workingDir);

// The format every help of the shelf is written in: the one of its word that
// runs qhelpgenerator when "-qhelpgenerator" is given, else the other.
const OutputFormat& ShelfOutputFormat(const ShelfCommandLine& commandLine);

} // namespace tarvel
