#pragma once
// Every table of a .qch as lines of text, so that two Qt help files can be
// compared table by table and their differences read: file data decompressed
// (shown by size and hash), the contents blob decoded entry by entry, NULL told
// apart from an empty text.

#include <QMap>
#include <QString>
#include <QStringList>

namespace tarvel::test {

struct QchTablesOptions {
    // File ids replaced by the file's name and the rows that carry them sorted,
    // for files whose project lists the same files in another order.
    bool filesByName = false;
};

// Table name to its rows, in row order; FileAttributeSetTable sorted (Qt 6.4
// writes it in hash order). Empty, with *error set, when the file cannot be read.
QMap<QString, QStringList> ReadQchTables(const QString& path, QString* error,
                                         const QchTablesOptions& options = QchTablesOptions());

// The differences, as lines naming table and row; at most maxLines of them, then
// a count. Empty when the two are the same.
QStringList CompareQchTables(const QMap<QString, QStringList>& a, const QMap<QString, QStringList>& b,
                             int maxLines = 20);

// The rows one query gives on a Qt help or collection file opened read-only,
// each its columns as text, in order. Empty, with *error set when given, when
// the file cannot be read or the query fails.
QList<QStringList> QueryRows(const QString& path, const QString& sql, QString* error = nullptr);

} // namespace tarvel::test
