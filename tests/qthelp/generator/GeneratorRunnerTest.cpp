/*
 * Drives GeneratorRunner through small /bin/sh scripts and records, in order, what its line, error
 * and done callbacks deliver. Run blocks until the program ends and returns its exit code, and
 * OnDone gets that same code once. Output is cut into lines at CR or LF, and both output channels
 * arrive through OnLine. A stop function can end a run early. The child gets its own runtime
 * folder under a chosen parent, plus a preloaded line-buffering library.
 */
#include "qthelp/generator/GeneratorRunner.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace tarvel;

namespace {

// Keeps each callback's values in arrival order so a test can compare whole sequences.
struct Events {
    QStringList lines;
    QStringList errors;
    QList<int> done;
};

// Points all three callbacks at ev and runs the script with sh -c in dir, returning Run's result;
// stop defaults to an empty function.
int run(GeneratorRunner& runner, Events& ev, const QString& script, const QString& dir = QString(),
        const std::function<bool()>& stop = {})
{
    runner.OnLine = [&](const QString& l) { ev.lines << l; };
    runner.OnError = [&](const QString& e) { ev.errors << e; };
    runner.OnDone = [&](int code) { ev.done << code; };
    return runner.Run(QStringLiteral("/bin/sh"), {"-c", script}, dir, stop);
}

} // namespace

TEST(GeneratorRunner, LinesEndAtCrOrLfAndBothChannelsArrive)
{
    int argc = 0;
    // QCoreApplication keeps a reference to argc, so argc must outlive app, as a local declared
    // first does.
    QCoreApplication app(argc, nullptr);
    QTemporaryDir dir;
    GeneratorRunner runner;
    Events ev;
    // Traced: "one\r\n" yields only "one", "two\r" yields "two", and "three\n\n" yields "three"
    // with no empty line. pwd shows that dir became the working folder, the stderr text arrives
    // decoded as UTF-8, and "last" arrives without a line end.
    const int code =
        run(runner, ev, "printf 'one\\r\\ntwo\\rthree\\n\\n'; pwd; printf 'käse\\n' >&2; printf 'last'; exit 3",
            dir.path());
    EXPECT_EQ(code, 3);
    EXPECT_EQ(ev.lines, QStringList({"one", "two", "three", dir.path(), QStringLiteral("käse"), "last"}));
    // Text on standard error is a line like any other; OnError stays empty while the program runs.
    EXPECT_TRUE(ev.errors.isEmpty());
    EXPECT_EQ(ev.done, QList<int>({3}));
}

TEST(GeneratorRunner, AProgramThatCannotStartGivesAnErrorThenDone)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    GeneratorRunner runner;
    Events ev;
    runner.OnError = [&](const QString& e) { ev.errors << e; };
    runner.OnDone = [&](int code) { ev.done << code; };
    // A program that never starts gives 0 from Run, exactly one error, and then OnDone with 0.
    EXPECT_EQ(runner.Run(QStringLiteral("/nonexistent/qhelpgenerator"), {}, QString()), 0);
    EXPECT_EQ(ev.errors.size(), 1);
    EXPECT_EQ(ev.done, QList<int>({0}));
}

TEST(GeneratorRunner, AStopRequestEndsALongRun)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    GeneratorRunner runner;
    Events ev;
    bool stop = false;
    // The first line sets the flag that the stop function reports, so stopping depends on lines
    // arriving mid-run.
    runner.OnLine = [&](const QString&) { stop = true; };
    QElapsedTimer t;
    t.start();
    runner.Run(QStringLiteral("/bin/sh"), {"-c", "echo started; exec sleep 30"}, QString(), [&] { return stop; });
    EXPECT_LT(t.elapsed(), 20000) << "the generator was not stopped";
}

TEST(GeneratorRunner, LinesArriveWhileTheProgramRuns)
{
    // The program's standard output is a pipe, which the C library buffers until
    // the program ends; the program waits for an answer to its first line.
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QTemporaryDir dir;
    const QString answer = dir.filePath(QStringLiteral("answer"));
    GeneratorRunner runner;
    Events ev;
    runner.OnLine = [&](const QString& line) {
        ev.lines << line;
        if (line == u"first line")
            tarvel::test::writeFile(answer, "seen");
    };
    runner.OnDone = [&](int code) { ev.done << code; };
    // OnLine writes the answer only on seeing the first line, so this run ends only if that line
    // is passed on before the program exits.
    EXPECT_EQ(runner.Run(QStringLiteral(LINE_THEN_WAIT), {answer}, dir.path()), 0)
        << "the first line arrived only when the program ended";
    EXPECT_EQ(ev.lines, QStringList({"first line", "second line"}));
}

TEST(GeneratorRunner, TheGeneratorGetsARuntimeFolderOfItsOwnAndLineBuffering)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    const QString library = GeneratorRunner::lineBufferingLibrary();
    ASSERT_FALSE(library.isEmpty()) << "coreutils' libstdbuf.so was not found";

    // A library the user preloads stays preloaded.
    const QByteArray userPreload = qgetenv("LD_PRELOAD");
    // A preload set beforehand must come first in the child's LD_PRELOAD, joined to the runner's
    // library with a colon.
    qputenv("LD_PRELOAD", "libc.so.6");
    QTemporaryDir parent;
    GeneratorRunner runner;
    runner.setRuntimeParent(parent.path());
    Events ev;
    // Prints the runtime folder, its mode and owner, then the preload list and _STDBUF_O, one per
    // line.
    const int code = run(runner, ev,
                         "printf '%s\\n' \"$XDG_RUNTIME_DIR\"; stat -c '%a %u' \"$XDG_RUNTIME_DIR\"; "
                         "printf '%s\\n' \"$LD_PRELOAD\" \"$_STDBUF_O\"");
    // Puts back the caller's LD_PRELOAD before any assertion can return early.
    if (userPreload.isNull())
        qunsetenv("LD_PRELOAD");
    else
        qputenv("LD_PRELOAD", userPreload);

    EXPECT_EQ(code, 0);
    ASSERT_EQ(ev.lines.size(), 4) << ev.lines.join(u'|').toStdString();
    EXPECT_EQ(QFileInfo(ev.lines[0]).absolutePath(), QDir(parent.path()).absolutePath());
    EXPECT_EQ(ev.lines[1], QStringLiteral("700 %1").arg(getuid())) << "a runtime folder is the user's alone";
    EXPECT_EQ(ev.lines[2], QStringLiteral("libc.so.6:") + library);
    // "L" in _STDBUF_O asks the preloaded library for line-buffered standard output.
    EXPECT_EQ(ev.lines[3], u"L");
    EXPECT_FALSE(QFileInfo::exists(ev.lines[0])) << "the runtime folder is removed when the generator ends";

    // Where no runtime folder can be made the generator still runs.
    GeneratorRunner elsewhere;
    // The parent's own parent does not exist, so no runtime folder can be created there.
    elsewhere.setRuntimeParent(parent.filePath(QStringLiteral("missing/folder")));
    Events ev2;
    EXPECT_EQ(run(elsewhere, ev2, "echo ran"), 0);
    EXPECT_EQ(ev2.lines, QStringList({"ran"}));
}
