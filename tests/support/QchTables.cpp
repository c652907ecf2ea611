/*
 * Dumps every table of a .qch as text lines and compares two such dumps. ReadQchTables opens the
 * file read-only on its own connection and first maps file ids to names. It then writes each row
 * of each table, in rowid order, as its columns joined by "|". NULL, blobs and quoted text stay
 * distinct, and special columns are summarized or decoded. CompareQchTables walks the table names
 * of both maps and reports missing tables and differences in row count and rows, up to a cap.
 * QueryRows runs one query the same way and returns plain text values.
 */
#include "support/QchTables.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <atomic>

namespace tarvel::test {

namespace {

// NULL stays unquoted so it differs from the empty text ''; a blob prints as x'hex'.
QString text(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("x'%1'").arg(QString::fromLatin1(v.toByteArray().toHex()));
    return u'\'' + v.toString() + u'\'';
}

// The same quoting applies to a decoded QString; a null QString, unlike an empty one, prints NULL.
QString text(const QString& s)
{
    return s.isNull() ? QStringLiteral("NULL") : u'\'' + s + u'\'';
}

QString dataSummary(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    // The summary compares content rather than compressed bytes: the size and SHA-1 of the
    // decompressed data.
    const QByteArray data = qUncompress(v.toByteArray());
    return QStringLiteral("%1 bytes sha1 %2")
        .arg(data.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex()));
}

} // namespace

QMap<QString, QStringList> ReadQchTables(const QString& path, QString* error, const QchTablesOptions& options)
{
    static std::atomic<int> counter{0};
    // The counter is separate from QchFile's and gives each call its own connection name.
    const QString connection = QStringLiteral("qchtables-%1").arg(++counter);
    QMap<QString, QStringList> tables;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            QHash<qint64, QString> fileNames;
            // If FileNameTable cannot be read, the map stays empty and each id falls back to its
            // number.
            if (q.exec(QStringLiteral("SELECT FileId, Name FROM FileNameTable")))
                while (q.next())
                    fileNames.insert(q.value(0).toLongLong(), q.value(1).toString());
            const auto fileId = [&](const QVariant& id) {
                if (!options.filesByName)
                    return text(id);
                const auto it = fileNames.constFind(id.toLongLong());
                // Id 7 named a.html prints file 'a.html'; an unknown id 7 prints file '7'.
                return it == fileNames.cend() ? QStringLiteral("file ") + text(id)
                                              : QStringLiteral("file ") + text(it.value());
            };
            q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
            QStringList names;
            while (q.next())
                names << q.value(0).toString();
            for (const QString& table : std::as_const(names)) {
                QSqlQuery rows(db);
                // A failing table stops the walk, and the error then empties the whole result
                // below.
                if (!rows.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table))) {
                    *error = rows.lastError().text();
                    break;
                }
                QStringList& lines = tables[table];
                const QSqlRecord record = rows.record();
                bool sortRows = table == u"FileAttributeSetTable";
                while (rows.next()) {
                    QStringList values;
                    for (int c = 0; c < record.count(); ++c) {
                        const QString column = record.fieldName(c);
                        const QVariant v = rows.value(c);
                        if (table == u"FileDataTable" && column == u"Data") {
                            values << dataSummary(v);
                        } else if (table == u"ContentsTable" && column == u"Data") {
                            // Each contents entry becomes its own value starting with a newline
                            // and an indent, so one row spreads over several lines. Decoding stops
                            // at the first damaged entry.
                            QDataStream s(v.toByteArray());
                            while (!s.atEnd()) {
                                qint32 depth = 0;
                                QString ref, title;
                                s >> depth >> ref >> title;
                                if (s.status() != QDataStream::Ok) {
                                    values << QStringLiteral("(damaged)");
                                    break;
                                }
                                values << QStringLiteral("\n  %1 %2 %3").arg(depth).arg(text(ref), text(title));
                            }
                        } else if ((column == u"FileId" && table != u"FileNameTable")
                                   || (table == u"FileDataTable" && column == u"Id")) {
                            values << fileId(v);
                        } else if (options.filesByName && table == u"FileNameTable" && column == u"FileId") {
                            // With filesByName, FileNameTable's own id prints as "-", since its
                            // Name column already identifies the file.
                            values << QStringLiteral("-");
                        } else {
                            values << text(v);
                        }
                    }
                    lines << values.join(u'|');
                }
                // Once ids no longer order them, the file tables' rows are sorted as whole lines,
                // first column first.
                if (options.filesByName
                    && (table == u"FileDataTable" || table == u"FileNameTable" || table == u"FileFilterTable"))
                    sortRows = true;
                if (sortRows)
                    lines.sort();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    // *error must be empty on entry: any text in it, old or new, clears every table, including
    // those read before the error.
    if (!error->isEmpty())
        tables.clear();
    return tables;
}

QStringList CompareQchTables(const QMap<QString, QStringList>& a, const QMap<QString, QStringList>& b, int maxLines)
{
    QStringList out;
    qint64 more = 0;
    const auto say = [&](const QString& line) {
        // Only the first maxLines differences are kept and the rest are counted: with maxLines 20
        // and 25 differences, the output is 20 lines plus "... and 5 more differences".
        if (out.size() < maxLines)
            out << line;
        else
            ++more;
    };
    // a's names come first, in key order, followed by names only b has.
    QStringList names = a.keys();
    for (const QString& name : b.keys())
        if (!a.contains(name))
            names << name;
    for (const QString& name : std::as_const(names)) {
        if (!a.contains(name) || !b.contains(name)) {
            say(QStringLiteral("%1: only in the %2 file").arg(name, a.contains(name) ? u"first" : u"second"));
            continue;
        }
        const QStringList& x = a[name];
        const QStringList& y = b[name];
        // A size difference is reported and the common rows are still compared: 5 rows against 3
        // compares rows 1 to 3, numbered from 1.
        if (x.size() != y.size())
            say(QStringLiteral("%1: %2 rows against %3").arg(name).arg(x.size()).arg(y.size()));
        for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i)
            if (x[i] != y[i])
                say(QStringLiteral("%1 row %2:\n  %3\n  %4").arg(name).arg(i + 1).arg(x[i], y[i]));
    }
    if (more > 0)
        out << QStringLiteral("... and %1 more differences").arg(more);
    return out;
}

QList<QStringList> QueryRows(const QString& path, const QString& sql, QString* error)
{
    static std::atomic<int> counter{0};
    const QString connection = QStringLiteral("query-rows-%1").arg(++counter);
    QList<QStringList> rows;
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            why = db.lastError().text();
        } else {
            QSqlQuery q(db);
            // After a failed exec, next() yields nothing, so rows stay empty and why holds the
            // error.
            if (!q.exec(sql))
                why = q.lastError().text();
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i).toString();
                rows << row;
            }
        }
    }
    QSqlDatabase::removeDatabase(connection);
    // Unlike in ReadQchTables, the error pointer is optional.
    if (error)
        *error = why;
    return rows;
}

} // namespace tarvel::test
