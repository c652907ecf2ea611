#pragma once
// Which files of a help go into its Qt help file, under which names and in which
// order, decided from the file list alone before a byte is read: a plain value
// that the run follows.

#include "qthelp/names/HelpNames.h"
#include "util/StringList.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace tarvel {

// How the run treats a file's bytes.
enum class PlannedKind {
    Page,       // .htm, .html, .xhtm, .xhtml: through the page step
    StyleSheet, // .css: its references repaired
    Other,      // as it is
};

struct PlannedFile {
    qsizetype index = 0; // in the help's file list
    QString chmPath;     // internal path, "\" between folders
    ProjectFile file;    // name and folder in the Qt help
    PlannedKind kind = PlannedKind::Other;
    qint64 size = 0; // as the help lists it, never negative
    // Not written: the log line's reason ("another file or folder of the help
    // has that name"); empty for a file that is written.
    QString refused;
};

struct ExtractionPlan {
    // The listed files in the order they are read: the order of their bytes in
    // the container, so that every compressed frame is decoded once and in
    // order; files whose place is unknown keep their order at the end.
    std::vector<PlannedFile> files;
    qint64 fileCount = 0; // of the files written
    qint64 byteCount = 0; // their listed sizes, saturating
};

// Where a file's bytes lie in the container (section, offset); see
// TCHMReader::StoragePosition.
using StoragePositionOf = std::function<std::pair<qint64, qint64>(const QString& chmPath)>;

// The plan for a help's file list (sizes attached to its entries). Of two files
// that would land on one name, or a file where another one needs a folder, the
// one earlier in the list is written and the other refused, whatever order they
// are read in.
ExtractionPlan PlanExtraction(const TStringList& files, const HelpNames& names, const StoragePositionOf& position);

// The kind of an internal file by its extension.
PlannedKind KindOfHelpFile(const QString& chmPath);

} // namespace tarvel
