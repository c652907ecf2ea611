// Measures a whole batch conversion without page rewriting against the help
// generator alone on the same project, to show what the conversion adds; and
// where a conversion's time goes, phase by phase: with the generator started
// before the extraction (as the program does) and after it, with the temporary
// folder in RAM and on disk. Started early, the generator reads the files while
// they are extracted; "generator" is then what it needs after the last one.
//
//   convert HELP.chm [--repeat N]
//
// HELP.chm: for example the output of bench/make_large_chm.sh. Prints the median
// seconds of each and their ratio, then a table of the median seconds of each
// phase (a run in this process, so that its peak memory is the conversion's own,
// without the generator's).

#include "BenchSupport.h"
#include "app/GeneratorDiscovery.h"
#include "app/SettingsStore.h"
#include "qthelp/run/ConversionRun.h"
#include "support/RecordingHost.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// A host that keeps only the run's error lines and shows them on standard error.
class QuietHost : public RecordingHost {
public:
    QuietHost()
    {
        quiet = true;
        echoErrors = true;
    }
};

// The moments a run passes its phases, told by its log lines and calls.
class PhaseHost : public QuietHost {
public:
    enum Mark { Start, Opened, Listed, Extracted, Saved, Generated, Ended, Marks };
    QElapsedTimer clock;
    double at[Marks] = {};

    void ReportError(const QString& line, bool isError) override
    {
        QuietHost::ReportError(line, isError);
        if (at[Opened] == 0 && line.endsWith(QLatin1String(" opened")))
            stamp(Opened);
        else if (line.startsWith(QLatin1String("Start ")))
            stamp(Saved);
    }
    bool mayGoOn(RunStage stage) override
    {
        if (stage == RunStage::Generating)
            stamp(Generated); // the last call comes when the generator ended
        return QuietHost::mayGoOn(stage);
    }
    void progress(RunStage stage, qint64 filesDone, qint64 filesTotal, qint64 bytesDone, qint64 bytesTotal) override
    {
        QuietHost::progress(stage, filesDone, filesTotal, bytesDone, bytesTotal);
        if (stage != RunStage::Extracting)
            return;
        if (filesDone == 0)
            stamp(Listed);
        if (filesDone == filesTotal)
            stamp(Extracted);
    }
    void stamp(Mark m) { at[m] = clock.nsecsElapsed() / 1e9; }
};

const char* const kPhaseNames[] = {"open",      "contents+index", "extraction", "to \"Start\"",
                                   "generator", "clean-up",       "whole"};
constexpr int kPhases = 7;

// Seconds of one run of the program by the runner, which ends the benchmark
// when the program fails.
double timeProcess(const TarvelRunner& runner, const QString& program, const QStringList& args)
{
    // Earlier runs' files must not be written back to disk during this one.
    ::sync();
    QElapsedTimer t;
    t.start();
    const TarvelRunner::Result r = runner.runProgram(program, args);
    const double seconds = t.elapsed() / 1000.0;
    if (r.exitCode != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), r.describe().c_str());
        std::exit(1);
    }
    return seconds;
}

// Runs the conversion in this process `repeat` times with TMPDIR as given (empty:
// unset, the run chooses) and prints the median of each phase.
void phaseTable(const ConversionSettings& settings, const char* label, const QByteArray& tmpdir, bool early, int repeat)
{
    const QByteArray old = qgetenv("TMPDIR");
    if (tmpdir.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpdir);
    std::vector<double> phases[kPhases];
    QString where;
    for (int i = 0; i < repeat; ++i) {
        ConversionSettings s = settings;
        s.cbKeepTemp = false;
        PhaseHost host;
        ::sync();
        host.clock.start();
        ConversionRun run(s, host);
        run.StartGeneratorEarly = early;
        run.btnPublishClick();
        host.stamp(PhaseHost::Ended);
        if (run.resultCode() != 0) {
            std::fprintf(stderr, "conversion failed\n");
            std::exit(1);
        }
        where = QFileInfo(QFileInfo(run.tempFolder()).path()).path();
        const double* at = host.at;
        for (int p = 0; p < kPhases - 1; ++p)
            phases[p].push_back(at[p + 1] - at[p]);
        phases[kPhases - 1].push_back(at[PhaseHost::Ended]);
    }
    if (old.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", old);
    std::printf("\n%s: temporary folder below %s (median of %d, seconds)\n", label, qPrintable(where), repeat);
    double ours = 0;
    for (int p = 0; p < kPhases; ++p) {
        const double m = bench::Median(phases[p]);
        if (p != 4 && p != kPhases - 1)
            ours += m;
        std::printf("  %-15s %7.2f\n", kPhaseNames[p], m);
    }
    std::printf("  %-15s %7.2f\n", "all but gen.", ours);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const int repeat = bench::TakeRepeat(args, 3);
    if (args.size() != 1 || !QFileInfo(args[0]).isFile()) {
        std::fprintf(stderr, "usage: convert HELP.chm [--repeat N]   (bench/make_large_chm.sh builds one)\n");
        return 64;
    }
    const QString chm = QFileInfo(args[0]).absoluteFilePath();
    const QString generator = FindQtHelpGenerator(DefaultGeneratorPlaces(ReadStoredSettings().qhelpgenerator));
    QTemporaryDir out;

    // One run that keeps its temporary folder gives the project for the generator alone.
    ConversionSettings s;
    s.edCHM = chm;
    s.EdQCH = out.filePath(QStringLiteral("kept.qch"));
    s.EdQtHelpGenerator = generator;
    s.edNamespace = QStringLiteral("org.tarvel.bench");
    s.edVirtualFolder = QStringLiteral("doc");
    s.cbCreateInlineCSS = false;
    s.cbKeepTemp = true;
    QuietHost host;
    ConversionRun keep(s, host);
    keep.btnPublishClick();
    if (keep.resultCode() != 0)
        return 1;
    const QString folder = keep.tempFolder();
    const QString project = QDir(folder).filePath(QStringLiteral("kept.qhp"));

    // Both as a user runs them: the settings name the generator, and TMPDIR is
    // this process's (unset: tarvel chooses its temporary folder).
    TarvelRunner runner(generator);
    runner.setTmpDir(QString());
    runner.setTimeout(-1);
    std::vector<double> whole, alone;
    for (int i = 0; i < repeat; ++i) {
        runner.setWorkingDir(out.path());
        whole.push_back(timeProcess(runner, tarvelExe(),
                                    {chm, QStringLiteral("-o"), out.filePath(QStringLiteral("whole.qch")),
                                     QStringLiteral("-norewrite"), QStringLiteral("-namespace"),
                                     QStringLiteral("org.tarvel.bench")}));
        runner.setWorkingDir(folder);
        alone.push_back(
            timeProcess(runner, generator, {project, QStringLiteral("-o"), out.filePath(QStringLiteral("alone.qch"))}));
    }
    QDir(QFileInfo(folder).absolutePath()).removeRecursively();

    const double w = bench::Median(whole), a = bench::Median(alone);
    std::printf("help file: %s\n", qPrintable(chm));
    std::printf("whole batch conversion (-norewrite): %.2f s (median of %d)\n", w, repeat);
    std::printf("qhelpgenerator alone on its project:  %.2f s (median of %d)\n", a, repeat);
    std::printf("ratio: %.3f\n", w / a);

    s.EdQCH = out.filePath(QStringLiteral("phases.qch"));
    phaseTable(s, "generator started early, TMPDIR unset", QByteArray(), true, repeat);
    phaseTable(s, "generator after the extraction, TMPDIR unset", QByteArray(), false, repeat);
    phaseTable(s, "generator started early, TMPDIR=/var/tmp (disk)", QByteArrayLiteral("/var/tmp"), true, repeat);
    std::printf("\npeak RSS of the conversions in this process (no generator): %lld MiB\n",
                static_cast<long long>(bench::PeakRssKiB() / 1024));
    return 0;
}
