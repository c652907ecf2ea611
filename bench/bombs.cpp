// Benchmark: crafted decompression bombs against the reader and the conversion run.
// Each case runs in a process of its own and prints its outcome, its seconds and
// its peak resident memory; each must end in seconds within 200 MB.
//
//   bombs                 runs every case
//   bombs --only NAME     runs one (names: repeated-offsets, overlapping-entries,
//                         large-entry, backwards-reads, large-pages)
//   bombs --write DIR     writes small versions of the crafted files (the fuzz seeds)
//
// The temporary files go below TMPDIR (or /tmp); a run's temporary folder too.

#include "BenchSupport.h"
#include "chm/CHMReader.h"
#include "chm/container/Container.h"
#include "qthelp/run/ConversionRun.h"
#include "support/CraftedChm.h"
#include "support/FakeGenerator.h"
#include "support/RecordingHost.h"
#include "util/FreeSpace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tarvel;
using namespace tarvel::test;

namespace {

constexpr qint64 kFrame = 32768;
constexpr qint64 kMiB = 1024 * 1024;

// Peak resident memory of this process in MiB (VmHWM), or -1.
double peakRssMiB()
{
    const qint64 kib = bench::PeakRssKiB();
    return kib < 0 ? -1 : kib / 1024.0;
}

// A whole conversion with a stand-in generator; returns its error line, or "converted".
QString convert(const QString& chm, const QTemporaryDir& work)
{
    const QString generator =
        WriteFakeGenerator(work.filePath(QStringLiteral("qhelpgenerator")), ": > \"$3\"\nexit 0\n");
    ConversionSettings s;
    s.edCHM = chm;
    s.EdQCH = work.filePath(QStringLiteral("out.qch"));
    s.EdQtHelpGenerator = generator;
    s.edNamespace = QStringLiteral("org.tarvel.bench");
    s.edVirtualFolder = QStringLiteral("doc");
    s.cbCreateInlineCSS = false;
    RecordingHost log;
    log.quiet = true; // its memory is measured
    ConversionRun run(s, log);
    run.run();
    if (run.resultCode() == 0)
        return QStringLiteral("converted");
    const QStringList errors = log.errorLines();
    return QStringLiteral("refused: ") + (errors.isEmpty() ? QString() : errors.last());
}

QString writeChm(const QTemporaryDir& work, const QByteArray& bytes)
{
    const QString path = work.filePath(QStringLiteral("bomb.chm"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Copies every listed file with the reader to a scratch file; counts those that fail.
QString copyEveryFile(const QString& chm, const QTemporaryDir& work)
{
    TCHMReader reader;
    if (!reader.OpenFile(chm))
        return QStringLiteral("does not open: ") + reader.ErrorMessage();
    int copied = 0;
    QStringList failed;
    for (const auto& e : reader.Files().entries()) {
        QFile out(work.filePath(QStringLiteral("copy")));
        try {
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate) && reader.CopyFileTo(e.text, out))
                ++copied;
        } catch (const ECHMFileError& error) {
            failed << QString::fromUtf8(error.what());
        }
        out.remove();
    }
    QString result = QStringLiteral("%1 copied, %2 failed").arg(copied).arg(failed.size());
    for (const QString& why : std::as_const(failed))
        result += QStringLiteral("\n    ") + why;
    return result;
}

// The cases: each crafts its help file (in the parent process, outside the
// figures) and then, in a process of its own, returns its outcome in words.
QByteArray repeatedOffsetsFile()
{
    // 26 MB: a reset table repeating one offset 3,276,800 times, claiming 100 GiB.
    return RepeatedOffsetBomb(3276800);
}
QString repeatedOffsets(const QString& chm, const QTemporaryDir& work)
{
    return QStringLiteral("reader: %1\n  conversion: %2").arg(copyEveryFile(chm, work), convert(chm, work));
}

// Entries of 100 MiB sharing 110 KB of compressed data: a thousand, or as many as
// exceed the temporary folder's free space.
int overlappingCount()
{
    return static_cast<int>(std::max<qint64>(1000, FreeSpaceBytes(QDir::tempPath()) / (100 * kMiB) + 1));
}
QByteArray overlappingEntriesFile()
{
    return OverlappingEntriesBomb(overlappingCount(), 100 * kMiB / kFrame);
}
QString overlappingEntries(const QString& chm, const QTemporaryDir& work)
{
    return QStringLiteral("%1 entries, conversion: %2").arg(overlappingCount()).arg(convert(chm, work));
}

// One entry of 1 GiB in 1.1 MB, copied through the reader to /dev/null (decoding
// alone) and to a file.
QByteArray largeEntryFile()
{
    const qint64 frames = 1024 * kMiB / kFrame;
    return WriteRepeatedByteChm({{QStringLiteral("big.bin"), {}, true, 0, frames * kFrame}}, frames, 64);
}
QString largeEntry(const QString& chm, const QTemporaryDir& work)
{
    QString result;
    for (const QString& target : {QStringLiteral("/dev/null"), work.filePath(QStringLiteral("big.bin"))}) {
        QElapsedTimer timer;
        timer.start();
        TCHMReader reader;
        if (!reader.OpenFile(chm))
            return QStringLiteral("does not open");
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly) || !reader.CopyFileTo(QStringLiteral("big.bin"), out))
            return QStringLiteral("copy failed");
        out.close();
        result += QStringLiteral("%1copied to %2 in %3 s")
                      .arg(result.isEmpty() ? QString() : QStringLiteral(", "),
                           target == u"/dev/null" ? target : QStringLiteral("a file"))
                      .arg(timer.elapsed() / 1000.0, 0, 'f', 2);
    }
    QFile::remove(work.filePath(QStringLiteral("big.bin")));
    return result;
}

// 200 files of 1,000 bytes over 2.5 GiB (reset every 16 frames), read backwards,
// while one unread file keeps every frame wanted.
QByteArray backwardsReadsFile()
{
    return SpreadSmallEntries(200, 80000, 16, nullptr);
}
QString backwardsReads(const QString& chm, const QTemporaryDir&)
{
    auto source = std::make_unique<chm::FileSource>();
    QString error;
    if (!source->open(chm, &error))
        return error;
    auto container = chm::Container::open(std::move(source), &error);
    if (!container)
        return error;
    std::vector<const chm::DirectoryEntry*> small;
    for (const chm::DirectoryEntry& e : container->entries())
        if (e.name.endsWith(".htm"))
            small.push_back(&e);
    std::sort(small.begin(), small.end(), [](auto a, auto b) { return a->offset > b->offset; });
    for (const chm::DirectoryEntry* e : small) {
        QByteArray bytes;
        if (!container->read(*e, bytes, &error))
            return error;
    }
    const qint64 atLastRead = container->framesDecoded();
    QThread::sleep(2);
    return QStringLiteral("%1 files; frames decoded: %2 at the last read, %3 more in the 2 s after it; %4 MB of "
                          "decoded frames on disk")
        .arg(small.size())
        .arg(atLastRead)
        .arg(container->framesDecoded() - atLastRead)
        .arg(container->spilledBytes() / 1000000);
}

// A page of 16 MiB (re-encoded whole) and one of 64 MiB (written as it is).
QByteArray largePagesFile()
{
    const qint64 frames = 64 * kMiB / kFrame;
    return WriteRepeatedByteChm(
        {{QStringLiteral("limit.htm"), {}, true, 0, 16 * kMiB}, {QStringLiteral("over.htm"), {}, true, 0, 64 * kMiB}},
        frames, 64);
}
QString largePages(const QString& chm, const QTemporaryDir& work)
{
    return QStringLiteral("conversion: ") + convert(chm, work);
}

struct Case {
    const char* name;
    const char* title;
    QByteArray (*craft)();
    QString (*run)(const QString&, const QTemporaryDir&);
};
const Case kCases[] = {
    {"repeated-offsets", "reset table repeating one offset (26 MB, claims 100 GiB)", repeatedOffsetsFile,
     repeatedOffsets},
    {"overlapping-entries", "entries of 100 MiB sharing one range", overlappingEntriesFile, overlappingEntries},
    {"large-entry", "one 1 GiB entry streamed", largeEntryFile, largeEntry},
    {"backwards-reads", "200 small entries read backwards over 2.5 GiB", backwardsReadsFile, backwardsReads},
    {"large-pages", "pages of 16 and 64 MiB", largePagesFile, largePages},
};

int runCase(const Case& c, const QString& chm)
{
    QTemporaryDir work;
    QElapsedTimer timer;
    timer.start();
    const QString outcome = c.run(chm, work);
    std::printf("%s\n  %s\n  %.2f s, peak RSS %.1f MiB\n", c.title, qPrintable(outcome), timer.elapsed() / 1000.0,
                peakRssMiB());
    return 0;
}

// Small enough that a fuzzer runs each many times a second.
int writeSeeds(const QString& dir)
{
    QDir().mkpath(dir);
    const auto put = [&dir](const char* name, const QByteArray& bytes) {
        QFile f(QDir(dir).filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    QStringList names;
    // Repeated reset offsets within what the compressed bytes can hold, and beyond it.
    const bool ok = put("bomb-repeated-offsets.chm", RepeatedOffsetBomb(1000))
                    && put("bomb-repeated-offsets-claim.chm", RepeatedOffsetBomb(4096))
                    && put("bomb-overlapping-entries.chm", OverlappingEntriesBomb(8, 8))
                    && put("bomb-spread-entries.chm", SpreadSmallEntries(20, 32, 4, &names));
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == u"--write")
        return writeSeeds(args[1]);
    if (args.size() == 3 && args[0] == u"--case") {
        for (const Case& c : kCases)
            if (args[1] == QLatin1String(c.name))
                return runCase(c, args[2]);
    }
    if (!args.isEmpty() && !(args.size() == 2 && args[0] == u"--only")) {
        std::fprintf(stderr, "usage: bombs [--only NAME | --write DIR]\n");
        return 64;
    }
    int status = 0;
    for (const Case& c : kCases) {
        if (args.size() == 2 && args[1] != QLatin1String(c.name))
            continue;
        QTemporaryDir work;
        const QString chm = writeChm(work, c.craft());
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--case"), QString::fromLatin1(c.name), chm});
        if (chm.isEmpty() || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::printf("%s\n  ended abnormally\n", c.title);
            status = 1;
        }
        std::fflush(stdout);
    }
    return status;
}
