#include "qthelp/output/QchWriter.h"

#include "qthelp/output/SqliteStatement.h"
#include "util/XmlWriter.h"

#include <QtHelp/qhelp_global.h>

#include <QDataStream>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QVariant>

#include <atomic>
#include <limits>
#include <stdexcept>
#include <set>

#include <libdeflate.h>
#include <zlib.h>

namespace tarvel {

namespace {

// The tables, in the order and with the statements Qt's generator uses; Qt
// reads them by name, and a reader that looks at the schema sees the same.
const char* const kTables[] = {
    "CREATE TABLE NamespaceTable (Id INTEGER PRIMARY KEY,Name TEXT )",
    "CREATE TABLE FilterAttributeTable (Id INTEGER PRIMARY KEY, Name TEXT )",
    "CREATE TABLE FilterNameTable (Id INTEGER PRIMARY KEY, Name TEXT )",
    "CREATE TABLE FilterTable (NameId INTEGER, FilterAttributeId INTEGER )",
    // One statement in two lines: the parentheses tell it from two elements.
    ("CREATE TABLE IndexTable (Id INTEGER PRIMARY KEY, Name TEXT, Identifier TEXT, NamespaceId INTEGER, FileId "
     "INTEGER, Anchor TEXT )"),
    "CREATE TABLE IndexFilterTable (FilterAttributeId INTEGER, IndexId INTEGER )",
    "CREATE TABLE ContentsTable (Id INTEGER PRIMARY KEY, NamespaceId INTEGER, Data BLOB )",
    "CREATE TABLE ContentsFilterTable (FilterAttributeId INTEGER, ContentsId INTEGER )",
    "CREATE TABLE FileAttributeSetTable (Id INTEGER, FilterAttributeId INTEGER )",
    "CREATE TABLE FileDataTable (Id INTEGER PRIMARY KEY, Data BLOB )",
    "CREATE TABLE FileFilterTable (FilterAttributeId INTEGER, FileId INTEGER )",
    "CREATE TABLE FileNameTable (FolderId INTEGER, Name TEXT, FileId INTEGER, Title TEXT )",
    "CREATE TABLE FolderTable(Id INTEGER PRIMARY KEY, Name Text, NamespaceID INTEGER )",
    "CREATE TABLE MetaDataTable(Name Text, Value BLOB )",
};

// The one namespace and virtual folder of the file, and the "file not found"
// file that keywords without a file point at.
constexpr int kNamespaceId = 1;
constexpr int kNotFoundFileId = 1;
// The first attribute set of the file.
constexpr int kAttributeSetId = 1;

// zlib's default level, which Z_DEFAULT_COMPRESSION stands for.
constexpr int kDefaultLevel = 6;

} // namespace

QByteArray CompressQchFileData(const QByteArray& bytes)
{
    // qCompress stores nothing but the zero length for empty data.
    if (bytes.isEmpty())
        return QByteArray(4, '\0');
    if (bytes.size() > std::numeric_limits<quint32>::max())
        throw std::length_error("a file of 4 GiB or more cannot be stored compressed");
    // A compressor holds about a megabyte of tables: one per thread, made once.
    struct Compressor {
        libdeflate_compressor* state = libdeflate_alloc_compressor(kDefaultLevel);
        ~Compressor() { libdeflate_free_compressor(state); }
    };
    thread_local const Compressor compressor;
    if (!compressor.state)
        throw std::bad_alloc();
    const size_t bound = libdeflate_zlib_compress_bound(compressor.state, size_t(bytes.size()));
    QByteArray out(qsizetype(4 + bound), Qt::Uninitialized);
    const size_t written =
        libdeflate_zlib_compress(compressor.state, bytes.constData(), size_t(bytes.size()), out.data() + 4, bound);
    if (written == 0)
        throw std::runtime_error("the compressor did not finish the file");
    out.truncate(qsizetype(4 + written));
    const quint32 n = static_cast<quint32>(bytes.size());
    out[0] = char(n >> 24);
    out[1] = char(n >> 16);
    out[2] = char(n >> 8);
    out[3] = char(n);
    return out;
}

QString QchFileTitle(const QString& name, const QByteArray& bytes)
{
    // The generator looks at the name as the project lists it, letter case included.
    if (name.endsWith(QLatin1String(".html")) || name.endsWith(QLatin1String(".htm"))) {
        const std::optional<QStringConverter::Encoding> encoding = QStringDecoder::encodingForHtml(bytes);
        QStringDecoder decoder(encoding ? *encoding : QStringConverter::Utf8);
        return QHelpGlobal::documentTitle(decoder(bytes));
    }
    return name.mid(name.lastIndexOf(u'/') + 1);
}

struct QchStreamCompressor::State {
    z_stream stream{};
    QByteArray out = QByteArray(4, '\0'); // the length goes in front at the end
    qint64 total = 0;
    bool started = false;

    void pump(int flush)
    {
        do {
            constexpr int kChunk = 256 * 1024;
            const qsizetype at = out.size();
            out.resize(at + kChunk);
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + at);
            stream.avail_out = kChunk;
            deflate(&stream, flush);
            out.resize(out.size() - stream.avail_out);
        } while (stream.avail_out == 0 || (flush == Z_FINISH && stream.avail_in > 0));
    }
};

QchStreamCompressor::QchStreamCompressor() : m_state(std::make_unique<State>())
{
    // qCompress's defaults: zlib's default level, window and memory.
    deflateInit(&m_state->stream, Z_DEFAULT_COMPRESSION);
    m_state->started = true;
}

QchStreamCompressor::~QchStreamCompressor()
{
    if (m_state && m_state->started)
        deflateEnd(&m_state->stream);
}

void QchStreamCompressor::add(const char* data, qint64 size)
{
    while (size > 0) {
        const uInt piece = static_cast<uInt>(std::min<qint64>(size, 1 << 30));
        m_state->stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        m_state->stream.avail_in = piece;
        m_state->pump(Z_NO_FLUSH);
        data += piece;
        size -= piece;
        m_state->total += piece;
    }
}

QByteArray QchStreamCompressor::finish()
{
    State& s = *m_state;
    // qCompress stores nothing but the zero length for empty data.
    if (s.total == 0)
        return QByteArray(4, '\0');
    s.stream.next_in = nullptr;
    s.stream.avail_in = 0;
    int status = Z_OK;
    do {
        constexpr int kChunk = 64 * 1024;
        const qsizetype at = s.out.size();
        s.out.resize(at + kChunk);
        s.stream.next_out = reinterpret_cast<Bytef*>(s.out.data() + at);
        s.stream.avail_out = kChunk;
        status = deflate(&s.stream, Z_FINISH);
        s.out.resize(s.out.size() - s.stream.avail_out);
    } while (status == Z_OK);
    // The run refuses such files before it reads them; a stream that grew past
    // what the length field holds must still not be stored with a wrong length.
    if (s.total > std::numeric_limits<quint32>::max())
        throw std::length_error("a file of 4 GiB or more cannot be stored compressed");
    const quint32 n = static_cast<quint32>(s.total);
    s.out[0] = char(n >> 24);
    s.out[1] = char(n >> 16);
    s.out[2] = char(n >> 8);
    s.out[3] = char(n);
    return std::move(s.out);
}

QchWriter::QchWriter()
{
    static std::atomic<int> counter{0};
    m_connection = QStringLiteral("tarvel-qch-%1").arg(++counter);
}

QchWriter::~QchWriter()
{
    close();
}

void QchWriter::close()
{
    // Every statement ends before the connection closes.
    m_insertData.reset();
    m_insertFilter.reset();
    m_insertName.reset();
    if (m_db.isValid()) {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

QString QchWriter::failure(const QSqlQuery& query) const
{
    return query.lastError().text();
}

bool QchWriter::exec(const QString& sql, QString* error)
{
    QSqlQuery q(m_db);
    if (q.exec(sql))
        return true;
    *error = failure(q);
    return false;
}

bool QchWriter::open(const QString& path, const QtHelpProjectHead& head, QString* error)
{
    m_head = head;
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(path);
    if (!m_db.open()) {
        *error = m_db.lastError().text();
        return false;
    }
    // A staging file that nobody reads until it is complete: no journal, no
    // waiting for the disk; it is renamed over the output only after the commit.
    // Rows come in the order of their ids, so a small page cache (4 MiB) does:
    // each shelf job holds one while its file is written.
    if (!exec(QStringLiteral("PRAGMA journal_mode=OFF"), error)
        || !exec(QStringLiteral("PRAGMA synchronous=OFF"), error)
        || !exec(QStringLiteral("PRAGMA cache_size=-4096"), error) || !exec(QStringLiteral("BEGIN"), error))
        return false;
    for (const char* table : kTables)
        if (!exec(QString::fromLatin1(table), error))
            return false;
    if (!exec(QStringLiteral("INSERT INTO MetaDataTable VALUES('qchVersion', '1.0')"), error))
        return false;

    QSqlQuery q(m_db);
    const auto run = [&](const QString& sql, const QVariantList& values) {
        if (!q.prepare(sql)) {
            *error = failure(q);
            return false;
        }
        for (qsizetype i = 0; i < values.size(); ++i)
            q.bindValue(int(i), values[i]);
        if (q.exec())
            return true;
        *error = failure(q);
        return false;
    };
    // The file that keywords whose file is missing point at; its folder 0 keeps
    // it out of every list of files.
    if (!run(QStringLiteral("INSERT INTO FileDataTable VALUES (?, ?)"), {kNotFoundFileId, QVariant(QByteArray())})
        || !run(QStringLiteral("INSERT INTO FileNameTable (FolderId, Name, FileId, Title) VALUES (0, '', ?, '')"),
                {kNotFoundFileId})
        || !run(QStringLiteral("INSERT INTO NamespaceTable VALUES(NULL, ?)"), {XmlReadBack(head.nameSpace, false)})
        || !run(QStringLiteral("INSERT INTO FolderTable (NamespaceId, Name) VALUES (?, ?)"),
                {kNamespaceId, XmlReadBack(head.virtualFolder, false)}))
        return false;

    QStringList attributes;
    for (const QString& attribute : head.filterAttributes)
        attributes << XmlReadBack(attribute, false);
    // The custom filter first: every attribute it names gets a row of its own,
    // a repeated one too, and the filter points at the last of equal names.
    if (!head.customFilterName.isEmpty()) {
        QHash<QString, qint64> ids;
        for (const QString& attribute : std::as_const(attributes)) {
            if (!run(QStringLiteral("INSERT INTO FilterAttributeTable VALUES(NULL, ?)"), {attribute}))
                return false;
            ids.insert(attribute, q.lastInsertId().toLongLong());
        }
        if (!run(QStringLiteral("INSERT INTO FilterNameTable VALUES(NULL, ?)"),
                 {XmlReadBack(head.customFilterName, true)}))
            return false;
        const qint64 nameId = q.lastInsertId().toLongLong();
        for (const QString& attribute : std::as_const(attributes))
            if (!run(QStringLiteral("INSERT INTO FilterTable VALUES(?, ?)"), {nameId, ids.value(attribute)}))
                return false;
    } else {
        // The filter section's attributes that no filter brought.
        for (const QString& attribute : std::as_const(attributes))
            if (!run(QStringLiteral("INSERT INTO FilterAttributeTable VALUES(NULL, ?)"), {attribute}))
                return false;
    }

    // The section's attributes by the first row of each name, in the section's
    // order (repeats kept), and as a set for the files, which share one set.
    QSqlQuery find(m_db);
    find.prepare(QStringLiteral("SELECT Id FROM FilterAttributeTable WHERE Name=?"));
    for (const QString& attribute : std::as_const(attributes)) {
        find.bindValue(0, attribute);
        if (!find.exec()) {
            *error = failure(find);
            return false;
        }
        if (find.next())
            m_attributeIds << find.value(0).toLongLong();
    }
    m_attributeSet = std::set<qint64>(m_attributeIds.cbegin(), m_attributeIds.cend());
    for (const qint64 attribute : m_attributeSet)
        if (!run(QStringLiteral("INSERT INTO FileAttributeSetTable VALUES(?, ?)"), {kAttributeSetId, attribute}))
            return false;

    // The rows of every file are written as the file comes, each table's in the
    // order of the files.
    sqlite3* handle = SqliteHandle(m_db);
    m_insertData = std::make_unique<SqliteStatement>();
    m_insertFilter = std::make_unique<SqliteStatement>();
    m_insertName = std::make_unique<SqliteStatement>();
    return m_insertData->prepare(handle, "INSERT INTO FileDataTable VALUES (?, ?)", error)
           && m_insertFilter->prepare(handle, "INSERT INTO FileFilterTable VALUES(?, ?)", error)
           && m_insertName->prepare(
               handle, "INSERT INTO FileNameTable (FolderId, Name, FileId, Title) VALUES (1, ?, ?, ?)", error);
}

bool QchWriter::addFile(const QString& name, const QByteArray& compressed, const QString& title, QString* error)
{
    const QString clean = QDir::cleanPath(XmlReadBack(name, false));
    if (m_fileIds.contains(clean))
        return true;
    const int id = kNotFoundFileId + 1 + int(m_fileIds.size());
    m_insertData->bind(0, id);
    m_insertData->bind(1, compressed);
    if (!m_insertData->run(error))
        return false;
    for (const qint64 attribute : m_attributeSet) {
        m_insertFilter->bind(0, attribute);
        m_insertFilter->bind(1, id);
        if (!m_insertFilter->run(error))
            return false;
    }
    m_insertName->bind(0, clean);
    m_insertName->bind(1, id);
    m_insertName->bind(2, title);
    if (!m_insertName->run(error))
        return false;
    m_fileIds.insert(clean, id);
    return true;
}

bool QchWriter::finish(const HelpProject& project, QString* error)
{
    m_insertData.reset();
    m_insertFilter.reset();
    m_insertName.reset();
    QSqlQuery q(m_db);
    const auto prepare = [&](const QString& sql) {
        if (q.prepare(sql))
            return true;
        *error = failure(q);
        return false;
    };
    const auto exec = [&] {
        if (q.exec())
            return true;
        *error = failure(q);
        return false;
    };

    // The contents as one stream of (depth, reference, title) in pre-order.
    QByteArray contents;
    {
        QDataStream s(&contents, QIODevice::WriteOnly);
        for (const ProjectContentsEntry& entry : project.contents())
            s << qint32(entry.depth) << XmlReadBack(entry.ref, true) << XmlReadBack(entry.title, true);
    }
    if (!prepare(QStringLiteral("INSERT INTO ContentsTable (NamespaceId, Data) VALUES(?, ?)")))
        return false;
    q.bindValue(0, kNamespaceId);
    q.bindValue(1, contents);
    if (!exec())
        return false;
    const qint64 contentsId = q.lastInsertId().toLongLong();
    m_contentsWritten = qint64(project.contents().size());
    if (!prepare(QStringLiteral(
            "INSERT INTO ContentsFilterTable (FilterAttributeId, ContentsId) SELECT Id, ? FROM FilterAttributeTable "
            "WHERE Name=?")))
        return false;
    for (const QString& attribute : m_head.filterAttributes) {
        q.bindValue(0, contentsId);
        q.bindValue(1, XmlReadBack(attribute, false));
        if (!exec())
            return false;
    }

    // The keywords. One without a target, or without both a name and an
    // identifier, is left out, and so is an identifier given before. The
    // statement is finalized before the connection closes: SQLite refuses to
    // close a connection with a statement left, and Qt then drops the handle,
    // keeping the database's memory and file open for the rest of the process.
    qint64 rows = 0;
    {
        SqliteStatement insertKeyword;
        if (!insertKeyword.prepare(
                SqliteHandle(m_db),
                "INSERT INTO IndexTable (Name, Identifier, NamespaceId, FileId, Anchor) VALUES(?, ?, ?, ?, ?)", error))
            return false;
        QSet<QString> identifiers;
        for (const ProjectKeyword& keyword : project.keywords()) {
            const QString text = XmlReadBack(keyword.text, true);
            const QString name = keyword.identifier ? QString() : text;
            // A row without an identifier stores NULL there, as the generator does.
            const QString id = keyword.identifier     ? text
                               : keyword.id.isEmpty() ? QString()
                                                      : XmlReadBack(keyword.id, true);
            const QString ref = XmlReadBack(keyword.ref, true);
            if (ref.isEmpty() || (name.isEmpty() && id.isEmpty()))
                continue;
            if (identifiers.contains(id))
                continue;
            if (!id.isEmpty())
                identifiers.insert(id);
            const qsizetype hash = ref.indexOf(u'#');
            const QString anchor = hash < 0 ? QString() : ref.mid(hash + 1);
            insertKeyword.bind(0, name);
            insertKeyword.bind(1, id);
            insertKeyword.bind(2, kNamespaceId);
            insertKeyword.bind(3, m_fileIds.value(QDir::cleanPath(ref.left(hash)), kNotFoundFileId));
            insertKeyword.bind(4, anchor);
            if (!insertKeyword.run(error))
                return false;
            ++rows;
        }
    }
    m_keywordsWritten = rows;
    // Each keyword row with each filter attribute, keyword by keyword, in one
    // statement: a statement a row is run as often as there are keywords
    // (figures: bench/README.md).
    if (rows > 0 && !m_attributeIds.isEmpty()) {
        // The attributes in their order, as a table: (ord, attribute).
        QStringList attributes;
        for (qsizetype k = 0; k < m_attributeIds.size(); ++k)
            attributes << (k == 0 ? QStringLiteral("SELECT %1 AS ord, %2 AS attribute")
                                  : QStringLiteral("SELECT %1, %2"))
                              .arg(k)
                              .arg(m_attributeIds[k]);
        if (!prepare(
                QStringLiteral("INSERT INTO IndexFilterTable (FilterAttributeId, IndexId) SELECT a.attribute, i.Id "
                               "FROM IndexTable i, (%1) a ORDER BY i.Id, a.ord")
                    .arg(attributes.join(QStringLiteral(" UNION ALL "))))
            || !exec())
            return false;
    }
    q.finish();
    if (!this->exec(QStringLiteral("COMMIT"), error))
        return false;
    close();
    return true;
}

} // namespace tarvel
