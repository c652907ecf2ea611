// The batch program as build scripts see it: no display, probe blanks on standard
// output, the log file and the exit status.

#include "support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

struct TarvelRun {
    int exitCode = -1;
    QByteArray out;
};

// Runs tarvel in its own session (so it has no controlling terminal), with
// standard output sent to a pipe or, when outFile is given, to that file.
TarvelRun runTarvel(const QStringList& args, const QString& outFile = QString())
{
    QProcess p;
    p.setProcessEnvironment(headlessEnvironment());
    p.setChildProcessModifier([] { ::setsid(); });
    if (!outFile.isEmpty())
        p.setStandardOutputFile(outFile);
    p.start(tarvelExe(), args);
    EXPECT_TRUE(p.waitForFinished(120000));
    TarvelRun r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = outFile.isEmpty() ? p.readAllStandardOutput() : readFile(outFile);
    return r;
}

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

    const TarvelRun pipeStdout = runTarvel({chm, "-o", qch, "-STDOUT"});
    EXPECT_EQ(leadingBlanks(pipeStdout.out), 2) << pipeStdout.out.constData();

    const QString file = dir.filePath(QStringLiteral("stdout.txt"));
    const TarvelRun fileStdout = runTarvel({chm, "-o", qch, "-stdout"}, file);
    EXPECT_EQ(leadingBlanks(fileStdout.out), 2) << fileStdout.out.constData();

    const TarvelRun attached = runTarvel({chm, "-o", qch});
    EXPECT_EQ(leadingBlanks(attached.out), 1);

    const TarvelRun fifth = runTarvel({chm, "-o", qch, "-norewrite", "-stdout"});
    EXPECT_EQ(leadingBlanks(fifth.out), 1) << "-stdout counts only as argument 4";

    // No terminal to open: the log falls back to standard output without a blank.
    const TarvelRun newConsole = runTarvel({chm, "-o", qch, "-fc"});
    EXPECT_EQ(leadingBlanks(newConsole.out), 0);
    EXPECT_FALSE(newConsole.out.isEmpty());

    for (const TarvelRun* r : {&pipeStdout, &fileStdout, &attached, &fifth, &newConsole})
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

    const TarvelRun toFile = runTarvel({chm, "-o", qch, "-log", log});
    EXPECT_EQ(toFile.out, " ") << "only the probe blank reaches standard output";
    const QByteArray logged = readFile(log);
    EXPECT_FALSE(logged.contains("old contents"));
    EXPECT_TRUE(logged.endsWith('\n'));
    EXPECT_GT(logged.count('\n'), 0);

    const QString unwritable = dir.filePath(QStringLiteral("no/such/dir/x.log"));
    const TarvelRun fallback = runTarvel({chm, "-o", qch, "-log", unwritable});
    const QByteArray warning = "Warning: cannot write the log file \"" + unwritable.toUtf8() + "\" (";
    EXPECT_TRUE(fallback.out.startsWith(" " + warning)) << fallback.out.constData();
    EXPECT_TRUE(fallback.out.endsWith(logged)) << "the log goes to standard output instead";
    EXPECT_EQ(fallback.exitCode, toFile.exitCode);
}

TEST(BatchProcess, ClosedStandardOutputDoesNotCrash)
{
    QProcess p;
    p.setProcessEnvironment(headlessEnvironment());
    p.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
    p.start(tarvelExe(), {"/nonexistent/a.chm", "-o", "/nonexistent/b.qch", "-stdout"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
}
