// Statements run straight on the SQLite connection under Qt's driver: they
// store what Qt's own binding stores, and they share the driver's library.

#include "qthelp/output/SqliteStatement.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

TEST(SqliteStatement, StoresWhatQtsBindingStores)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QTemporaryDir dir;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("statement-test"));
        db.setDatabaseName(dir.filePath(QStringLiteral("t.db")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE T (Id INTEGER, Text TEXT, Data BLOB)")));
        const struct {
            qint64 id;
            QString text;
            QByteArray data;
        } rows[] = {
            {1, QString(), QByteArray()},
            {2, QStringLiteral(""), QByteArray("")},
            {3, QStringLiteral("Résumé 中文 \U0001F600"), QByteArray("\0\1\2", 3)},
            {1LL << 40, QString(100000, u'x'), QByteArray(100000, 'y')},
        };
        // The same rows, once through Qt's binding and once straight.
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO T VALUES (?, ?, ?)")));
        SqliteStatement straight;
        QString error;
        ASSERT_TRUE(straight.prepare(SqliteHandle(db), "INSERT INTO T VALUES (?, ?, ?)", &error))
            << error.toStdString();
        for (const auto& row : rows) {
            q.bindValue(0, row.id);
            q.bindValue(1, row.text);
            q.bindValue(2, row.data);
            ASSERT_TRUE(q.exec());
            straight.bind(0, row.id);
            straight.bind(1, row.text);
            straight.bind(2, row.data);
            ASSERT_TRUE(straight.run(&error)) << error.toStdString();
        }
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT Id, typeof(Text), Text, typeof(Data), Data FROM T ORDER BY rowid")));
        std::vector<QVariantList> stored;
        while (q.next())
            stored.push_back({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)});
        ASSERT_EQ(stored.size(), 2 * std::size(rows));
        for (size_t k = 0; k < std::size(rows); ++k)
            EXPECT_EQ(stored[2 * k], stored[2 * k + 1]) << "row " << k;
        EXPECT_EQ(stored[0][1].toString(), QStringLiteral("null"));
        EXPECT_EQ(stored[2][1].toString(), QStringLiteral("text"));
        EXPECT_EQ(stored[4][2].toString(), rows[2].text);

        // A failed statement says SQLite's reason.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE U (Id INTEGER NOT NULL)")));
        SqliteStatement refused;
        ASSERT_TRUE(refused.prepare(SqliteHandle(db), "INSERT INTO U VALUES (?)", &error));
        refused.bind(0, QString());
        EXPECT_FALSE(refused.run(&error));
        EXPECT_TRUE(error.contains(QStringLiteral("NOT NULL"))) << error.toStdString();
        // Not a connection of SQLite's driver: no handle, and a reason.
        EXPECT_EQ(SqliteHandle(QSqlDatabase()), nullptr);
        EXPECT_FALSE(SqliteStatement().prepare(nullptr, "SELECT 1", &error));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("statement-test"));
}

TEST(SqliteStatement, QtsDriverUsesTheSystemsSqlite)
{
    // The writer runs statements on the driver's connection with the SQLite
    // library it links; a driver with a copy of its own would break that.
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/sqldrivers/libqsqlite.so");
    TARVEL_NEED(QFile::exists(plugin), "Qt's SQLite driver (libqt6sql6-sqlite)");
    const TarvelRunner::Result ldd = TarvelRunner().runProgram(QStringLiteral("ldd"), {plugin});
    EXPECT_EQ(ldd.exitCode, 0);
    EXPECT_TRUE(ldd.out.contains("libsqlite3.so.0 =>")) << ldd.out.constData();
}
