// Measures a shelf of many help files converted by one command
// (tarvel A.chm B.chm ... -d OUTDIR) with 1, 2 and 4 conversions at a time, each
// with Tarvel's writer on every processor, and prints the wall time, the CPU
// time, the peak memory and the speed-up over one at a time: the figures the
// default of -j is chosen by.
//
//   shelf [--helps N] [--pages P] [--repeat R] [--qhelpgenerator]
//
// The helps (N of P pages each, default 24 of 150: a vendor's reference set) are
// built with chmcmd, so that their pages are LZX-compressed as real ones are,
// and cached by the test kit. Runs are interleaved; each figure is the median of
// R (default 3).

#include "BenchSupport.h"
#include "qthelp/run/FilePipeline.h"
#include "support/Chmcmd.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <vector>

#include <unistd.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// One help of the shelf: pages with a shared style sheet, headings, tables and
// links to each other and into the next help by address.
ChmcmdProject shelfHelp(int number, int pages)
{
    ChmcmdProject p;
    p.title = QStringLiteral("Shelf Help %1").arg(number);
    p.defaultTopic = QStringLiteral("p0.htm");
    p.contentsFile = QStringLiteral("toc.hhc");
    p.indexFile = QStringLiteral("index.hhk");
    QByteArray toc = "<UL>\n";
    QByteArray index = "<UL>\n";
    const QByteArray css = "body { font-family: Verdana, sans-serif; font-size: 10pt }\n"
                           "h1 { font-size: 150%; color: #003366; margin-bottom: 4px }\n"
                           "table.params td { border: 1px solid #999; padding: 2px 6px }\n"
                           "p.note { background: #ffffe0; margin-left: 2em }\n"
                           "a:link { color: #0033aa }\n";
    p.files << qMakePair(QStringLiteral("style.css"), css);
    const QByteArray next = "help" + QByteArray::number(number + 1) + ".chm";
    for (int i = 0; i < pages; ++i) {
        const QByteArray n = QByteArray::number(i);
        QByteArray body = "<h1>Topic " + n + "</h1>\n";
        for (int k = 0; k < 12; ++k)
            body += "<p>Paragraph " + QByteArray::number(k) + " of topic " + n
                    + ": the function takes its parameters as the table below says, and returns the value "
                      "the caller asked for.</p>\n";
        body += "<table class=params><tr><td>first</td><td>the first value</td></tr>"
                "<tr><td>second</td><td>the second value</td></tr></table>\n"
                "<p class=note>See <a href=\"p"
                + QByteArray::number((i + 1) % pages) + ".htm\">the next topic</a> and <a href=\"ms-its:" + next
                + "::/p" + n + ".htm\">the same topic in the next help</a>.</p>\n";
        p.files << qMakePair(QStringLiteral("p%1.htm").arg(i),
                             "<html><head><title>Topic " + n
                                 + "</title><link rel=stylesheet href=\"style.css\"></head><body>\n" + body
                                 + "</body></html>\n");
        toc += "<LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Topic " + n
               + "\"><param name=\"Local\" value=\"p" + n + ".htm\"></OBJECT>\n";
        index += "<LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"keyword " + n
                 + "\"><param name=\"Local\" value=\"p" + n + ".htm\"></OBJECT>\n";
    }
    p.files << qMakePair(QStringLiteral("toc.hhc"), toc + "</UL>\n")
            << qMakePair(QStringLiteral("index.hhk"), index + "</UL>\n");
    return p;
}

struct Series {
    std::vector<double> wall, cpu, peak;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const int repeat = bench::TakeRepeat(args, 3);
    const int helps = bench::TakeCount(args, QStringLiteral("--helps"), 24);
    const int pages = bench::TakeCount(args, QStringLiteral("--pages"), 150);
    const bool generator = args.removeAll(QStringLiteral("--qhelpgenerator")) > 0;
    if (!args.isEmpty() || !chmcmdAvailable()) {
        std::fprintf(stderr, "usage: shelf [--helps N] [--pages P] [--repeat R] [--qhelpgenerator] (needs chmcmd)\n");
        return 2;
    }

    QTemporaryDir work;
    QStringList files;
    for (int i = 0; i < helps; ++i) {
        const QString built = BuildChm(shelfHelp(i, pages));
        if (built.isEmpty())
            return 1;
        const QString name = work.filePath(QStringLiteral("help%1.chm").arg(i));
        QFile::copy(built, name);
        files << name;
    }
    qint64 bytes = 0;
    for (const QString& f : files)
        bytes += QFileInfo(f).size();

    TarvelRunner runner(qhelpgeneratorPath());
    runner.setWorkingDir(work.path());
    const std::vector<int> jobs = {1, 2, 4};
    std::map<int, Series> series;
    for (int r = 0; r < repeat; ++r) {
        for (const int j : jobs) {
            const QString out = work.filePath(QStringLiteral("out-%1").arg(j));
            QDir(out).removeRecursively();
            QStringList command = files;
            command << QStringLiteral("-d") << out << QStringLiteral("-j") << QString::number(j);
            if (generator)
                command << QStringLiteral("-qhelpgenerator");
            ::sync();
            const TarvelRunner::Result result = runner.run(command);
            if (result.exitCode != 0) {
                std::fprintf(stderr, "-j %d failed: %s\n", j, result.describe().c_str());
                return 1;
            }
            series[j].wall.push_back(result.seconds);
            series[j].cpu.push_back(result.cpuSeconds);
            series[j].peak.push_back(double(result.peakKiB));
        }
    }
    using bench::Median;
    std::printf("%d helps of %d pages (%.1f MiB of .chm), %s, %d processors, median of %d\n\n", helps, pages,
                double(bytes) / (1024 * 1024), generator ? "qhelpgenerator" : "Tarvel's writer", UsableProcessors(),
                repeat);
    std::printf("%-6s %10s %10s %12s %10s\n", "-j", "wall s", "CPU s", "peak MiB", "speed-up");
    const double one = Median(series[1].wall);
    for (const int j : jobs)
        std::printf("%-6d %10.2f %10.2f %12.0f %10.2f\n", j, Median(series[j].wall), Median(series[j].cpu),
                    Median(series[j].peak) / 1024, one / Median(series[j].wall));
    return 0;
}
