/*
 * Runs shell scripts through GeneratorRunner::Run and records what its OnLine, OnError and OnDone
 * callbacks report. Each test creates a QCoreApplication before calling Run. The tests cover line
 * splitting, both output channels, the returned exit code, a program that cannot start, and the
 * stop predicate.
 */
#include "qthelp/GeneratorRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;

namespace {

struct Events {
    QStringList lines;
    QStringList errors;
    QList<int> done;
};

// Appends every callback's value to EV, which is captured by reference and so must outlive Run.
// Runs SCRIPT under /bin/sh -c in DIR and returns Run's exit code.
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
    QCoreApplication app(argc, nullptr);
    QTemporaryDir dir;
    GeneratorRunner runner;
    Events ev;
    // Traced against the expectation: "\r\n" gives one break and a bare "\r" another, the empty
    // line after "three" yields no line, pwd shows DIR was the working folder, and the stderr line
    // arrives through OnLine. "last" is reported without a final break.
    const int code = run(runner, ev,
                         "printf 'one\\r\\ntwo\\rthree\\n\\n'; pwd; printf 'käse\\n' >&2; printf 'last'; exit 3",
                         dir.path());
    EXPECT_EQ(code, 3);
    EXPECT_EQ(ev.lines, QStringList({"one", "two", "three", dir.path(), QStringLiteral("käse"), "last"}));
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
    // A program that cannot start returns 0 and gives exactly one error, then OnDone with 0.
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
    // The first output line sets the flag the stop predicate returns. exec makes sleep replace the
    // shell, and finishing well under 30 seconds shows the run was cut short.
    runner.OnLine = [&](const QString&) { stop = true; };
    QElapsedTimer t;
    t.start();
    runner.Run(QStringLiteral("/bin/sh"), {"-c", "echo started; exec sleep 30"}, QString(), [&] { return stop; });
    EXPECT_LT(t.elapsed(), 20000) << "the generator was not stopped";
}
