// The batch program's front door as a user meets it from a shell: relative paths,
// usage and exit status 2, --help, --version, warnings about the command line,
// a missing help file and names that are not UTF-8.

#include "app/ModeTest.h"
#include "app/Usage.h"
#include "app/VersionInfo.h"
#include "support/FakeGenerator.h"
#include "support/SmallFileSystem.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

using Outcome = TarvelRunner::Result;

// A user with a folder to work in, a temporary folder and settings of their own;
// the settings name a stand-in generator that writes the output it is given.
class Shell {
public:
    // m_bin is declared before m_tarvel, so the folder exists when this initializer writes the
    // generator script into it. The script's `: > "$3"` creates or truncates the file named by its
    // third argument and exits 0, so a run gets an output file without doing any real generation.
    Shell()
        : m_tarvel(WriteFakeGenerator(m_bin.filePath(QStringLiteral("fake-qhelpgenerator")), ": > \"$3\"\nexit 0\n"))
    {
    }

    QString work() const { return m_work.path(); }
    QString tmp() const { return m_tarvel.tmpDir(); }
    QString config() const { return m_tarvel.configDir(); }

    // Runs tarvel in cwd (the work folder when empty), with no display unless asked.
    Outcome run(const QStringList& args, const QString& cwd = QString(), bool display = false)
    {
        // An empty cwd means the work folder. This lets tests run from a subfolder such as "sub"
        // while relative names are still resolved by tarvel.
        m_tarvel.setWorkingDir(cwd.isEmpty() ? work() : cwd);
        // Both branches write QT_QPA_PLATFORM, so a display asked for in an earlier call on the
        // same Shell does not carry over to the next one.
        if (display)
            m_tarvel.setEnv(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        else
            m_tarvel.unsetEnv(QStringLiteral("QT_QPA_PLATFORM"));
        return m_tarvel.run(args);
    }

    // Runs tarvel with arguments given as bytes: the shell builds them with printf,
    // since QProcess passes only text that is valid UTF-8.
    Outcome runBytes(const QByteArrayList& args)
    {
        // sh -c receives tarvelExe() as $0, so `t=$0` saves the program path. `set --` then
        // empties the positional parameters, and each argument is appended to them in turn.
        QString script = QStringLiteral("t=$0; set --;");
        for (const QByteArray& arg : args) {
            // Each byte becomes a three-digit octal escape for printf. For example, "o\xff" gives
            // "\157\377". The uchar cast keeps bytes of 0x80 and above positive even where char is
            // signed.
            QString octal;
            for (const char c : arg)
                octal += QStringLiteral("\\%1").arg(static_cast<uchar>(c), 3, 8, QLatin1Char('0'));
            // The "x" keeps a trailing line end from being taken off by $(...).
            script += QStringLiteral(" a=$(printf '%1x'); set -- \"$@\" \"${a%x}\";").arg(octal);
        }
        // exec replaces the shell, so the exit status and output the runner sees are tarvel's own.
        script += QStringLiteral(" exec \"$t\" \"$@\"");
        m_tarvel.setWorkingDir(work());
        m_tarvel.unsetEnv(QStringLiteral("QT_QPA_PLATFORM"));
        // The third element becomes the script's $0, and the script reads it as the program to
        // run.
        return m_tarvel.runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, tarvelExe()});
    }

    // Runs tarvel on the sample with args after it, with the folder "disk" of the
    // work folder a file system of sizeKiB (full: filled up before tarvel starts).
    std::optional<SmallFileSystemRun> runOnSmallDisk(int sizeKiB, bool full, const QStringList& args) const
    {
        // If the mount point cannot be made, nullopt is returned. Callers ASSERT that a value came
        // back.
        if (!QDir().mkpath(disk()))
            return std::nullopt;
        // /usr/bin/env points XDG_CONFIG_HOME and TMPDIR at this Shell's config and tmp folders.
        // This way, a run inside the small file system reads the settings naming the generator
        // script, and tmpEntries() sees its temporary files. The sample CHM always comes first,
        // with the caller's args after it.
        return RunInSmallFileSystem(disk(), sizeKiB, full, QStringLiteral("/usr/bin/env"),
                                    QStringList{QStringLiteral("XDG_CONFIG_HOME=") + config(),
                                                QStringLiteral("TMPDIR=") + tmp(), tarvelExe(), sampleChm()}
                                        + args);
    }
    QString disk() const { return work() + QStringLiteral("/disk"); }

    // Tests compare these listings with the files they made themselves, to prove that a run
    // created nothing.
    QStringList workEntries() const { return FolderEntries(work()); }
    QStringList tmpEntries() const { return FolderEntries(tmp()); }

private:
    QTemporaryDir m_work;
    QTemporaryDir m_bin;
    TarvelRunner m_tarvel;
};

} // namespace

TEST(FrontDoor, RelativePathsStartAtTheWorkingDirectory)
{
    TARVEL_NEED_SAMPLE();
    Shell shell;
    // The help file sits in work/help, while the run starts in work/sub. Each relative name must
    // therefore be resolved from sub, not from work.
    const QString help = shell.work() + QStringLiteral("/help/sample.chm");
    QDir().mkpath(shell.work() + QStringLiteral("/help"));
    ASSERT_TRUE(QFile::copy(sampleChm(), help));
    const QString sub = shell.work() + QStringLiteral("/sub");
    ASSERT_TRUE(QDir().mkpath(sub));
    const QString besideProgram = binaryDir() + QStringLiteral("/src/o.qch");
    // A leftover from an earlier run is removed first, so the last check reflects this run only.
    QFile::remove(besideProgram);

    // "../help/sample.chm" and "../run.log" reach up into work, while "o.qch" stays in sub.
    const Outcome r = shell.run({"../help/sample.chm", "-o", "o.qch", "-log", "../run.log"}, sub);
    EXPECT_EQ(r.exitCode, 0) << r.out.constData();
    EXPECT_EQ(r.out, " ") << "the log goes to the log file";
    EXPECT_TRUE(QFile::exists(sub + QStringLiteral("/o.qch")));
    const QByteArray log = readFile(shell.work() + QStringLiteral("/run.log"));
    // The log names the help file by its absolute path. This shows that the relative argument was
    // resolved against the working directory.
    EXPECT_TRUE(log.startsWith((help + QStringLiteral(" opened\n")).toUtf8())) << log.constData();
    EXPECT_FALSE(QFile::exists(besideProgram)) << "nothing is written beside the program";
}

TEST(FrontDoor, NoBatchCommandLineWithoutDisplayGivesTheUsageAndExitStatusTwo)
{
    Shell shell;
    // The input exists and holds no CHM, so each case can only fail on its command line. Nothing
    // reaches the file's contents.
    writeFile(shell.work() + QStringLiteral("/a.chm"), "not read");
    // The cases are: no arguments, "-o" with no file, an output that is not .qch, an input that is
    // not .chm, an output without "-o", and no input.
    const QStringList cases[] = {
        {},
        {"a.chm", "-o"},
        {"a.chm", "-o", "out.txt"},
        {"a.txt", "-o", "out.qch"},
        {"a.chm", "out.qch"},
        {"-o", "out.qch"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Outcome r = shell.run(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        // The expected stderr is "tarvel: ", then the problem text, then a blank line, then the
        // full usage. Stdout stays empty.
        const QByteArray expected =
            (QStringLiteral("tarvel: ") + BatchCommandLineProblem(args) + QStringLiteral("\n\n") + UsageText())
                .toUtf8();
        EXPECT_EQ(r.err, expected);
        EXPECT_EQ(shell.workEntries(), QStringList{"a.chm"}) << "nothing is created";
    }
}

TEST(FrontDoor, AFileOptionWithoutItsFileOrTheGeneratorForADocsetIsAUsageError)
{
    // "-log" as the last argument would name the working directory as the log;
    // qhelpgenerator writes no docset. Neither waits for a display.
    Shell shell;
    writeFile(shell.work() + QStringLiteral("/a.chm"), "not read");
    struct Case {
        QStringList args;
        const char* problem;
    } cases[] = {
        {{"a.chm", "-o", "out.qch", "-log"}, "\"-log\" needs the log file"},
        {{"a.chm", "-o", "out.qch", "-LOG", ""}, "\"-LOG\" needs the log file"},
        {{"a.chm", "-o", "out.qch", "-norewrite", "-o"}, "\"-o\" needs the output file"},
        {{"a.chm", "-o", "out.qch", "-namespace", "-log"}, "\"-log\" needs the log file"},
        {{"a.chm", "-o", "out.DOCSET", "-qhelpgenerator", "-log", "run.log"},
         "\"-qhelpgenerator\" cannot be used for \"out.DOCSET\", a Zeal docset: qhelpgenerator writes only Qt "
         "help files (.qch)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // The problem text is checked directly first. Then each case is run without and with a
        // display, and both must give the same usage error.
        EXPECT_EQ(BatchOptionProblem(c.args), QString::fromUtf8(c.problem));
        for (const bool display : {false, true}) {
            const Outcome r = shell.run(c.args, QString(), display);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
            EXPECT_EQ(r.err,
                      (QStringLiteral("tarvel: %1\n\n").arg(QString::fromUtf8(c.problem)) + UsageText()).toUtf8());
            EXPECT_EQ(shell.workEntries(), QStringList{"a.chm"}) << "nothing is created";
        }
    }
    // A "-log" followed by its file gives no problem, so the cases above fail only for what they
    // lack.
    EXPECT_TRUE(BatchOptionProblem({"a.chm", "-o", "out.qch", "-log", "run.log"}).isEmpty());
}

TEST(FrontDoor, ALogThatIsNotARegularFileIsRefusedWithoutWaiting)
{
    if (!QFile::exists(sampleChm()))
        GTEST_SKIP() << "the sample was not built";
    // A named pipe nobody reads would hold the open for good; a folder or a device
    // takes no log either. The log then follows on the console.
    Shell shell;
    const QString fifo = shell.work() + QStringLiteral("/pipe.log");
    // A FIFO with no reader would block an open for writing. encodeName gives the path bytes that
    // mkfifo expects.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir(shell.work()).mkdir(QStringLiteral("folder"));
    struct Case {
        QString log;
        const char* why;
    } cases[] = {
        {fifo, "it is a named pipe, not a regular file"},
        {shell.work() + QStringLiteral("/folder"), "it is a folder"},
        {QStringLiteral("/dev/null"), "it is a device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log.toStdString());
        QElapsedTimer timer;
        timer.start();
        const Outcome r = shell.run({sampleChm(), "-o", "o.qch", "-log", c.log});
        // The one-minute bound shows the run did not block opening the FIFO.
        EXPECT_LT(timer.elapsed(), 60000);
        // The unusable log only produces a warning. The conversion still exits 0, and its log
        // lines follow the warning on stdout.
        EXPECT_EQ(r.exitCode, 0) << r.out.constData();
        EXPECT_TRUE(r.out.startsWith((QStringLiteral(" Warning: cannot write the log file \"%1\" (%2); the log follows "
                                                     "here\n%3 opened\n")
                                          .arg(c.log, QString::fromUtf8(c.why), sampleChm()))
                                         .toUtf8()))
            << r.out.constData();
    }
}

TEST(FrontDoor, ALogOnAFullDiskSaysSoOnTheConsole)
{
    TARVEL_NEED_SAMPLE();
    TARVEL_NEED(SmallFileSystemsAvailable(), "user and mount namespaces (a small file system for a full disk)");
    Shell shell;
    const QString log = shell.disk() + QStringLiteral("/run.log");
    // A 64 KiB file system, filled before tarvel starts, leaves no room even for the first log
    // line.
    const auto r = shell.runOnSmallDisk(
        64, true, {QStringLiteral("-o"), shell.work() + QStringLiteral("/o.qch"), QStringLiteral("-log"), log});
    ASSERT_TRUE(r.has_value());
    // Exit status 1 here, unlike the warning cases that exit 0, because writing the log failed
    // after it was opened.
    EXPECT_EQ(r->exitCode, 1) << "a lost log line fails the run";
    EXPECT_TRUE(r->output.contains(
        (QStringLiteral("Cannot write the log file \"%1\" (No space left on device)").arg(log)).toUtf8()))
        << r->output.constData();
    // A failed run leaves neither the output nor anything in the temporary folder.
    EXPECT_FALSE(QFile::exists(shell.work() + QStringLiteral("/o.qch")));
    EXPECT_TRUE(shell.tmpEntries().isEmpty());
}

TEST(FrontDoor, AnOutputOnAFullDiskFailsAndLeavesNothing)
{
    TARVEL_NEED_SAMPLE();
    TARVEL_NEED(SmallFileSystemsAvailable(), "user and mount namespaces (a small file system for a full disk)");
    const struct {
        const char* name;
        const char* line; // the error line's start, %1 the output
        const char* why;
    } cases[] = {
        {"o.qch", "Cannot write the Qt help file \"%1\"", "disk is full"},
        {"o.docset", "Cannot write the docset \"%1\" (at ", "No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Shell for each case gives each output an empty small disk. Nothing from the .qch
        // case can take space from the docset case.
        Shell shell;
        const QString output = shell.disk() + u'/' + QString::fromUtf8(c.name);
        // Room for the log and the first tables or files, not for all the help's files.
        const auto r = shell.runOnSmallDisk(32, false, {QStringLiteral("-o"), output, QStringLiteral("-stdout")});
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->exitCode, 1);
        EXPECT_TRUE(r->output.contains(QString::fromUtf8(c.line).arg(output).toUtf8())) << r->output.constData();
        EXPECT_TRUE(r->output.contains(c.why)) << r->output.constData();
        EXPECT_FALSE(QFileInfo::exists(output));
        // The disk must be empty afterwards: no partial .qch and no half-written docset folder.
        EXPECT_EQ(FolderEntries(shell.disk()), QStringList());
        EXPECT_TRUE(shell.tmpEntries().isEmpty());
    }
}

TEST(FrontDoor, HelpAndVersionAnswerWithAndWithoutDisplay)
{
    Shell shell;
    const TVersionInfo version = TVersionInfo::Create();
    ASSERT_FALSE(version.ProductVersion.isEmpty());
    for (const bool display : {false, true}) {
        SCOPED_TRACE(display ? "with display" : "without display");
        // Both --help and --version are checked with and without a display, and each must answer
        // on stdout with exit 0.
        const Outcome help = shell.run({"--help"}, QString(), display);
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.out, UsageText().toUtf8());
        EXPECT_TRUE(help.out.startsWith("Usage: tarvel HELP.chm -o OUTPUT "));
        EXPECT_TRUE(help.err.isEmpty()) << help.err.constData();

        const Outcome v = shell.run({"--version"}, QString(), display);
        EXPECT_EQ(v.exitCode, 0);
        EXPECT_EQ(
            v.out,
            (QStringLiteral("Tarvel ") + version.ProductVersion + u'\n' + version.LegalCopyright + u'\n').toUtf8());
        EXPECT_TRUE(v.err.isEmpty());

        // "--help" placed after a full conversion command still prints only the usage. No
        // conversion runs, which the empty work folder at the end confirms.
        const Outcome late = shell.run({"a.chm", "-o", "b.qch", "--help"}, QString(), display);
        EXPECT_EQ(late.exitCode, 0) << "--help wins over a conversion";
        EXPECT_EQ(late.out, help.out);
    }
    EXPECT_TRUE(shell.workEntries().isEmpty());
}

TEST(FrontDoor, IgnoredArgumentsAndAnUnwritableLogGetWarnings)
{
    TARVEL_NEED_SAMPLE();
    Shell shell;
    // The line carries an unknown option, a stray argument, a second "-o", a "-stdout" not placed
    // right after the output file, and a log in a folder that does not exist.
    const Outcome r =
        shell.run({sampleChm(), "-o", "a.qch", "-Bogus", "stray", "-o", "b.qch", "-log", "nodir/run.log", "-stdout"});
    EXPECT_EQ(r.exitCode, 0) << "warnings do not fail the run: " << r.out.constData();
    const QString out = QString::fromUtf8(r.out);
    // Warnings come in the order their causes appear on the command line. The log warning comes
    // last and names the log by its absolute path.
    const QString expectedStart =
        QStringLiteral(" Warning: unknown option \"-Bogus\" ignored\n"
                       "Warning: argument \"stray\" ignored\n"
                       "Warning: option \"-o\" is given more than once; the last one counts\n"
                       "Warning: \"-stdout\" ignored: it counts only right after the output file\n"
                       "Warning: cannot write the log file \"%1/nodir/run.log\" (")
            .arg(shell.work());
    EXPECT_TRUE(out.startsWith(expectedStart)) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("); the log follows here\n") + sampleChm() + QStringLiteral(" opened\n")))
        << out.toStdString();
    // b.qch exists and a.qch does not, so only the last "-o" is used.
    EXPECT_TRUE(QFile::exists(shell.work() + QStringLiteral("/b.qch"))) << "the later -o wins";
    EXPECT_FALSE(QFile::exists(shell.work() + QStringLiteral("/a.qch")));
}

TEST(FrontDoor, AMissingHelpFileIsNamedAndNothingIsCreated)
{
    Shell shell;
    writeFile(shell.work() + QStringLiteral("/file.txt"), "a file, not a folder");
    // The three cases are: a missing file, a missing folder, and a path that runs through a
    // regular file. All three must give the same message.
    const QString cases[] = {"missing.chm", "nodir/missing.chm", "file.txt/missing.chm"};
    for (const QString& name : cases) {
        SCOPED_TRACE(name.toStdString());
        const Outcome r = shell.run({name, "-o", "o.qch", "-log", "run.log"});
        EXPECT_EQ(r.exitCode, 1);
        // The message names the help file by its absolute path under the work folder.
        EXPECT_EQ(QString::fromUtf8(r.out),
                  QStringLiteral(" Help file \"%1/%2\" not found.\n").arg(shell.work(), name));
        // Even "run.log" is absent, so the missing help file is found before the log is opened.
        EXPECT_EQ(shell.workEntries(), QStringList{"file.txt"}) << "no output, no log";
        EXPECT_TRUE(shell.tmpEntries().isEmpty());
    }
}

// A docset is a folder that the run replaces as a whole: a help file or a log
// in it would go with it. Refused before anything is written; the folder stays.
TEST(FrontDoor, AHelpOrALogInTheOutputFolderIsRefusedAndTheFolderKept)
{
    Shell shell;
    const QString docset = shell.work() + QStringLiteral("/out.docset");
    ASSERT_TRUE(QDir().mkpath(docset + QStringLiteral("/Contents")));
    writeFile(docset + QStringLiteral("/a.chm"), "the user's help file");
    writeFile(shell.work() + QStringLiteral("/b.chm"), "another help file");
    struct Case {
        QStringList args;
        QString line;
    } cases[] = {
        {{"out.docset/a.chm", "-o", "out.docset"},
         QStringLiteral("The help file \"%1/a.chm\" lies in the output folder %1, which the run replaces").arg(docset)},
        {{"b.chm", "-o", "./out.docset/", "-log", "out.docset/Contents/run.log"},
         QStringLiteral("The log file \"%1/Contents/run.log\" lies in the output folder %1, which the run replaces")
             .arg(docset)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome r = shell.run(c.args);
        EXPECT_EQ(r.exitCode, 1) << r.describe();
        EXPECT_EQ(r.log(), u' ' + c.line + u'\n');
        EXPECT_EQ(shell.workEntries(), (QStringList{"b.chm", "out.docset"}));
        // The docset keeps the user's a.chm and its empty Contents folder. The refusal comes
        // before the folder is replaced.
        EXPECT_EQ(FolderEntries(docset), (QStringList{"a.chm", "Contents"}));
        EXPECT_TRUE(FolderEntries(docset + QStringLiteral("/Contents")).isEmpty());
        EXPECT_TRUE(shell.tmpEntries().isEmpty());
    }
}

TEST(FrontDoor, NamesThatAreNotUtf8AreRefusedBeforeAnythingIsWritten)
{
    TARVEL_NEED_SAMPLE();
    Shell shell;
    ASSERT_TRUE(QFile::copy(sampleChm(), shell.work() + QStringLiteral("/sample.chm")));
    // Each message shows the bad bytes as uppercase \x escapes, e.g. "o\xFF.qch", followed by this
    // rule.
    const QByteArray rule = "is not valid UTF-8: file names on the command line must be UTF-8";
    struct Case {
        QByteArrayList args;
        QByteArray line;
    } cases[] = {
        {{"sample.chm", "-o", "o\xff.qch"}, "File name \"o\\xFF.qch\" " + rule},
        {{"sample.chm", "-o", "o.qch", "-log", "r\xe9sum\xe9.log"}, "File name \"r\\xE9sum\\xE9.log\" " + rule},
        {{"h\xff.chm", "-o", "o.qch"}, "File name \"h\\xFF.chm\" " + rule},
        {{"sample.chm", "-o", "o.qch", "-namespace", "caf\xe9"},
         "Argument \"caf\\xE9\" is not valid UTF-8: arguments must be UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.constData());
        const Outcome r = shell.runBytes(c.args);
        EXPECT_EQ(r.exitCode, 1);
        // The refusal goes to stdout with exit 1. The work folder still holds only sample.chm, so
        // no output or log was created.
        EXPECT_EQ(r.out, " " + c.line + "\n");
        EXPECT_EQ(shell.workEntries(), QStringList{"sample.chm"}) << "no output, no log";
        EXPECT_TRUE(shell.tmpEntries().isEmpty());
    }
    // The same command line in UTF-8 converts: the refusal is about the bytes alone.
    const Outcome ok = shell.runBytes({"sample.chm", "-o", "o\xc3\xbf.qch"});
    EXPECT_EQ(ok.exitCode, 0) << ok.out.constData();
    EXPECT_TRUE(QFile::exists(shell.work() + QStringLiteral("/o\u00ff.qch")));
}
