#pragma once
// Where a conversion's files end up, as one object: Tarvel's writer into a .qch,
// Qt's generator on a folder of extracted files, either with that folder kept
// for the user. A target owns its sinks (which the pipeline feeds), writes what
// comes after the files, and puts the output in its place. Which target a run
// gets is one value (OutputChoice); the formats it can choose from are the rows
// of one table (OutputFormats), which also says which file names they write.

#include "qthelp/output/FileSink.h"
#include "qthelp/output/OutputFile.h"
#include "qthelp/output/OutputHost.h"
#include "qthelp/project/HelpProject.h"

#include <QString>

#include <memory>
#include <span>
#include <vector>

namespace tarvel {

// The ways a conversion writes its output: a row each in OutputFormats().
enum class OutputKind {
    QchByWriter,    // Tarvel's own writer, straight into the .qch
    QchByGenerator, // Qt's qhelpgenerator, from the files extracted into a folder
    Docset,         // a Zeal docset: a folder of pages with an SQLite index
};

// What a target is made with.
struct OutputPlace {
    QString path;          // the output
    QString filesFolder;   // where the files go (a run folder's); empty when they go into none
    QString runtimeFolder; // for the generator's runtime files; empty: the system's temporary folder
    QString generator;     // qhelpgenerator, for the targets that run it
};

class OutputTarget;
using MakeOutputTarget = std::unique_ptr<OutputTarget> (*)(const OutputPlace& place, OutputHost& host);

struct OutputFormat {
    OutputKind kind;
    const char* extension; // of the output's name, lower case: ".qch"
    const char* word;      // its name on a command line: "qch"
    const char* title;     // its name for a user: "Qt help file"
    OutputShape shape;     // a file, or a folder of files
    // The files go into a folder first (which the target reads), not only into
    // the target's own sinks.
    bool extractsFiles;
    bool needsGenerator; // runs Qt's qhelpgenerator
    RunStage filesStage; // the run's stage while the files go in
    // The pages get their style sheets' rules inline: the viewer (Qt
    // Assistant) applies few of a sheet's rules itself.
    bool stylesInline;
    // Links into the other helps of a shelf become qthelp:// addresses (the
    // viewer finds them by namespace); else they stay as they are.
    bool qthelpLinks;
    // Every page says that it is UTF-8: the viewer's server names no charset.
    bool pagesDeclareUtf8;
    MakeOutputTarget make;
};

// Every format, in the order a user is told about them.
std::span<const OutputFormat> OutputFormats();
const OutputFormat& OutputFormatOf(OutputKind kind);
// The formats whose output is named like path (by its extension, without
// regard to case); empty when none is.
std::vector<const OutputFormat*> OutputFormatsForPath(const QString& path);
// The extensions of the formats, each once, for a line that names them: ".qch".
QString OutputExtensionsText();

// A conversion's output: its format, and whether the extracted files (and the
// project file) are kept in a folder for the user.
struct OutputChoice {
    OutputKind kind = OutputKind::QchByWriter;
    bool keepFiles = false;

    const OutputFormat& format() const { return OutputFormatOf(kind); }
    // The run makes a folder for the files.
    bool needsFolder() const { return keepFiles || format().extractsFiles; }
};

// What the output holds, for the log and the run's caller.
struct OutputCounts {
    qint64 files = 0;
    qint64 contents = 0;
    qint64 keywords = 0;
};

// The line that says what an output holds: "<what> written: N files, N
// contents entries, N keywords".
QString OutputWrittenLine(const QString& what, const OutputCounts& counts);

class OutputTarget {
public:
    virtual ~OutputTarget() = default;

    // Before the first file, with the project's head: prepares what the files go
    // into; false after its error line.
    virtual bool open(const QtHelpProjectHead& head) = 0;
    // The sinks the files go into, in this order; valid until the target goes.
    virtual std::vector<FileSink*> sinks() = 0;
    // After the last file, with the project complete: writes what of the
    // project the output holds besides the files; false after its error line.
    virtual bool writeProject(const HelpProject& project) = 0;
    // What the output holds, once the project is written.
    virtual OutputCounts counts() const = 0;
    // Makes the output (its lines), staged; false when the run ends there.
    virtual bool finish() = 0;
    // Puts the output in its place, if the run got that far; false when it did not.
    virtual bool commit() = 0;
    // Throws away what is staged; the output stays as it was.
    virtual void abort() = 0;
    // The output replaced what was there: from then on a signal changes nothing.
    virtual bool committed() const = 0;
};

// The target of choice: the format's, with the folder kept beside it when asked.
std::unique_ptr<OutputTarget> MakeTarget(const OutputChoice& choice, const OutputPlace& place, OutputHost& host);

} // namespace tarvel
