#pragma once
// Whether the files a conversion extracts fit into its temporary folder, checked
// before the first one is written: a help file may list far more data than the
// disk holds (entries of a hundred megabytes each that share one compressed range).

#include <QString>

namespace tarvel {

// The room an extraction of files of these sizes together needs: their sum plus a
// quarter, since pages may grow when they are re-encoded as UTF-8. Saturates
// instead of overflowing.
qint64 ExtractionSpaceNeeded(qint64 sumOfSizes);
// a + b for sizes, saturating; negative sizes count as 0.
qint64 AddSizes(qint64 a, qint64 b);

// Empty when needed bytes fit the free space of folder (or the free space cannot
// be found out), otherwise the error line for the log. freeBytes gets the free
// space found (-1 when unknown).
QString CheckExtractionSpace(const QString& folder, qint64 needed, qint64* freeBytes = nullptr);

} // namespace tarvel
