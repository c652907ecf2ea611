// Benchmark: extracts every file of a help file with TCHMReader, in list order or
// shuffled, and writes it below a folder, as a conversion does; prints files,
// bytes, seconds and peak memory. With --compare it also times "7z x" on the same
// file, alternating with the extraction for --repeat rounds, and prints the
// medians and their ratio.
//
//   chm_extract FILE OUTDIR [--random SEED] [--compare] [--repeat N]
//
// The large input comes from bench/make_large_chm.sh.

#include "BenchSupport.h"
#include "chm/CHMReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace tarvel;

namespace {

// Result of one extraction round; seconds stays at -1 when the file cannot be opened, and main
// stops at the first round that returns a negative time.
struct Result {
    int files = 0;
    int failed = 0;
    qint64 bytes = 0;
    double seconds = -1;
};

// Extracts every file; the output folder is removed afterwards, outside the timing.
Result extract(const QString& chm, const QString& outDir, bool shuffled, quint32 seed)
{
    Result r;
    // Deleting the previous round's output before the sync lets those deletions reach the disk
    // before the timer starts.
    QDir(outDir).removeRecursively();
    ::sync(); // start from a quiet disk, as 7z does below
    QElapsedTimer timer;
    timer.start();
    TCHMReader reader;
    if (!reader.OpenFile(chm)) {
        std::fprintf(stderr, "chm_extract: %s\n", qPrintable(reader.ErrorMessage()));
        return r;
    }
    // One index per listed entry, so the shuffle permutes positions in the reader's file list
    // rather than the names themselves.
    std::vector<int> order(static_cast<size_t>(reader.Files().Count()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // The generator is seeded afresh on each call, so every round with the same seed extracts in
    // the same order.
    if (shuffled) {
        QRandomGenerator g(seed);
        std::shuffle(order.begin(), order.end(), g);
    }
    QDir().mkpath(outDir);
    // Caches folders already created so mkpath runs once per folder; for example, internal
    // "html\a.htm" becomes "OUTDIR/html/a.htm", whose folder is "OUTDIR/html".
    QSet<QString> folders; // made already
    for (int i : order) {
        const QString internal = reader.Files()[i];
        try {
            const QByteArray data = reader.GetFile(internal);
            const QString path = outDir + u'/' + QString(internal).replace(u'\\', u'/');
            const QString folder = path.left(path.lastIndexOf(u'/'));
            if (!folders.contains(folder)) {
                QDir().mkpath(folder);
                folders.insert(folder);
            }
            QFile f(path);
            // A failed open or short write counts the file as failed, yet its size still adds to
            // bytes, which therefore totals what was read.
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
                ++r.failed;
            r.bytes += data.size();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "chm_extract: %s\n", e.what());
            ++r.failed;
        }
    }
    reader.CloseFile();
    // The time covers opening, reading, writing and closing, but not the removal that follows.
    r.seconds = timer.elapsed() / 1000.0;
    // Counts every listed entry, including the failed ones.
    r.files = static_cast<int>(order.size());
    QDir(outDir).removeRecursively();
    return r;
}

// Returns -1 when 7z cannot start or exits with a non-zero status; otherwise the seconds from
// start to exit.
double sevenZipSeconds(const QString& chm, const QString& outDir)
{
    QDir(outDir).removeRecursively();
    ::sync();
    QElapsedTimer t;
    t.start();
    QProcess p;
    // Standard error goes straight to the console, while standard output stays captured.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + outDir, chm});
    if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitCode() != 0)
        return -1;
    const double s = t.elapsed() / 1000.0;
    // The captured listing is read only after the time is taken, and then discarded.
    p.readAllStandardOutput();
    QDir(outDir).removeRecursively();
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool compare = args.removeAll(QStringLiteral("--compare")) > 0;
    bool shuffled = false;
    quint32 seed = 0;
    // A trailing --random with no value stays in args, which then hold more than two items and
    // lead to the usage message.
    const qsizetype r = args.indexOf(QStringLiteral("--random"));
    if (r >= 0 && r + 1 < args.size()) {
        shuffled = true;
        seed = args[r + 1].toUInt();
        args.remove(r, 2);
    }
    const int repeat = bench::TakeRepeat(args, 1);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: chm_extract FILE OUTDIR [--random SEED] [--compare] [--repeat N]\n");
        return 64;
    }
    const QString chm = args[0];
    const QString outDir = args[1];

    QTextStream out(stdout);
    out << "order     " << (shuffled ? QStringLiteral("shuffled (seed %1)").arg(seed) : QStringLiteral("list")) << '\n';
    std::vector<double> ours;
    std::vector<double> theirs;
    Result last;
    for (int i = 0; i < repeat; ++i) {
        last = extract(chm, outDir, shuffled, seed);
        if (last.seconds < 0)
            return 1;
        ours.push_back(last.seconds);
        out << "run " << i + 1 << "     " << QString::number(last.seconds, 'f', 2) << " s";
        if (compare) {
            // 7z writes to a separate folder, OUTDIR plus ".7z"; for example "out" becomes
            // "out.7z".
            const double s = sevenZipSeconds(chm, outDir + QStringLiteral(".7z"));
            // Failed 7z runs (-1) are left out, so its median covers only the rounds that
            // succeeded.
            if (s > 0) {
                theirs.push_back(s);
                out << ", 7z x " << QString::number(s, 'f', 2) << " s";
            }
        }
        out << '\n';
        out.flush();
    }
    // Files, failures and bytes come from the last round only; seconds is the median over all
    // rounds.
    out << "files     " << last.files << (last.failed ? QStringLiteral(" (%1 failed)").arg(last.failed) : QString())
        << "\nbytes     " << last.bytes << "\nseconds   " << QString::number(bench::Median(ours), 'f', 2)
        << (repeat > 1 ? " (median)" : "") << "\npeak RSS  " << QString::number(bench::PeakRssKiB() / 1024.0, 'f', 1)
        << " MiB\n";
    if (compare) {
        if (theirs.empty()) {
            out << "7z x      not available or failed\n";
        } else {
            // A ratio above 1 means TCHMReader took longer than 7z.
            out << "7z x      " << QString::number(bench::Median(theirs), 'f', 2) << " s"
                << (repeat > 1 ? " (median)" : "") << "\nratio     "
                << QString::number(bench::Median(ours) / bench::Median(theirs), 'f', 2) << '\n';
        }
    }
    // Exits with 2 when any file failed in the last round, or with 1, earlier, when the file could
    // not be opened.
    return last.failed ? 2 : 0;
}
