// The writer of a Qt help file lets go of its database when it is done with it:
// a batch writes thousands of files in one process, and a connection left open
// keeps its file and its page cache to the end.

#include "qthelp/project/HelpProject.h"
#include "qthelp/output/QchWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;

namespace {

// How many of the process's file descriptors are open on path.
int openDescriptors(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget(fds.filePath(fd)) == target)
            ++count;
    return count;
}

} // namespace

TEST(QchWriter, ClosesItsDatabaseWhetherFinishedOrNot)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QTemporaryDir dir;
    HelpProject withKeywords(QtHelpProjectHead{QStringLiteral("org.example.a"), QStringLiteral("doc"), {}, {}},
                             HelpNames());
    withKeywords.addContentsEntry({0, QStringLiteral("a.htm"), QStringLiteral("A")});
    withKeywords.addKeyword({false, QStringLiteral("alpha"), QStringLiteral("a.htm")});
    withKeywords.addKeyword({true, QStringLiteral("IDH_A"), QStringLiteral("a.htm#top")});
    const HelpProject bare(QtHelpProjectHead{QStringLiteral("org.example.b"), QStringLiteral("doc"), {}, {}},
                           HelpNames());
    const struct {
        const char* what;
        const HelpProject* project; // null: closed without finishing
    } cases[] = {
        {"finished with keywords", &withKeywords},
        {"finished without keywords", &bare},
        {"closed unfinished", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QString::fromLatin1(c.what) + QStringLiteral(".qch"));
        const QStringList connectionsBefore = QSqlDatabase::connectionNames();
        QchWriter writer;
        QString error;
        const QtHelpProjectHead head{QStringLiteral("org.example"), QStringLiteral("doc"), {}, {QStringLiteral("x")}};
        ASSERT_TRUE(writer.open(path, head, &error)) << error.toStdString();
        ASSERT_TRUE(
            writer.addFile(QStringLiteral("a.htm"), CompressQchFileData("<p>a</p>"), QStringLiteral("A"), &error))
            << error.toStdString();
        ASSERT_EQ(openDescriptors(path), 1);
        if (c.project)
            ASSERT_TRUE(writer.finish(*c.project, &error)) << error.toStdString();
        else
            writer.close();
        EXPECT_EQ(openDescriptors(path), 0);
        EXPECT_EQ(QSqlDatabase::connectionNames(), connectionsBefore);
        if (!c.project)
            continue;
        // What was written is in the file, read by a connection of its own.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("read-back"));
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM IndexTable")));
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toLongLong(), qint64(c.project->keywords().size()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("read-back"));
    }
}
