#pragma once
// Decides at start-up what the command line asks for: one unattended conversion,
// the window, the usage text, or the help and version answers.

#include <QStringList>

namespace tarvel {

enum class StartMode {
    Batch,   // one conversion without a window
    Shelf,   // several helps ("A.chm B.chm ... -d OUTDIR"), without a window
    Window,  // the window, arguments unused
    Usage,   // no display and not a batch command line: usage on stderr, exit 2
    Help,    // "--help": usage on stdout, exit 0
    Version, // "--version": the version on stdout, exit 0
};

// Arguments without the program path. Empty for "<x>.chm -o <y>.qch ..." (or
// any extension a format of output writes: "<y>.docset"), with
// extensions and "-o" compared without regard to ASCII case; otherwise one line
// that says what keeps it from being a batch command line.
QString BatchCommandLineProblem(const QStringList& args);

inline bool IsBatchCommandLine(const QStringList& args)
{
    return BatchCommandLineProblem(args).isEmpty();
}

// Of a batch command line: a file-name option ("-o", "-log") in the last
// position, or followed by an empty argument, would name the working directory
// (a log that opens a folder); "-qhelpgenerator" asks for an output it cannot
// write (a docset). One line that says so, or empty when there is neither.
QString BatchOptionProblem(const QStringList& args);

// "--help" and "--version" answer with and without a display; otherwise a batch
// command line converts (unless BatchOptionProblem finds a fault: the usage,
// also with a display), a shelf command line converts its helps (it checks its
// own arguments), and anything else opens the window when there is a display to
// show it on.
StartMode ChooseStartMode(const QStringList& args, bool hasDisplay);

// A display is named in the environment (X11, Wayland, or a Qt platform plugin).
bool HasDisplay();

} // namespace tarvel
