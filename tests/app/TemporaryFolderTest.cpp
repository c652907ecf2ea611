// The run's temporary folder is its own: named from the help file's name but
// never TMPDIR itself, every extracted file created new and never through a name
// that is already there, and a TMPDIR that cannot take it named in the error.

#include "support/ChmWriter.h"
#include "support/FakeGenerator.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace tarvel::test;

namespace {

class TemporaryFolderTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A generator that copies the folder it runs in (where the project and the
    // pages are) to "seen" before it writes its output.
    QString copyingGenerator() const
    {
        return WriteFakeGenerator(path(QStringLiteral("fake-qhelpgenerator")),
                                  "pwd > '" + path(QStringLiteral("seen.pwd")).toUtf8() + "'\nrm -rf '"
                                      + path(QStringLiteral("seen")).toUtf8() + "'\ncp -R . '"
                                      + path(QStringLiteral("seen")).toUtf8() + "'\nprintf new > \"$3\"\n");
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(TemporaryFolderTest, NamesOfDotsDoNotPutThePagesIntoTmpdir)
{
    const QByteArray help = WriteChm({{"#SYSTEM", "s"}, {"a.htm", "<p>from the help</p>"}, {"b.htm", "<p>b</p>"}});
    for (const char* name : {"...chm", "..chm", ".chm"}) {
        SCOPED_TRACE(name);
        QDir(path(QStringLiteral("seen"))).removeRecursively();
        const QString chm = path(QString::fromUtf8(name));
        writeFile(chm, help);

        // Another program's files in TMPDIR, and a link planted where a page of
        // the help would go, pointing at a file outside.
        TarvelRunner user(copyingGenerator());
        const QString outside = path(QStringLiteral("outside.txt"));
        writeFile(outside, "not yours");
        writeFile(user.tmpDir() + QStringLiteral("/a.htm"), "someone else's");
        QFile::link(outside, user.tmpDir() + QStringLiteral("/b.htm"));

        const TarvelRunner::Result r = user.run(
            {chm, "-o", path(QStringLiteral("out.qch")), "-namespace", "org.example", "-norewrite", "-qhelpgenerator"});
        ASSERT_EQ(r.exitCode, 0) << r.describe();
        EXPECT_EQ(readFile(user.tmpDir() + QStringLiteral("/a.htm")), "someone else's");
        EXPECT_EQ(readFile(outside), "not yours");
        EXPECT_EQ(user.tmpLeftovers(), QStringList({"a.htm", "b.htm"}));

        const QString ranIn = QString::fromUtf8(readFile(path(QStringLiteral("seen.pwd")))).trimmed();
        EXPECT_TRUE(ranIn.startsWith(QFileInfo(user.tmpDir()).canonicalFilePath() + QStringLiteral("/tarvel-")))
            << ranIn.toStdString();
        EXPECT_TRUE(ranIn.endsWith(QStringLiteral("/help"))) << ranIn.toStdString();
        EXPECT_TRUE(readFile(path(QStringLiteral("seen/a.htm"))).contains("from the help"));
        EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("seen/out.qhp"))));
    }
}

TEST_F(TemporaryFolderTest, NamesEqualButForCaseKeepTheFirstFile)
{
    // Lower-cased, both entries are "page.htm": the first one stays, the second
    // is named in a line of its own and not written over it.
    ChmWriterOptions inGivenOrder;
    inGivenOrder.sortDirectory = false;
    const QString chm = path(QStringLiteral("help.chm"));
    writeFile(chm,
              WriteChm({{"#SYSTEM", "s"}, {"Page.htm", "<p>first</p>"}, {"page.HTM", "<p>second</p>"}}, inGivenOrder));
    TarvelRunner user(copyingGenerator());
    const TarvelRunner::Result r =
        user.run({chm, "-o", path(QStringLiteral("out.qch")), "-namespace", "org.example", "-qhelpgenerator"});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_TRUE(r.log().contains(
        QStringLiteral("\nCannot extract \"page.HTM\": another file or folder of the help has that name\n")))
        << r.describe();
    EXPECT_TRUE(readFile(path(QStringLiteral("seen/page.htm"))).contains("first"));
    EXPECT_EQ(readFile(path(QStringLiteral("seen/out.qhp"))).count("<file>page.htm</file>"), 1);
}

TEST_F(TemporaryFolderTest, ATmpdirThatCannotTakeTheFolderIsNamed)
{
    const QString chm = path(QStringLiteral("help.chm"));
    writeFile(chm, WriteChm({{"#SYSTEM", "s"}, {"a.htm", "<p>a</p>"}}));
    const QString generator = WriteFakeGenerator(path(QStringLiteral("fake-qhelpgenerator")), "printf new > \"$3\"\n");

    QStringList tmpDirs = {path(QStringLiteral("missing/tmp"))};
    // Permissions do not stop the superuser.
    if (::geteuid() != 0) {
        QDir().mkpath(path(QStringLiteral("read-only")));
        QFile(path(QStringLiteral("read-only"))).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        tmpDirs << path(QStringLiteral("read-only"));
    }
    for (const QString& tmp : tmpDirs) {
        SCOPED_TRACE(tmp.toStdString());
        TarvelRunner user(generator);
        user.setTmpDir(tmp);
        const TarvelRunner::Result r =
            user.run({chm, "-o", path(QStringLiteral("out.qch")), "-namespace", "org.x", "-qhelpgenerator"});
        EXPECT_EQ(r.exitCode, 1);
        const QString line = r.log().trimmed().split(u'\n').last();
        EXPECT_TRUE(line.startsWith(QStringLiteral("Cannot create temp dir \"%1/tarvel-XXXXXX\": ").arg(tmp)))
            << line.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out.qch"))));
    }
}
