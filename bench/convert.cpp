// Measures a whole batch conversion without page rewriting against the help
// generator alone on the same project, to show what the conversion adds.
//
//   convert HELP.chm [--repeat N]
//
// HELP.chm: for example the output of bench/make_large_chm.sh. Prints the median
// seconds of each and their ratio.

#include "app/GeneratorDiscovery.h"
#include "app/SettingsStore.h"
#include "qthelp/ConversionRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace tarvel;

namespace {

// Shows only the error lines of the run.
class QuietHost : public RunHost {
public:
    void ReportError(const QString& line, bool isError) override
    {
        if (isError)
            std::fprintf(stderr, "%s\n", qPrintable(line));
    }
    bool mayGoOn(RunStage) override { return true; }
    void showFolder(const QString&) override {}
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeProcess(const QString& program, const QStringList& args, const QString& workingDir)
{
    QProcess p;
    p.setWorkingDirectory(workingDir);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    // Earlier runs' files must not be written back to disk during this one.
    ::sync();
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed (exit %d)\n", qPrintable(program), p.exitCode());
        std::exit(1);
    }
    return t.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int repeat = 3;
    if (const qsizetype i = args.indexOf(QStringLiteral("--repeat")); i >= 0 && i + 1 < args.size()) {
        repeat = std::max(1, args[i + 1].toInt());
        args.remove(i, 2);
    }
    if (args.size() != 1 || !QFileInfo(args[0]).isFile()) {
        std::fprintf(stderr, "usage: convert HELP.chm [--repeat N]   (bench/make_large_chm.sh builds one)\n");
        return 64;
    }
    const QString chm = QFileInfo(args[0]).absoluteFilePath();
    const QString generator = FindQtHelpGenerator(DefaultGeneratorPlaces(ReadStoredSettings().qhelpgenerator));
    const QString tarvel = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/tarvel");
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

    std::vector<double> whole, alone;
    for (int i = 0; i < repeat; ++i) {
        whole.push_back(timeProcess(tarvel,
                                    {chm, QStringLiteral("-o"), out.filePath(QStringLiteral("whole.qch")),
                                     QStringLiteral("-norewrite"), QStringLiteral("-namespace"),
                                     QStringLiteral("org.tarvel.bench")},
                                    out.path()));
        alone.push_back(timeProcess(generator, {project, QStringLiteral("-o"), out.filePath(QStringLiteral("alone.qch"))},
                                    folder));
    }
    QDir(QFileInfo(folder).absolutePath()).removeRecursively();

    const double w = median(whole), a = median(alone);
    std::printf("help file: %s\n", qPrintable(chm));
    std::printf("whole batch conversion (-norewrite): %.2f s (median of %d)\n", w, repeat);
    std::printf("qhelpgenerator alone on its project:  %.2f s (median of %d)\n", a, repeat);
    std::printf("ratio: %.3f\n", w / a);
    return 0;
}
