// Measures whole batch conversions with Tarvel's writer, in both modes, against
// Qt's qhelpgenerator alone on the same extracted project; the conversion on one
// processor (taskset -c 0) against all of them; and where an in-process run's
// time goes, phase by phase.
//
//   convert HELP.chm [--repeat N] [--against OTHER_TARVEL]
//
// With --against, only whole conversions in both modes, by OTHER_TARVEL (a build
// before a change) and by this build, interleaved: the change's cost.
//
// HELP.chm: for example the output of bench/make_large_chm.sh --reference. Runs
// are interleaved and each figure is the median of N (default 3); peak memory is
// the largest resident size of the process (with its threads).

#include "BenchSupport.h"
#include "app/GeneratorDiscovery.h"
#include "app/SettingsStore.h"
#include "qthelp/run/ConversionRun.h"
#include "qthelp/run/FilePipeline.h"
#include "support/RecordingHost.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include <unistd.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

struct Measured {
    double wall = 0;    // seconds
    double cpu = 0;     // user and system seconds of the process and its threads
    qint64 peakKiB = 0; // largest resident size
};

// Runs the command in the folder through the runner and waits for it; exits on failure.
Measured measure(TarvelRunner& runner, const QStringList& command, const QString& workingDir)
{
    runner.setWorkingDir(workingDir);
    // Earlier runs' files must not be written back to disk during this one.
    ::sync();
    const TarvelRunner::Result r = runner.runProgram(command.first(), command.mid(1));
    if (r.exitCode != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(command.join(u' ')), r.describe().c_str());
        std::exit(1);
    }
    return {r.seconds, r.cpuSeconds, r.peakKiB};
}

struct Series {
    std::vector<double> wall, cpu, peak;
    void add(const Measured& m)
    {
        wall.push_back(m.wall);
        cpu.push_back(m.cpu);
        peak.push_back(double(m.peakKiB));
    }
};

// A host that keeps only the run's error lines and shows them on standard error.
class QuietHost : public RecordingHost {
public:
    QuietHost()
    {
        quiet = true;
        echoErrors = true;
    }
};

// The moments an in-process run passes its phases, told by its log and calls.
class PhaseHost : public QuietHost {
public:
    enum Mark { Start, Opened, Planned, FilesDone, Ended, Marks };
    QElapsedTimer clock;
    double at[Marks] = {};

    void ReportError(const QString& line, bool isError) override
    {
        QuietHost::ReportError(line, isError);
        if (at[Opened] == 0 && line.endsWith(QLatin1String(" opened")))
            stamp(Opened);
    }
    void progress(RunStage stage, qint64 filesDone, qint64 filesTotal, qint64 bytesDone, qint64 bytesTotal) override
    {
        QuietHost::progress(stage, filesDone, filesTotal, bytesDone, bytesTotal);
        if (filesDone == 0)
            stamp(Planned);
        if (filesDone == filesTotal)
            stamp(FilesDone);
    }
    void stamp(Mark m) { at[m] = clock.nsecsElapsed() / 1e9; }
};

ConversionSettings settingsFor(const QString& chm, const QString& qch, bool rewrite)
{
    ConversionSettings s;
    s.edCHM = chm;
    s.EdQCH = qch;
    s.EdQtHelpGenerator = FindQtHelpGenerator(DefaultGeneratorPlaces(ReadStoredSettings().qhelpgenerator));
    s.edNamespace = QStringLiteral("org.tarvel.bench");
    s.edVirtualFolder = QStringLiteral("doc");
    s.cbCreateInlineCSS = rewrite;
    return s;
}

// Whole conversions by another build of the program (a version before a change)
// and by this one, in both modes, interleaved run by run.
int compareWith(const QString& other, const QString& tarvel, const QString& chm, const QString& out, int repeat)
{
    const QString generator = settingsFor(chm, QString(), true).EdQtHelpGenerator;
    TarvelRunner runner(generator);
    runner.setTmpDir(QString());
    runner.setTimeout(-1);
    const QString programs[2] = {other, tarvel};
    const char* const modeNames[] = {"default", "-norewrite"};
    Series whole[2][2]; // program, mode
    for (int i = 0; i < repeat; ++i)
        for (int mode = 0; mode < 2; ++mode)
            for (int program = 0; program < 2; ++program) {
                QStringList c{programs[program],
                              chm,
                              QStringLiteral("-o"),
                              QDir(out).filePath(QStringLiteral("x.qch")),
                              QStringLiteral("-namespace"),
                              QStringLiteral("org.tarvel.bench")};
                if (mode == 1)
                    c << QStringLiteral("-norewrite");
                whole[program][mode].add(measure(runner, c, out));
            }
    using bench::Median;
    std::printf("help file: %s (median of %d, interleaved)\n", qPrintable(chm), repeat);
    std::printf("before: %s\nafter:  %s\n\n", qPrintable(other), qPrintable(tarvel));
    std::printf("%-12s %12s %12s %12s %12s %10s\n", "mode", "before wall", "after wall", "before CPU", "after CPU",
                "after/before");
    for (int mode = 0; mode < 2; ++mode)
        std::printf("%-12s %10.2f s %10.2f s %10.2f s %10.2f s %10.3f\n", modeNames[mode], Median(whole[0][mode].wall),
                    Median(whole[1][mode].wall), Median(whole[0][mode].cpu), Median(whole[1][mode].cpu),
                    Median(whole[1][mode].wall) / Median(whole[0][mode].wall));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const int repeat = bench::TakeRepeat(args, 3);
    QString against;
    if (const qsizetype at = args.indexOf(QStringLiteral("--against")); at >= 0 && at + 1 < args.size()) {
        against = QFileInfo(args[at + 1]).absoluteFilePath();
        args.remove(at, 2);
    }
    if (args.size() != 1 || !QFileInfo(args[0]).isFile()
        || (!against.isEmpty() && !QFileInfo(against).isExecutable())) {
        std::fprintf(stderr, "usage: convert HELP.chm [--repeat N] [--against OTHER_TARVEL]   "
                             "(bench/make_large_chm.sh --reference builds one)\n");
        return 64;
    }
    const QString chm = QFileInfo(args[0]).absoluteFilePath();
    const QString tarvel = tarvelExe();
    QTemporaryDir out;
    if (!against.isEmpty())
        return compareWith(against, tarvel, chm, out.path(), repeat);
    const QString generator = settingsFor(chm, QString(), true).EdQtHelpGenerator;

    // A run of each mode that keeps its files gives the project for the generator alone.
    const char* const modeNames[] = {"default", "-norewrite"};
    QString folders[2], projects[2];
    for (int mode = 0; mode < 2; ++mode) {
        ConversionSettings s = settingsFor(chm, out.filePath(QStringLiteral("kept.qch")), mode == 0);
        s.cbKeepTemp = true;
        QuietHost host;
        ConversionRun keep(s, host);
        keep.run();
        if (keep.resultCode() != 0)
            return 1;
        folders[mode] = keep.tempFolder();
        projects[mode] = QDir(folders[mode]).filePath(QStringLiteral("kept.qhp"));
    }

    const auto tarvelCommand = [&](int mode, const QString& qch) {
        QStringList c{tarvel,
                      chm,
                      QStringLiteral("-o"),
                      out.filePath(qch),
                      QStringLiteral("-namespace"),
                      QStringLiteral("org.tarvel.bench")};
        if (mode == 1)
            c << QStringLiteral("-norewrite");
        return c;
    };
    // Every program as a user runs it: the settings name the generator, and TMPDIR
    // is this process's (unset: tarvel chooses its temporary folder).
    TarvelRunner runner(generator);
    runner.setTmpDir(QString());
    runner.setTimeout(-1);
    Series whole[2], alone[2], oneCore, allCores;
    for (int i = 0; i < repeat; ++i) {
        for (int mode = 0; mode < 2; ++mode) {
            whole[mode].add(measure(runner, tarvelCommand(mode, QStringLiteral("whole.qch")), out.path()));
            alone[mode].add(measure(
                runner, {generator, projects[mode], QStringLiteral("-o"), out.filePath(QStringLiteral("alone.qch"))},
                folders[mode]));
        }
        oneCore.add(measure(runner,
                            QStringList{QStringLiteral("taskset"), QStringLiteral("-c"), QStringLiteral("0")}
                                + tarvelCommand(0, QStringLiteral("one.qch")),
                            out.path()));
        allCores.add(measure(runner, tarvelCommand(0, QStringLiteral("all.qch")), out.path()));
    }
    for (const QString& folder : folders)
        QDir(QFileInfo(folder).absolutePath()).removeRecursively();

    using bench::Median;
    std::printf("help file: %s (median of %d, interleaved)\n\n", qPrintable(chm), repeat);
    std::printf("%-12s %10s %10s %12s %16s %8s\n", "mode", "wall s", "CPU s", "peak MiB", "generator alone", "ratio");
    for (int mode = 0; mode < 2; ++mode)
        std::printf("%-12s %10.2f %10.2f %12.0f %14.2f s %8.3f\n", modeNames[mode], Median(whole[mode].wall),
                    Median(whole[mode].cpu), Median(whole[mode].peak) / 1024, Median(alone[mode].wall),
                    Median(whole[mode].wall) / Median(alone[mode].wall));
    std::printf("\ndefault mode on one processor (taskset -c 0) against all %d:\n", UsableProcessors());
    std::printf("  one: %.2f s wall, %.2f s CPU;  all: %.2f s wall, %.2f s CPU;  speed-up %.2f\n", Median(oneCore.wall),
                Median(oneCore.cpu), Median(allCores.wall), Median(allCores.cpu),
                Median(oneCore.wall) / Median(allCores.wall));

    // Where the time goes, in this process.
    std::printf("\nphases of an in-process run (seconds, median of %d):\n", repeat);
    std::printf("%-12s %8s %10s %8s %10s %8s\n", "mode", "open", "project", "files", "finish", "whole");
    for (int mode = 0; mode < 2; ++mode) {
        std::vector<double> phases[PhaseHost::Marks];
        for (int i = 0; i < repeat; ++i) {
            PhaseHost host;
            host.clock.start();
            ConversionRun run(settingsFor(chm, out.filePath(QStringLiteral("phases.qch")), mode == 0), host);
            run.run();
            host.stamp(PhaseHost::Ended);
            if (run.resultCode() != 0)
                return 1;
            for (int p = 1; p < PhaseHost::Marks; ++p)
                phases[p].push_back(host.at[p] - host.at[p - 1]);
            phases[0].push_back(host.at[PhaseHost::Ended]);
        }
        std::printf("%-12s %8.2f %10.2f %8.2f %10.2f %8.2f\n", modeNames[mode], Median(phases[1]), Median(phases[2]),
                    Median(phases[3]), Median(phases[4]), Median(phases[0]));
    }
    return 0;
}
