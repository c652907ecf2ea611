// The batch program as build scripts see it: no display, probe blanks on standard
// output, the log file and the exit status.

#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// Counts the spaces that open the captured standard output. Their number shows which log target
// the run chose.
int leadingBlanks(const QByteArray& out)
{
    int n = 0;
    while (n < out.size() && out[n] == ' ')
        ++n;
    return n;
}

} // namespace

TEST(BatchProcess, ProbeBlanksTellWhichOutputWasChosen)
{
    QTemporaryDir dir;
    const QString chm = dir.filePath(QStringLiteral("missing.chm"));
    const QString qch = dir.filePath(QStringLiteral("out.qch"));

    TarvelRunner tarvel;
    // Two blanks mean that -stdout was taken as the fourth argument. Upper case counts too, since
    // only -fc depends on case.
    const TarvelRunner::Result pipeStdout = tarvel.run({chm, "-o", qch, "-STDOUT"});
    EXPECT_EQ(leadingBlanks(pipeStdout.out), 2) << pipeStdout.describe();

    TarvelRunner toFile;
    // Standard output goes to a file here, not a pipe, and -stdout still gives two blanks.
    toFile.setStandardOutputFile(dir.filePath(QStringLiteral("stdout.txt")));
    const TarvelRunner::Result fileStdout = toFile.run({chm, "-o", qch, "-stdout"});
    EXPECT_EQ(leadingBlanks(fileStdout.out), 2) << fileStdout.describe();

    const TarvelRunner::Result attached = tarvel.run({chm, "-o", qch});
    EXPECT_EQ(leadingBlanks(attached.out), 1);

    const TarvelRunner::Result fifth = tarvel.run({chm, "-o", qch, "-norewrite", "-stdout"});
    EXPECT_EQ(leadingBlanks(fifth.out), 1) << "-stdout counts only as argument 4";

    // No terminal to open: the log falls back to standard output without a blank.
    const TarvelRunner::Result newConsole = tarvel.run({chm, "-o", qch, "-fc"});
    EXPECT_EQ(leadingBlanks(newConsole.out), 0);
    EXPECT_FALSE(newConsole.out.isEmpty());

    // Every run names a help file that does not exist, so each one fails and exits with 1.
    for (const TarvelRunner::Result* r : {&pipeStdout, &fileStdout, &attached, &fifth, &newConsole})
        EXPECT_EQ(r->exitCode, 1) << "a run that reports an error exits with 1";
}

TEST(BatchProcess, LogFileTakesEveryLineAndFallsBackWhenItCannotBeCreated)
{
    QTemporaryDir dir;
    // A help file that the run opens the log for and then fails to read.
    const QString chm = dir.filePath(QStringLiteral("notes.chm"));
    writeFile(chm, "just some text, not a help file");
    const QString qch = dir.filePath(QStringLiteral("out.qch"));
    const QString log = dir.filePath(QStringLiteral("run.log"));
    writeFile(log, "old contents that must go\n");

    TarvelRunner tarvel;
    const TarvelRunner::Result toFile = tarvel.run({chm, "-o", qch, "-log", log});
    // The single probe blank is all of standard output, because every log line goes to the file.
    EXPECT_EQ(toFile.out, " ") << "only the probe blank reaches standard output";
    const QByteArray logged = readFile(log);
    EXPECT_FALSE(logged.contains("old contents"));
    EXPECT_TRUE(logged.endsWith('\n'));
    EXPECT_GT(logged.count('\n'), 0);

    const QString unwritable = dir.filePath(QStringLiteral("no/such/dir/x.log"));
    const TarvelRunner::Result fallback = tarvel.run({chm, "-o", qch, "-log", unwritable});
    // The reason that follows the opening parenthesis is not fixed, so only the start of the
    // warning is compared.
    const QByteArray warning = "Warning: cannot write the log file \"" + unwritable.toUtf8() + "\" (";
    EXPECT_TRUE(fallback.out.startsWith(" " + warning)) << fallback.out.constData();
    // The same log lines the first run wrote to the file now follow the warning on standard
    // output.
    EXPECT_TRUE(fallback.out.endsWith(logged)) << "the log goes to standard output instead";
    // Falling back to standard output leaves the exit status as it was.
    EXPECT_EQ(fallback.exitCode, toFile.exitCode);
}

TEST(BatchProcess, ClosedStandardOutputDoesNotCrash)
{
    TarvelRunner tarvel;
    // Standard output is closed before the run starts. The run must end normally, with no signal,
    // and still exit with 1 for the missing help file.
    tarvel.setStandardOutputClosed(true);
    const TarvelRunner::Result r = tarvel.run({"/nonexistent/a.chm", "-o", "/nonexistent/b.qch", "-stdout"});
    EXPECT_EQ(r.signal, 0) << r.describe();
    EXPECT_EQ(r.exitCode, 1) << r.describe();
}
