#pragma once
// A prepared statement run straight on SQLite, for the rows the writer repeats
// by the ten thousand: Qt's SQL layer formats a name and looks it up for every
// bound value, more work than SQLite's own (figures: bench/README.md).

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;
class QSqlDatabase;

namespace tarvel {

// The SQLite connection under an open Qt database of the SQLite driver; null
// for any other. The statements run it with the SQLite library this program
// links, which is the driver's own: Debian builds Qt's driver on the system's
// SQLite. A Qt that carries its own copy of SQLite could not share the handle.
sqlite3* SqliteHandle(const QSqlDatabase& db);

class SqliteStatement {
public:
    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // False with SQLite's reason.
    bool prepare(sqlite3* db, const char* sql, QString* error);

    // Values for the next run, by column from 0; they must outlive it. A null
    // string or byte array is bound as NULL, as Qt binds it.
    void bind(int column, qint64 value);
    void bind(int column, const QString& text);
    void bind(int column, const QByteArray& blob);

    // Runs it once and makes it ready for the next values; false with SQLite's
    // reason.
    bool run(QString* error);

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace tarvel
