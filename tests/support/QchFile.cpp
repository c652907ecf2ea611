/*
 * Loads a Qt help (.qch) SQLite file into plain fields. read resets the object and opens the file
 * read-only under a connection name unique to the call. readTables then fills namespace, folder,
 * filter attributes, custom filters, files, contents and keywords in that order, and stops at the
 * first failing query with its text in m_error. Keywords find their files through the id-to-name
 * map built while reading files, so that step must come first. The lookup helpers search the
 * loaded files by exact name.
 */
#include "support/QchFile.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace tarvel::test {

namespace {

QString nextConnectionName()
{
    // The counter is atomic, so reads on several threads never share a connection name.
    static std::atomic<int> counter{0};
    return QStringLiteral("qchfile-%1").arg(++counter);
}

} // namespace

bool QchFile::read(const QString& path)
{
    *this = QchFile();
    // Because the object was reset just above, a failed read leaves nothing from an earlier one.
    if (!QFileInfo(path).isFile()) {
        m_error = QStringLiteral("no file ") + path;
        return false;
    }
    const QString connection = nextConnectionName();
    bool ok = false;
    {
        // db lives only in this block, so its handle is gone before removeDatabase below drops the
        // connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open())
            ok = readTables(db);
        else
            m_error = db.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

bool QchFile::readTables(QSqlDatabase& db)
{
    QSqlQuery q(db);
    auto run = [&](const char* sql) {
        if (q.exec(QString::fromLatin1(sql)))
            return true;
        m_error = QString::fromLatin1(sql) + QStringLiteral(": ") + q.lastError().text();
        return false;
    };

    if (!run("SELECT Name FROM NamespaceTable ORDER BY Id"))
        return false;
    // Only the first row counts; an empty table leaves nameSpace empty.
    if (q.next())
        nameSpace = q.value(0).toString();

    if (!run("SELECT Name FROM FolderTable ORDER BY Id"))
        return false;
    if (q.next())
        virtualFolder = q.value(0).toString();

    if (!run("SELECT Name FROM FilterAttributeTable ORDER BY Id"))
        return false;
    while (q.next())
        filterAttributes.append(q.value(0).toString());

    if (!run("SELECT n.Name, a.Name FROM FilterNameTable n "
             "LEFT JOIN FilterTable f ON f.NameId = n.Id "
             "LEFT JOIN FilterAttributeTable a ON a.Id = f.FilterAttributeId ORDER BY n.Id, a.Id"))
        return false;
    while (q.next()) {
        // operator[] creates the entry, so a filter with no attributes, whose LEFT JOIN gives
        // NULL, still appears with an empty list.
        QStringList& list = customFilters[q.value(0).toString()];
        if (!q.value(1).isNull())
            list.append(q.value(1).toString());
    }

    QHash<int, QString> namesById;
    if (!run("SELECT n.Name, n.FileId, n.Title, d.Data FROM FileNameTable n "
             "LEFT JOIN FileDataTable d ON d.Id = n.FileId ORDER BY n.FileId"))
        return false;
    while (q.next()) {
        const QString name = q.value(0).toString();
        // Every id goes into namesById, the empty-named placeholder too, so a keyword pointing at
        // it gets an empty file and is marked a placeholder.
        namesById.insert(q.value(1).toInt(), name);
        if (!name.isEmpty()) // an empty name is the generator's stand-in for missing files
            files.push_back(File{name, q.value(2).toString(), qUncompress(q.value(3).toByteArray())});
    }

    // Each contents record is a serialized sequence of (depth, ref, title).
    if (!run("SELECT Data FROM ContentsTable ORDER BY Id"))
        return false;
    while (q.next()) {
        const QByteArray blob = q.value(0).toByteArray();
        QDataStream s(blob);
        // A record may hold several entries. Each read of three values must leave the stream Ok,
        // or the whole read fails.
        while (!s.atEnd()) {
            ContentsEntry e;
            s >> e.depth >> e.ref >> e.title;
            if (s.status() != QDataStream::Ok) {
                m_error = QStringLiteral("damaged contents data");
                return false;
            }
            contents.push_back(e);
        }
    }

    if (!run("SELECT Name, Identifier, FileId, Anchor FROM IndexTable ORDER BY Id"))
        return false;
    while (q.next()) {
        Keyword k;
        k.name = q.value(0).toString();
        k.id = q.value(1).toString();
        const QString file = namesById.value(q.value(2).toInt());
        const QString anchor = q.value(3).toString();
        k.placeholder = file.isEmpty();
        // File a/b.html with anchor x gives a/b.html#x. With no anchor, the ref is just the file;
        // an unknown FileId gives an empty file.
        k.ref = anchor.isEmpty() ? file : file + u'#' + anchor;
        keywords.push_back(k);
    }
    return true;
}

const QchFile::File* QchFile::findFile(const QString& name) const
{
    for (const File& f : files)
        if (f.name == name)
            return &f;
    return nullptr;
}

QStringList QchFile::sortedFileNames() const
{
    QStringList names;
    for (const File& f : files)
        names << f.name;
    // The sort is case-sensitive, by character code.
    names.sort();
    return names;
}

bool QchFile::refNamesFile(const QString& ref) const
{
    const qsizetype hash = ref.indexOf(u'#');
    // cleanPath turns ./a/../b.html into b.html. An empty ref, or one starting with "#", leaves an
    // empty path and gives false.
    const QString path = QDir::cleanPath(hash < 0 ? ref : ref.left(hash));
    return !path.isEmpty() && findFile(path) != nullptr;
}

} // namespace tarvel::test
