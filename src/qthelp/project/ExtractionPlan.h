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

// Where a planned file goes in the Qt help: the two parts of the file rule
// (ProjectFile) that the run needs. A plan holds one a file of the help.
struct PlannedName {
    QString fileText;
    QString folder;
};

struct PlannedFile {
    int help = 0;        // which help file of the conversion holds it (0: the one converted)
    qsizetype index = 0; // in that help's file list
    QString chmPath;     // internal path there, "\" between folders
    PlannedName file;    // its fileText and folder in the Qt help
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
// The length a file's directory entry states (see TCHMReader::StatedLength).
using StatedLengthOf = std::function<qint64(const QString& chmPath)>;

// A Qt help file stores a file's length in 32 bits: a file whose directory entry
// states this length or more is refused, before a byte of it is read.
inline constexpr qint64 kMaxQtHelpFileLength = qint64(1) << 32;

// The plan for a help's file list (sizes attached to its entries). Of two files
// that would land on one name, or a file where another one needs a folder, the
// one earlier in the list is written and the other refused, whatever order they
// are read in. A file of kMaxQtHelpFileLength or more is refused too.
ExtractionPlan PlanExtraction(const TStringList& files, const HelpNames& names, const StoragePositionOf& position);

// One help file of a conversion that writes several into one Qt help file (a
// help and the helps it merges): its file list, the folder its files lie below
// there (empty: the top; "\" between levels), where its files' bytes lie.
struct PlannedHelp {
    const TStringList* files = nullptr;
    QString folder;
    StoragePositionOf position;
    StatedLengthOf statedLength; // empty: the listed sizes alone
};

// The plan for several: the files of each help in the order of their bytes, the
// helps in the order given; names in the order given too, the first help's
// before the second's.
ExtractionPlan PlanExtraction(const std::vector<PlannedHelp>& helps, const HelpNames& names);

// The kind of an internal file by its extension.
PlannedKind KindOfHelpFile(const QString& chmPath);

} // namespace tarvel
