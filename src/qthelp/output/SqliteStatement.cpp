/*
 * Runs SQL through SQLite's C interface beneath a Qt database connection. SqliteHandle takes the
 * sqlite3 pointer from the Qt driver, and prepare compiles a statement on it. The bind overloads
 * attach one row's values. run steps the statement once, then resets it and clears its bindings so
 * the same compiled statement serves the next row. The statement is finalized on re-prepare and on
 * destruction.
 */
#include "qthelp/output/SqliteStatement.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace tarvel {

sqlite3* SqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The driver hands out its handle as a QVariant, and only when the type name is exactly
    // "sqlite3*" does the payload point to an SQLite connection, so any other driver yields null.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

bool SqliteStatement::prepare(sqlite3* db, const char* sql, QString* error)
{
    // Finalizing a null statement is a no-op in SQLite, so a first prepare and a re-prepare both
    // start from nothing.
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_db = db;
    if (!db) {
        *error = QStringLiteral("the database is not an SQLite database");
        return false;
    }
    if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) == SQLITE_OK)
        return true;
    *error = QString::fromUtf8(sqlite3_errmsg(db));
    return false;
}

void SqliteStatement::bind(int column, qint64 value)
{
    // Columns count from 0 here but SQLite's parameters count from 1, so column 0 binds parameter
    // 1.
    sqlite3_bind_int64(m_statement, column + 1, value);
}

void SqliteStatement::bind(int column, const QString& text)
{
    // With SQLITE_STATIC, SQLite reads the caller's UTF-16 buffer in place, which is why values
    // must outlive the run; the length is given in bytes, two per QChar.
    if (text.isNull())
        sqlite3_bind_null(m_statement, column + 1);
    else
        sqlite3_bind_text64(m_statement, column + 1, reinterpret_cast<const char*>(text.utf16()),
                            sqlite3_uint64(text.size()) * sizeof(QChar), SQLITE_STATIC, SQLITE_UTF16);
}

void SqliteStatement::bind(int column, const QByteArray& blob)
{
    if (blob.isNull())
        sqlite3_bind_null(m_statement, column + 1);
    else
        sqlite3_bind_blob64(m_statement, column + 1, blob.constData(), sqlite3_uint64(blob.size()), SQLITE_STATIC);
}

bool SqliteStatement::run(QString* error)
{
    const int status = sqlite3_step(m_statement);
    // SQLITE_ROW counts as success too, since a statement that yields a row is stepped only once.
    const bool done = status == SQLITE_DONE || status == SQLITE_ROW;
    if (!done)
        *error = QString::fromUtf8(sqlite3_errmsg(m_db));
    // Resetting and clearing happen even after a failure, so the statement can be reused and no
    // pointer into this row's values stays bound.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    return done;
}

} // namespace tarvel
