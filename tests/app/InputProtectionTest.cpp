// The help file is never written to: an output or log path that is the help file
// or each other (by name, through a link or a hard link) is refused before any
// file is opened for writing, and an input that is not a regular file is refused
// without being opened (a named pipe must not make the run wait for ever).

#include "support/ChmWriter.h"
#include "support/FakeGenerator.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvel::test;

namespace {

class InputProtectionTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder holding a small help file whose bytes are kept, so
    // every case can check the file was left unchanged.
    InputProtectionTest()
    {
        chm = path("help.chm");
        chmBytes = WriteChm({{"#SYSTEM", "s"}, {"a.htm", "<p>a</p>"}});
        writeFile(chm, chmBytes);
        // The script writes "new" into its third argument, so a run that reaches the generator
        // leaves that text in the output.
        generator = WriteFakeGenerator(path("fake-qhelpgenerator"), "printf new > \"$3\"\n");
    }

    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // Makes a symbolic link named name in the temporary folder pointing at target; the result is
    // not checked.
    void link(const QString& target, const char* name) const { QFile::link(target, path(name)); }

    QTemporaryDir m_dir;
    QString chm;
    QByteArray chmBytes;
    QString generator;
};

} // namespace

TEST_F(InputProtectionTest, AnOutputOrLogThatIsTheHelpFileOrEachOtherIsRefused)
{
    // The help file is reached through two symbolic links, a hard link that must be made, and a
    // dangling link to new.qch, which does not exist, so the check must follow a link whose target
    // is missing.
    link(chm, "link-to-help.qch");
    link(chm, "link-to-help.log");
    ASSERT_EQ(::link(QFile::encodeName(chm).constData(), QFile::encodeName(path("hard.qch")).constData()), 0);
    link(path("new.qch"), "dangling-to-output.log");
    const QString qch = path("out.qch");

    struct Case {
        const char* name;
        QStringList args;
        QString line;
    } cases[] = {
        {"-o through a link to the help file",
         {chm, "-o", path("link-to-help.qch")},
         QStringLiteral("The output file \"%1\" is the help file %2").arg(path("link-to-help.qch"), chm)},
        {"-o a hard link of the help file",
         {chm, "-o", path("hard.qch")},
         QStringLiteral("The output file \"%1\" is the help file %2").arg(path("hard.qch"), chm)},
        {"-log the help file",
         {chm, "-o", qch, "-log", chm},
         QStringLiteral("The log file \"%1\" is the help file %2").arg(chm, chm)},
        {"-log through a link to the help file",
         {chm, "-o", qch, "-log", path("link-to-help.log")},
         QStringLiteral("The log file \"%1\" is the help file %2").arg(path("link-to-help.log"), chm)},
        {"-log the output",
         {chm, "-o", qch, "-log", qch},
         QStringLiteral("The log file \"%1\" is the output file").arg(qch)},
        {"-log a dangling link to the output not yet there",
         {chm, "-o", path("new.qch"), "-log", path("dangling-to-output.log")},
         QStringLiteral("The log file \"%1\" is the output file").arg(path("dangling-to-output.log"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new runner for each case, using the fake generator.
        TarvelRunner user(generator);
        const TarvelRunner::Result r = user.run(c.args);
        EXPECT_EQ(r.exitCode, 1);
        // The whole log must be one blank, the line and a newline.
        EXPECT_EQ(r.log(), u' ' + c.line + u'\n') << "the refused log is not opened: the line goes to standard output";
        // The help file's bytes are unchanged, and the link is still a link rather than a file
        // written over it.
        EXPECT_EQ(readFile(chm), chmBytes);
        EXPECT_TRUE(QFileInfo(path("link-to-help.qch")).isSymLink());
        // Neither possible output may appear in a refused run.
        EXPECT_FALSE(QFileInfo::exists(qch));
        EXPECT_FALSE(QFileInfo::exists(path("new.qch")));
        EXPECT_TRUE(user.tmpLeftovers().isEmpty());
    }

    // Different files pass: a log beside an output that does not exist yet.
    TarvelRunner user(generator);
    // Here the log and the output are different files; on failure the log's text is printed.
    const TarvelRunner::Result fine = user.run({chm, "-o", qch, "-log", path("out.log"), "-qhelpgenerator"});
    EXPECT_EQ(fine.exitCode, 0) << readFile(path("out.log")).constData();
    // "new" in the output shows that the fake generator ran.
    EXPECT_EQ(readFile(qch), "new");
}

TEST_F(InputProtectionTest, AnInputThatIsNotARegularFileIsRefusedWithoutWaiting)
{
    const QString fifo = path("pipe.chm");
    // A named pipe with mode 0600; opening one for reading blocks until a writer comes, so the
    // input's type must be checked before it is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir().mkpath(path("folder.chm"));
    // A link to /dev/zero, a character device whose reads never end.
    link(QStringLiteral("/dev/zero"), "device.chm");

    struct Case {
        QString input;
        QString line;
    } cases[] = {
        {fifo, QStringLiteral("Cannot open CHM file %1: it is not a regular file").arg(fifo)},
        {path("folder.chm"),
         QStringLiteral("Cannot open CHM file %1: it is not a regular file").arg(path("folder.chm"))},
        {path("device.chm"),
         QStringLiteral("Cannot open CHM file %1: it is not a regular file").arg(path("device.chm"))},
        {path("missing.chm"), QStringLiteral("Help file \"%1\" not found.").arg(path("missing.chm"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        TarvelRunner user(generator);
        // The same arguments for every input; the run must stop before any output exists.
        const TarvelRunner::Result r = user.run({c.input, "-o", path("out.qch"), "-namespace", "org.example"});
        EXPECT_EQ(r.exitCode, 1) << r.describe();
        // Compared by its end after trimming, as the line may be preceded by other text; a missing
        // file has its own message.
        EXPECT_TRUE(r.log().trimmed().endsWith(c.line)) << r.describe();
        EXPECT_FALSE(QFileInfo::exists(path("out.qch")));
        EXPECT_TRUE(user.tmpLeftovers().isEmpty());
    }
}
