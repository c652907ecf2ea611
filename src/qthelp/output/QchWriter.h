#pragma once
// Writes a Qt help file (.qch) straight from the project model: the SQLite
// database that Qt's help generator would make of the same project, table by
// table and row by row, without the detour through a project file and a folder
// of extracted files. Files arrive one by one, already compressed on whatever
// thread prepared them; the contents and the keywords follow at the end.

#include "qthelp/project/HelpProject.h"

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <set>
#include <vector>

class QSqlQuery;

namespace tarvel {

class SqliteStatement;

// A file's bytes as the database stores them, in qCompress's layout: their
// length in four bytes, big-endian, then a zlib stream at zlib's default level.
// Any zlib stream reads back the same; the stream comes from libdeflate, which
// packs as tightly as zlib at that level, in less time (figures:
// bench/README.md). Safe on any thread.
QByteArray CompressQchFileData(const QByteArray& bytes);

// The title the help generator gives a file: for a name ending in ".html" or
// ".htm" the page's title (QHelpGlobal::documentTitle of the page decoded as it
// declares, else as UTF-8), for any other file its name without folders.
QString QchFileTitle(const QString& name, const QByteArray& bytes);

// Compresses a file that is never whole in memory, piece by piece, in the
// layout of CompressQchFileData (with zlib itself, which takes pieces).
class QchStreamCompressor {
public:
    QchStreamCompressor();
    ~QchStreamCompressor();
    QchStreamCompressor(const QchStreamCompressor&) = delete;
    QchStreamCompressor& operator=(const QchStreamCompressor&) = delete;

    void add(const char* data, qint64 size);
    // The compressed data; the compressor is spent.
    QByteArray finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class QchWriter {
public:
    QchWriter();
    ~QchWriter();
    QchWriter(const QchWriter&) = delete;
    QchWriter& operator=(const QchWriter&) = delete;

    // Creates the database at path (a new, empty staging file) with its tables,
    // the namespace, the virtual folder and the filters; false with the reason.
    bool open(const QString& path, const QtHelpProjectHead& head, QString* error);

    // One file, in the project's order: name as the project lists it,
    // compressed data (CompressQchFileData) and title (QchFileTitle). A name
    // that was written before is left out, as the generator leaves it out; that
    // returns true. False with the reason when the database fails.
    bool addFile(const QString& name, const QByteArray& compressed, const QString& title, QString* error);

    // The filter rows of the files, the contents and the keywords of project,
    // then the commit; the database is closed. False with the reason.
    bool finish(const HelpProject& project, QString* error);

    // What was written, for the log.
    qint64 filesWritten() const { return m_fileIds.size(); }
    qint64 contentsWritten() const { return m_contentsWritten; }
    qint64 keywordsWritten() const { return m_keywordsWritten; }

    // Closes the database without finishing it (the staging file is then
    // thrown away by its owner).
    void close();

private:
    bool exec(const QString& sql, QString* error);
    QString failure(const QSqlQuery& query) const;

    QString m_connection;
    QSqlDatabase m_db;
    std::unique_ptr<SqliteStatement> m_insertData;
    std::unique_ptr<SqliteStatement> m_insertFilter;
    std::unique_ptr<SqliteStatement> m_insertName;
    QtHelpProjectHead m_head;
    // The filter section's attribute ids (repeats kept), and as a set.
    QList<qint64> m_attributeIds;
    std::set<qint64> m_attributeSet;
    // Each file's clean name and its id (ids run from 2).
    QHash<QString, int> m_fileIds;
    qint64 m_contentsWritten = 0;
    qint64 m_keywordsWritten = 0;
};

} // namespace tarvel
