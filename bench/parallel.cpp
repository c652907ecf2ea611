// Parallel runs into one folder, as build scripts start them, and how many of
// them failed (every figure must be 0):
//
//   - one shelf: tarvel h000.chm ... h199.chm -d D -j 64 (200 tiny helps);
//   - single conversions as separate processes, 16 at a time into one folder
//     (as make -j16 starts them): tarvel hK.chm -o D/hK.qch, 200 of them;
//
// each with Tarvel's writer and with -qhelpgenerator, repeated R times. A help
// that failed is one the shelf's summary does not count as converted or whose
// .qch is missing, or a process that did not end with status 0. Leftovers are
// the entries that remain in the runs' TMPDIR and in D beside the .qch files.
//
//   parallel [--helps N] [--jobs J] [--processes P] [--repeat R]
//
// Defaults: 200 helps, -j 64, 16 processes at a time, 3 repeats. The runs'
// TMPDIR is a fresh folder of each run below TMPDIR (or /tmp).

#include "BenchSupport.h"
#include "support/ChmWriter.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// What one way of running left.
struct Outcome {
    int failed = 0;
    int leftovers = 0;
    double seconds = 0;
};

// The .qch files of the helps that are missing in folder, and what else is there.
void countOutputs(const QString& folder, const QStringList& names, Outcome* outcome)
{
    QStringList entries = FolderEntries(folder);
    for (const QString& name : names) {
        if (!entries.removeOne(name + QStringLiteral(".qch")))
            ++outcome->failed;
    }
    outcome->leftovers += int(entries.size());
}

Outcome runShelf(const QString& helps, const QStringList& names, int jobs, const QStringList& writer)
{
    QTemporaryDir work;
    TarvelRunner runner(qhelpgeneratorPath());
    const QString out = work.filePath(QStringLiteral("D"));
    QStringList args;
    for (const QString& name : names)
        args << helps + u'/' + name + QStringLiteral(".chm");
    args << QStringLiteral("-d") << out << QStringLiteral("-j") << QString::number(jobs);
    const TarvelRunner::Result r = runner.run(args + writer);
    Outcome outcome;
    outcome.seconds = r.seconds;
    // "N of M help files converted"
    const QRegularExpressionMatch summary =
        QRegularExpression(QStringLiteral("\n(\\d+) of (\\d+) help files converted\n")).match(r.log());
    const int unconverted =
        summary.hasMatch() ? summary.captured(2).toInt() - summary.captured(1).toInt() : int(names.size());
    countOutputs(out, names, &outcome);
    outcome.failed = std::max(outcome.failed, unconverted);
    if (r.exitCode != 0 && outcome.failed == 0)
        outcome.failed = 1;
    outcome.leftovers += int(runner.tmpLeftovers().size());
    if (outcome.failed > 0)
        for (const QString& line : r.log().split(u'\n'))
            if (line.contains(QStringLiteral("failed:")) || line.startsWith(QStringLiteral("Cannot")))
                std::fprintf(stderr, "  %s\n", line.toUtf8().constData());
    return outcome;
}

Outcome runProcesses(const QString& helps, const QStringList& names, int processes, const QStringList& writer)
{
    QTemporaryDir work;
    TarvelRunner runner(qhelpgeneratorPath());
    const QString out = work.filePath(QStringLiteral("D"));
    QDir().mkpath(out);
    std::atomic<qsizetype> next{0};
    std::atomic<int> failedRuns{0};
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    for (int p = 0; p < processes; ++p) {
        threads.emplace_back([&] {
            for (qsizetype i = next++; i < names.size(); i = next++) {
                const TarvelRunner::Result r =
                    runner.run(QStringList{helps + u'/' + names[i] + QStringLiteral(".chm"), QStringLiteral("-o"),
                                           out + u'/' + names[i] + QStringLiteral(".qch")}
                               + writer);
                if (r.exitCode != 0) {
                    ++failedRuns;
                    std::fprintf(stderr, "  %s: %s\n", names[i].toUtf8().constData(),
                                 r.log().trimmed().split(u'\n').last().toUtf8().constData());
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    Outcome outcome;
    outcome.seconds = double(clock.elapsed()) / 1000;
    countOutputs(out, names, &outcome);
    outcome.failed = std::max(outcome.failed, failedRuns.load());
    outcome.leftovers += int(runner.tmpLeftovers().size());
    return outcome;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const int repeat = bench::TakeRepeat(args, 3);
    const int helpCount = bench::TakeCount(args, QStringLiteral("--helps"), 200);
    const int jobs = bench::TakeCount(args, QStringLiteral("--jobs"), 64);
    const int processes = bench::TakeCount(args, QStringLiteral("--processes"), 16);
    if (!args.isEmpty() || !haveGenerator()) {
        std::fprintf(stderr, "usage: parallel [--helps N] [--jobs J] [--processes P] [--repeat R] (needs "
                             "qhelpgenerator)\n");
        return 2;
    }

    // Tiny helps: a page with a title, a second page, a contents file.
    QTemporaryDir helps;
    QStringList names;
    for (int i = 0; i < helpCount; ++i) {
        const QString name = QStringLiteral("h%1").arg(i, 3, 10, QLatin1Char('0'));
        names << name;
        const QByteArray n = QByteArray::number(i);
        writeFile(helps.filePath(name + QStringLiteral(".chm")),
                  WriteChm({{"#SYSTEM", "s"},
                            {"index.htm", "<html><head><title>Help " + n + "</title></head><body><p>Help " + n
                                              + " <a href=\"b.htm\">b</a></p></body></html>"},
                            {"b.htm", "<p>b of " + n + "</p>"}}));
    }

    std::printf("%d tiny helps into one folder, %d processors, %d repeats\n\n", helpCount,
                int(std::thread::hardware_concurrency()), repeat);
    std::printf("%-44s %-16s %8s %10s %8s\n", "how", "writer", "failed", "leftovers", "wall s");
    int total = 0;
    for (const QStringList& writer : kWriterArguments) {
        const char* writerName = writer.isEmpty() ? "Tarvel's writer" : "-qhelpgenerator";
        for (int r = 0; r < repeat; ++r) {
            const Outcome shelf = runShelf(helps.path(), names, jobs, writer);
            std::printf("%-44s %-16s %8d %10d %8.1f\n",
                        QStringLiteral("one shelf, -d D -j %1").arg(jobs).toUtf8().constData(), writerName,
                        shelf.failed, shelf.leftovers, shelf.seconds);
            const Outcome single = runProcesses(helps.path(), names, processes, writer);
            std::printf("%-44s %-16s %8d %10d %8.1f\n",
                        QStringLiteral("%1 processes at a time, -o D/hK.qch").arg(processes).toUtf8().constData(),
                        writerName, single.failed, single.leftovers, single.seconds);
            std::fflush(stdout);
            total += shelf.failed + shelf.leftovers + single.failed + single.leftovers;
        }
    }
    std::printf("\nfailed helps and leftovers in all: %d\n", total);
    return total == 0 ? 0 : 1;
}
