// The output .qch appears only when the run succeeded: the generator writes into
// a temporary file beside the output, renamed over it at the end; after any
// failure the output holds what it held before and nothing else is left.

#include "support/ChmWriter.h"
#include "support/QchFile.h"
#include "support/FakeGenerator.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tarvel::test;

namespace {

// Each test gets a fresh temporary folder with a small help file (a system file, a page and an
// image in a folder) and an empty out folder. FolderEntries(outFolder) therefore shows exactly
// what a run leaves beside the output.
class OutputReplacementTest : public ::testing::Test {
protected:
    OutputReplacementTest()
    {
        chm = m_dir.filePath(QStringLiteral("help.chm"));
        writeFile(chm, WriteChm({{"#SYSTEM", "s"}, {"a.htm", "<p>a</p>"}, {"img/c.png", "png", true}}));
        outFolder = m_dir.filePath(QStringLiteral("out"));
        QDir().mkpath(outFolder);
        qch = outFolder + QStringLiteral("/help.qch");
    }

    // Writes the given shell script as the generator executable. The scripts below treat their
    // third argument as the path they are told to write the .qch to.
    QString generator(const QByteArray& script)
    {
        return WriteFakeGenerator(m_dir.filePath(QStringLiteral("fake-qhelpgenerator")), script);
    }

    // Returns the permission bits including setuid, setgid and sticky (mask 07777), for example
    // 0640 for owner read-write and group read. Returns -1 when stat fails, as for a missing file.
    static int modeOf(const QString& path)
    {
        struct stat st = {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    }

    QTemporaryDir m_dir;
    QString chm;
    QString outFolder;
    QString qch;
};

} // namespace

TEST_F(OutputReplacementTest, AFailedGeneratorLeavesTheOldOutputAndNothingElse)
{
    // lastLine is only a prefix of the final log line. exitCode is what the program returns, not
    // what the script returned: a crash becomes 1, and a zero exit that wrote no file also becomes
    // 1.
    struct Case {
        const char* name;
        QByteArray script;
        int exitCode;
        QString lastLine;
    } cases[] = {
        {"fails after a partial write", "printf partial > \"$3\"\necho 'Error: disk full'\nexit 1\n", 1,
         QStringLiteral("qhelpgenerator ended with exit code 1")},
        {"fails without writing", "exit 4\n", 4, QStringLiteral("qhelpgenerator ended with exit code 4")},
        {"crashes after a partial write", "printf partial > \"$3\"\nkill -SEGV $$\n", 1,
         QStringLiteral("qhelpgenerator: the generator ended abnormally")},
        {"succeeds without writing", "exit 0\n", 1,
         QStringLiteral("Cannot create/overwrite output file \"%1\": qhelpgenerator wrote no file").arg(qch)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old output is rewritten each round so that every case starts from the same bytes.
        writeFile(qch, "the good old output");
        TarvelRunner user(generator(c.script));
        const TarvelRunner::Result r = user.run({chm, "-o", qch, "-qhelpgenerator"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.describe();
        const QStringList lines = r.log().trimmed().split(u'\n');
        EXPECT_TRUE(lines.last().startsWith(c.lastLine)) << r.describe();
        EXPECT_EQ(readFile(qch), "the good old output");
        EXPECT_EQ(FolderEntries(outFolder), QStringList({"help.qch"})) << "no temporary file remains";
        EXPECT_TRUE(user.tmpLeftovers().isEmpty());

        // The same case runs again with no previous output, to show that a failure creates
        // nothing.
        QFile::remove(qch);
        const TarvelRunner::Result none = user.run({chm, "-o", qch, "-qhelpgenerator"});
        EXPECT_EQ(none.exitCode, c.exitCode);
        EXPECT_TRUE(FolderEntries(outFolder).isEmpty()) << "no output appears";
    }
}

TEST_F(OutputReplacementTest, TheGeneratorWritesBesideTheOutputAndOnlySuccessReplacesIt)
{
    // The generator notes where it was told to write, and what was there.
    const QString seen = m_dir.filePath(QStringLiteral("seen"));
    // The script records its third argument and a listing of that argument's folder before
    // writing. The test can then check where the temporary file lived.
    TarvelRunner user(generator("{ echo \"$3\"; ls -A \"$(dirname \"$3\")\"; } > '" + seen.toUtf8()
                                + "'\nprintf 'new qch' > \"$3\"\n"));
    writeFile(qch, "old");
    // Setting 0640 on the old output lets the test confirm that the replacement keeps these bits
    // rather than the generator's.
    QFile(qch).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const TarvelRunner::Result r = user.run({chm, "-o", qch, "-qhelpgenerator"});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_EQ(readFile(qch), "new qch");
    EXPECT_EQ(modeOf(qch), 0640) << "the replaced output keeps its permission bits";
    EXPECT_EQ(FolderEntries(outFolder), QStringList({"help.qch"}));

    const QStringList told = QString::fromUtf8(readFile(seen)).trimmed().split(u'\n');
    // The folder holds nothing but the lock file that shows it is a live run's.
    ASSERT_EQ(told, QStringList({told.value(0), QStringLiteral(".tarvel-lock")})) << told.join(u' ').toStdString();
    const QFileInfo temporary(told[0]);
    EXPECT_EQ(temporary.fileName(), u"help.qch") << "the generator sees the .qch name";
    EXPECT_EQ(QFileInfo(temporary.path()).path(), outFolder) << "in a folder of its own inside the output's";
    // The private folder is removed after success.
    EXPECT_FALSE(QFileInfo::exists(temporary.path()));

    // A new output gets the generator's own permissions.
    QFile::remove(qch);
    ASSERT_EQ(user.run({chm, "-o", qch, "-qhelpgenerator"}).exitCode, 0);
    // Only the owner read and write bits are checked, since the rest depend on the process umask.
    EXPECT_EQ(modeOf(qch) & 0600, 0600);
}

TEST_F(OutputReplacementTest, EachWriterReplacesAnExistingOutputWithACompleteQch)
{
    // Runs only when a real qhelpgenerator is found. Each writer in kWriterArguments must turn a
    // file that is not a database into a readable .qch carrying the namespace given.
    TARVEL_NEED_GENERATOR();
    TarvelRunner user(qhelpgeneratorPath());
    for (const QStringList& writer : kWriterArguments) {
        SCOPED_TRACE(writer.join(u' ').toStdString());
        writeFile(qch, "not a database at all");
        QFile(qch).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        const TarvelRunner::Result r = user.run(QStringList{chm, "-o", qch, "-namespace", "org.example.help"} + writer);
        ASSERT_EQ(r.exitCode, 0) << r.describe();
        QchFile file;
        ASSERT_TRUE(file.read(qch)) << file.error().toStdString();
        EXPECT_EQ(file.nameSpace, u"org.example.help");
        EXPECT_NE(file.findFile(QStringLiteral("img/c.png")), nullptr);
        EXPECT_EQ(modeOf(qch), 0640) << "the replaced output keeps its permission bits";
        EXPECT_EQ(FolderEntries(outFolder), QStringList({"help.qch"}));
        EXPECT_TRUE(user.tmpLeftovers().isEmpty());
    }
}

TEST_F(OutputReplacementTest, RefusedOutputsAreLeftAsTheyAre)
{
    TarvelRunner user(generator("printf new > \"$3\"\n"));
    const QString log = m_dir.filePath(QStringLiteral("run.log"));

    // A read-only output: the line goes into the log file, which is opened only
    // after the checks, and the output keeps its bytes and bits.
    writeFile(qch, "protected");
    // 0440 leaves the output read-only for everyone, so the run is refused with exit code 1 and
    // the log file holds only the refusal line.
    QFile(qch).setPermissions(QFile::ReadOwner | QFile::ReadGroup);
    TarvelRunner::Result r = user.run({chm, "-o", qch, "-log", log});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(readFile(log)),
              QStringLiteral("Cannot create/overwrite output file \"%1\": the file is read-only\n").arg(qch));
    EXPECT_EQ(readFile(qch), "protected");
    EXPECT_EQ(modeOf(qch), 0440);
    QFile::remove(qch);

    // An output that is a folder.
    QDir().mkpath(qch);
    r = user.run({chm, "-o", qch});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.log().trimmed().endsWith(
        QStringLiteral("Cannot create/overwrite output file \"%1\": it is a folder").arg(qch)));
    EXPECT_TRUE(QFileInfo(qch).isDir());
    EXPECT_EQ(FolderEntries(outFolder), QStringList({"help.qch"}));
    EXPECT_TRUE(user.tmpLeftovers().isEmpty());
}
