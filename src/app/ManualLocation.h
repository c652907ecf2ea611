#pragma once
// Finds the program's own manual: Tarvel.qhc, the collection Qt Assistant opens,
// and Tarvel.chm for a desktop's help viewer. A build tree has them beside the
// program; an installed program has them in <prefix>/share/tarvel.

#include <QString>
#include <QStringList>

namespace tarvel {

// The folders to look in, in order: the program's own folder (a build tree); the
// manual's folder of the prefix the program runs from, reached from the program's
// folder (so a prefix moved elsewhere as a whole still finds its own manual); then
// tarvel/ in each of the user's and the system's data folders (XDG_DATA_HOME,
// XDG_DATA_DIRS), for a program started from somewhere else. No folder twice.
QStringList ManualFolders(const QString& programFolder);

struct ManualFiles {
    QString collection; // Tarvel.qhc, or empty when no folder has it
    QString helpFile;   // Tarvel.chm, or empty when no folder has it
};

// The first Tarvel.qhc and the first Tarvel.chm in the folders.
ManualFiles FindManual(const QStringList& folders);

} // namespace tarvel
