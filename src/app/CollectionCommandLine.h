#pragma once
// The batch door for help collections, "tarvel --collection OUT.qhc FILE.qch...
// [fields]" (the fields' options: BatchOptions), read into the collection
// settings, for build scripts and the program's manual.

#include "qthelp/collection/CollectionSettings.h"

#include <QString>
#include <QStringList>

namespace tarvel {

// Arguments without the program path: the first one is "--collection".
bool IsCollectionCommandLine(const QStringList& args);

struct CollectionCommandLine {
    CollectionSettings settings; // EdQHC absolute, the help files as the project names them
    QString problem;             // why the command line is refused; empty when it is not
};

// Relative paths on the command line start at workingDir. The collection file
// becomes absolute; the help files, the icon and the about text file are written
// into the project relative to the collection's folder (as the generator reads
// them), absolute ones stay absolute. The cache directory is Assistant's and is
// passed on as it is.
CollectionCommandLine ParseCollectionCommandLine(const QStringList& args, const QString& workingDir);

// The usage of the collection command, ending with a line end.
QString CollectionUsageText();

// Runs the command line: writes the project, runs the generator without a window
// and never starts Assistant. The log goes to standard output. Returns the exit
// status: 0 when the collection was produced, 2 for a command line that is
// refused (with the usage on standard error), the generator's exit status when
// it failed, otherwise 1.
int RunCollectionBatch(int argc, char** argv);

} // namespace tarvel
