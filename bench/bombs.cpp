// Benchmark: crafted decompression bombs against the reader and the conversion run.
// Each case runs in a process of its own and prints its outcome, its seconds and
// its peak resident memory; each must end in seconds within 250 MB.
//
//   bombs                 runs every case
//   bombs --only NAME     runs one (names: repeated-offsets, overlapping-entries,
//                         large-entry, backwards-reads, large-pages, string-pools,
//                         merge-aliases, overlong-entries, overlapping-stored,
//                         long-name, log-pipe, large-contents, large-index,
//                         distinct-contents, distinct-index, control-lists,
//                         merge-lookups, merged-indexes, page-4gib, many-files,
//                         many-helps)
//   bombs --write DIR     writes small versions of the crafted files (the fuzz seeds)
//
// The temporary files go below TMPDIR (or /tmp); a run's temporary folder too.

#include "BenchSupport.h"
#include "app/BatchHost.h"
#include "chm/CHMReader.h"
#include "chm/container/Container.h"
#include "qthelp/run/ConversionRun.h"
#include "support/CraftedChm.h"
#include "support/OddHelps.h"
#include "support/FakeGenerator.h"
#include "support/RecordingHost.h"
#include "support/TarvelRunner.h"
#include "util/FreeSpace.h"
#include "util/LogQuote.h"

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
#include <sys/stat.h>
#include <unistd.h>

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

// A whole conversion with Tarvel's writer, then with a stand-in generator (the
// path that extracts the files), in the mode without rewriting unless rewrite;
// returns each one's error line, or "converted".
QString convert(const QString& chm, const QTemporaryDir& work, bool rewrite = false)
{
    const QString generator =
        WriteFakeGenerator(work.filePath(QStringLiteral("qhelpgenerator")), ": > \"$3\"\nexit 0\n");
    QStringList outcomes;
    for (const bool useGenerator : {false, true}) {
        ConversionSettings s;
        s.edCHM = chm;
        s.EdQCH = work.filePath(QStringLiteral("out.qch"));
        s.EdQtHelpGenerator = generator;
        s.cbUseQhelpgenerator = useGenerator;
        s.edNamespace = QStringLiteral("org.tarvel.bench");
        s.edVirtualFolder = QStringLiteral("doc");
        s.cbCreateInlineCSS = rewrite;
        RecordingHost log;
        log.quiet = true; // its memory is measured
        ConversionRun run(s, log);
        run.run();
        const QStringList errors = log.errorLines();
        const QString outcome = run.resultCode() == 0
                                    ? QStringLiteral("converted")
                                    : QStringLiteral("refused: ") + (errors.isEmpty() ? QString() : errors.last());
        outcomes << (useGenerator ? QStringLiteral("with qhelpgenerator ") : QStringLiteral("own writer ")) + outcome;
        QFile::remove(s.EdQCH);
    }
    return outcomes.join(QStringLiteral("; "));
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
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

QString notesOf(TCHMReader& reader)
{
    // A bomb may bring hundreds of equal lines: the first few stand for them.
    constexpr qsizetype kShown = 4;
    const QStringList notes = reader.TakeNotes();
    if (notes.isEmpty())
        return QStringLiteral("no notes");
    QString shown = notes.mid(0, kShown).join(QStringLiteral("\n    "));
    if (notes.size() > kShown)
        shown += QStringLiteral("\n    (%1 lines in all)").arg(notes.size());
    return shown;
}

// Reads the help with the reader (what read says of it, with its time, the peak
// memory so far and the reader's notes), closes it, then converts it.
QString readThenConvert(const QString& chm, const QTemporaryDir& work, const std::function<QString(TCHMReader&)>& read)
{
    QElapsedTimer timer;
    timer.start();
    QString result;
    {
        TCHMReader reader;
        if (!reader.OpenFile(chm))
            return QStringLiteral("does not open: ") + reader.ErrorMessage();
        const QString what = read(reader);
        result = QStringLiteral("reader: %1 in %2 s, peak RSS %3 MiB; %4\n  ")
                     .arg(what)
                     .arg(timer.elapsed() / 1000.0, 0, 'f', 2)
                     .arg(peakRssMiB(), 0, 'f', 1)
                     .arg(notesOf(reader));
    }
    return result + QStringLiteral("conversion: ") + convert(chm, work);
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

// A contents or an index sitemap of 200 MB: one entry over and over, in 230 KB of
// compressed data.
constexpr qint64 kLargeSitemap = 200 * 1000 * 1000;
const QByteArray kSitemapHead = "<html><body><ul>\n";
const QByteArray kContentsItem = "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"A topic of the "
                                 "help\"><param name=\"Local\" value=\"a.htm\"></object>\n";
const QByteArray kIndexItem = "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"a keyword\"><param "
                              "name=\"Local\" value=\"a.htm\"></object>\n";

QByteArray largeSitemapFile(const QString& name, const QByteArray& item)
{
    const QByteArray page = "<html><body><p>A page.</p></body></html>";
    return WritePeriodicTextChm({{name, {}, true, 0, kLargeSitemap}, {QStringLiteral("a.htm"), page}}, kSitemapHead,
                                item, kLargeSitemap);
}

// The same size with every entry its own (stored as it is, 200 MB on disk): what
// the entries themselves cost.
QByteArray distinctSitemapFile(const QString& name, bool index)
{
    QByteArray sitemap = kSitemapHead;
    sitemap.reserve(kLargeSitemap + 256);
    for (qint64 i = 0; sitemap.size() < kLargeSitemap; ++i) {
        const QByteArray n = QByteArray::number(i);
        sitemap += QByteArray("<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"")
                   + (index ? "keyword " : "Topic ") + n + "\"><param name=\"Local\" value=\"p"
                   + QByteArray::number(i % 1000) + ".htm\"></object>\n";
    }
    QList<ChmWriterFile> files{{name, sitemap}};
    for (int p = 0; p < 1000; ++p)
        files.append({QStringLiteral("p%1.htm").arg(p), "<html><body><p>A page.</p></body></html>"});
    return WriteChm(files);
}

QByteArray largeContentsFile()
{
    return largeSitemapFile(QStringLiteral("contents.hhc"), kContentsItem);
}
QByteArray distinctContentsFile()
{
    return distinctSitemapFile(QStringLiteral("contents.hhc"), false);
}
QByteArray distinctIndexFile()
{
    return distinctSitemapFile(QStringLiteral("index.hhk"), true);
}

QString largeContents(const QString& chm, const QTemporaryDir& work)
{
    return readThenConvert(chm, work, [](TCHMReader& reader) {
        return QStringLiteral("%1 entries").arg(reader.GetContents(QStringLiteral("contents.hhc"), true).size());
    });
}

QByteArray largeIndexFile()
{
    return largeSitemapFile(QStringLiteral("index.hhk"), kIndexItem);
}
QString largeIndex(const QString& chm, const QTemporaryDir& work)
{
    return readThenConvert(chm, work, [](TCHMReader& reader) {
        const TIndexList index = reader.GetHHK(QByteArray());
        qint64 keywords = 0;
        for (const auto& target : index.entries())
            keywords += target.object.Count();
        return QStringLiteral("%1 targets, %2 keywords").arg(index.Count()).arg(keywords);
    });
}

// A help whose string pools are 60 MB of "a" without a zero byte, in 90 KB:
// three windows, 10,000 context identifiers and 4,000 keyword pairs point into
// them. Read as chminfo reads it, then converted.
QByteArray stringPoolsFile()
{
    return EndlessStringPoolChm(60 * 1000 * 1000, 3, 10000, 4000);
}
QString stringPools(const QString& chm, const QTemporaryDir& work)
{
    return readThenConvert(chm, work, [](TCHMReader& reader) {
        TStringList map;
        reader.GetContextMap(map);
        TStringList keywords;
        TStringList associative;
        reader.GetKeywords(keywords, false);
        reader.GetAKeywords(associative, false);
        return QStringLiteral("%1 windows, %2 identifiers, %3 + %4 keyword lines")
            .arg(reader.Windows().Count())
            .arg(map.Count())
            .arg(keywords.Count())
            .arg(associative.Count());
    });
}

// A help whose contents merge one help of 1,590 entries a thousand times, under
// other names: links, case, "./", "../", /proc/self/fd/N.
QByteArray mergeAliasesFile()
{
    QByteArray merges;
    for (int i = 0; i < 1000; ++i) {
        QByteArray name;
        switch (i % 6) {
        case 0:
            name = "other.chm";
            break;
        case 1:
            name = "./OTHER.CHM";
            break;
        case 2:
            name = "alias" + QByteArray::number(i % 12) + ".chm";
            break;
        case 3:
            name = "../" + QByteArray::number(i) + "/../work/other.chm";
            break;
        default:
            name = "/proc/self/fd/" + QByteArray::number(i % 16);
            break;
        }
        merges += "<li><object type=\"text/sitemap\"><param name=\"Merge\" value=\"" + name + "::/o.hhc\"></object>\n";
    }
    return WriteChm({{"m.hhc", kSitemapHead + kContentsItem + merges + "</ul></body></html>"},
                     {"a.htm", "<html><body><p>Master.</p></body></html>"}});
}
QString mergeAliases(const QString& chm, const QTemporaryDir& work)
{
    // The master lies in a folder "work" of its own, beside its merged help and the links to it.
    const QDir folder(QFileInfo(work.path()).absoluteFilePath());
    folder.mkdir(QStringLiteral("work"));
    const QString master = folder.filePath(QStringLiteral("work/master.chm"));
    QFile::copy(chm, master);
    QByteArray items = kSitemapHead;
    for (int i = 0; i < 1590; ++i)
        items += "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Merged " + QByteArray::number(i)
                 + "\"><param name=\"Local\" value=\"o.htm\"></object>\n";
    writeBytes(folder.filePath(QStringLiteral("work/other.chm")),
               WriteChm({{"o.hhc", items + "</ul></body></html>"}, {"o.htm", "<html><body>O</body></html>"}}));
    for (int i = 0; i < 12; ++i)
        QFile::link(QStringLiteral("other.chm"), folder.filePath(QStringLiteral("work/alias%1.chm").arg(i)));
    return readThenConvert(master, work, [](TCHMReader& reader) {
        const ContentsEntries entries = reader.GetContents(QStringLiteral("m.hhc"), true);
        const qint64 merged = std::count_if(entries.begin(), entries.end(),
                                            [](const ContentsEntry& e) { return e.name.startsWith(u"Merged "); });
        return QStringLiteral("%1 entries, %2 of them merged").arg(entries.size()).arg(merged);
    });
}

// Two entries whose lengths run 2^40 and 2^50 bytes past their sections.
QByteArray overlongEntriesFile()
{
    return OverlongEntriesChm();
}
QString overlongEntries(const QString& chm, const QTemporaryDir& work)
{
    return QStringLiteral("conversion: ") + convert(chm, work);
}

// 2,000 names of one stored megabyte: 2 GB to write.
QByteArray overlappingStoredFile()
{
    return OverlappingStoredEntries(2000, kMiB);
}
QString overlappingStored(const QString& chm, const QTemporaryDir& work)
{
    return QStringLiteral("conversion: ") + convert(chm, work);
}

// A contents name of 60 MB that never ends, and the same name quoted for a log line.
QByteArray longNameFile()
{
    const qint64 length = 60 * 1000 * 1000;
    return WritePeriodicTextChm({{QStringLiteral("contents.hhc"), {}, true, 0, length},
                                 {QStringLiteral("a.htm"), "<html><body><p>A page.</p></body></html>"}},
                                kSitemapHead
                                    + "<li><object type=\"text/sitemap\"><param name=\"Local\" "
                                      "value=\"a.htm\"><param name=\"Name\" value=\"",
                                "n", length);
}
QString longName(const QString& chm, const QTemporaryDir& work)
{
    QString result;
    {
        TCHMReader reader;
        if (!reader.OpenFile(chm))
            return QStringLiteral("does not open: ") + reader.ErrorMessage();
        const qint64 entries = qint64(reader.GetContents(QStringLiteral("contents.hhc"), true).size());
        result = QStringLiteral("reader: %1 entries; %2\n  ").arg(entries).arg(notesOf(reader));
    }
    const QString name(60 * 1000 * 1000, u'n');
    QElapsedTimer timer;
    timer.start();
    const qsizetype quoted = QuoteForLog(name).size();
    result += QStringLiteral("a name of 60 MB quoted as %1 characters in %2 s\n  ")
                  .arg(quoted)
                  .arg(timer.elapsed() / 1000.0, 0, 'f', 2);
    return result + QStringLiteral("conversion: ") + convert(chm, work);
}

// A log that is a named pipe nobody reads, and a folder.
QByteArray logPipeFile()
{
    return QByteArray("not read");
}
QString logPipe(const QString&, const QTemporaryDir& work)
{
    const QString pipe = work.filePath(QStringLiteral("pipe.log"));
    ::mkfifo(QFile::encodeName(pipe).constData(), 0600);
    QString result;
    for (const QString& log : {pipe, work.path()}) {
        BatchHost host(STDOUT_FILENO);
        QElapsedTimer timer;
        timer.start();
        const bool opened = host.openLogFile(log);
        result += QStringLiteral("%1%2 in %3 s")
                      .arg(result.isEmpty() ? QString() : QStringLiteral("; "),
                           opened ? QStringLiteral("opened") : QStringLiteral("refused"))
                      .arg(timer.elapsed() / 1000.0, 0, 'f', 3);
    }
    return result;
}

// Pages that each hold a KLink control whose keyword names every page: the lists
// of help controls would grow as pages x topics.
QByteArray controlListsHelp(int pages)
{
    QList<ChmWriterFile> files = {{QStringLiteral("#SYSTEM"), "s"}};
    QByteArray index = "<UL>\n";
    for (int p = 0; p < pages; ++p) {
        const QString name = QStringLiteral("html/p%1.htm").arg(p, 5, 10, QLatin1Char('0'));
        files.append({name, QStringLiteral("<html><head><title>Page %1</title></head><body>"
                                           "<a href=\"JavaScript:hhobj_1.Click()\">Related topics</a>"
                                           "<object id=hhobj_1 type=\"application/x-oleobject\" "
                                           "classid=\"clsid:adb880a6-d8ff-11cf-9377-00aa003b7a11\">"
                                           "<param name=\"Command\" value=\"KLink\">"
                                           "<param name=\"Item2\" value=\"everything\"></object></body></html>")
                                .arg(p)
                                .toUtf8()});
        index += "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"everything\">"
                 "<param name=\"Local\" value=\""
                 + name.toUtf8() + "\"></OBJECT>\n";
    }
    files.append({QStringLiteral("index.hhk"), index + "</UL>\n"});
    return WriteChm(files);
}
QByteArray controlListsFile()
{
    return controlListsHelp(4000);
}
QString controlLists(const QString& chm, const QTemporaryDir& work)
{
    return QStringLiteral("4,000 pages x 4,000 topics; conversion: %1; with rewriting: %2")
        .arg(convert(chm, work), convert(chm, work, true));
}

// A master whose contents name "SUB.CHM::/toc.hhc" 100,000 times (the file is
// sub.chm) beside 5,000 other files: the folder is listed once, the help read
// once, and a stop is acted on at the next entry.
QByteArray mergeLookupsFile()
{
    QByteArray merges = kSitemapHead + kContentsItem;
    for (int i = 0; i < 100000; ++i)
        merges += "<li><object type=\"text/sitemap\"><param name=\"Merge\" value=\"SUB.CHM::/toc.hhc\"></object>\n";
    return WriteChm({{"m.hhc", merges + "</ul></body></html>"}, {"a.htm", "<html><body><p>Master.</p></body></html>"}});
}
QString mergeLookups(const QString& chm, const QTemporaryDir& work)
{
    const QDir folder(work.path());
    folder.mkdir(QStringLiteral("set"));
    const QString master = folder.filePath(QStringLiteral("set/master.chm"));
    QFile::copy(chm, master);
    writeBytes(folder.filePath(QStringLiteral("set/sub.chm")),
               WriteChm({{"toc.hhc", kSitemapHead + kContentsItem + "</ul></body></html>"},
                         {"a.htm", "<html><body>Sub</body></html>"}}));
    for (int i = 0; i < 5000; ++i)
        writeBytes(folder.filePath(QStringLiteral("set/other%1.txt").arg(i)), QByteArray());
    // Stopped at the thousandth question, while the contents are read.
    ConversionSettings s;
    s.edCHM = master;
    s.EdQCH = work.filePath(QStringLiteral("stopped.qch"));
    s.edNamespace = QStringLiteral("org.tarvel.bench");
    s.edVirtualFolder = QStringLiteral("doc");
    RecordingHost host;
    host.quiet = true;
    host.allowedFiles = 1000;
    QElapsedTimer timer;
    timer.start();
    ConversionRun stopped(s, host);
    stopped.run();
    const QString stop = QStringLiteral("stopped at the 1,001st question after %1 s, output %2; ")
                             .arg(timer.elapsed() / 1000.0, 0, 'f', 2)
                             .arg(QFile::exists(s.EdQCH) ? QStringLiteral("written") : QStringLiteral("not written"));
    return stop + readThenConvert(master, work, [](TCHMReader& reader) {
               const ContentsEntries entries = reader.GetContents(QStringLiteral("m.hhc"), true);
               return QStringLiteral("%1 entries").arg(entries.size());
           });
}

// A master and the 64 helps it merges, each with an index of 200,000 keywords of
// its own (12 MB stored): one bound on keywords holds for them together.
QByteArray indexHelp(const QByteArray& merges)
{
    QByteArray index = kSitemapHead;
    index.reserve(13 * 1000 * 1000);
    for (int i = 0; i < 200000; ++i)
        index +=
            "<object><param name=Name value=k" + QByteArray::number(i) + "><param name=Local value=a.htm></object>\n";
    return WriteChm({{"c.hhc", kSitemapHead + kContentsItem + merges + "</ul></body></html>"},
                     {"i.hhk", index + "</ul></body></html>"},
                     {"a.htm", "<html><body><p>A page.</p></body></html>"}});
}
QByteArray mergedIndexesFile()
{
    QByteArray merges;
    for (int i = 0; i < 64; ++i)
        merges += "<li><object type=\"text/sitemap\"><param name=\"Merge\" value=\"s" + QByteArray::number(i)
                  + ".chm::/c.hhc\"></object>\n";
    return indexHelp(merges);
}
QString mergedIndexes(const QString& chm, const QTemporaryDir& work)
{
    const QByteArray merged = indexHelp(QByteArray());
    for (int i = 0; i < 64; ++i)
        writeBytes(QFileInfo(chm).dir().filePath(QStringLiteral("s%1.chm").arg(i)), merged);
    return QStringLiteral("conversion: ") + convert(chm, work);
}

// A page whose entry states 4 GiB + 64 KiB, which its section (4.4 MB) decodes
// to: refused before a byte of it is decoded, in either writer.
QByteArray page4GiBFile()
{
    const qint64 frames = ((qint64(1) << 32) + 64 * 1024) / kFrame;
    return WriteRepeatedByteChm(
        {{QStringLiteral("a.htm"), {}, true, 0, 1000}, {QStringLiteral("huge.htm"), {}, true, 0, frames * kFrame}},
        frames, 1024);
}
QString page4GiB(const QString& chm, const QTemporaryDir& work)
{
    return QStringLiteral("conversion: ") + convert(chm, work);
}

// A help of 200,000 tiny files, and 2,000 tiny helps converted by the tarvel
// program at -j 64: what each file and each help costs.
QByteArray manyFilesFile()
{
    QList<ChmWriterFile> files;
    for (int i = 0; i < 200000; ++i)
        files.append({QStringLiteral("f/p%1.htm").arg(i), "<p>" + QByteArray::number(i) + "</p>"});
    // Chunks large enough that one index chunk lists them all.
    ChmWriterOptions options;
    options.chunkSize = 65536;
    return WriteChm(files, options);
}
QString manyFiles(const QString& chm, const QTemporaryDir& work)
{
    return QStringLiteral("conversion: ") + convert(chm, work);
}
QByteArray manyHelpsFile()
{
    return WriteChm({{"c.hhc", kSitemapHead + kContentsItem + "</ul></body></html>"},
                     {"a.htm", "<html><head><title>A</title></head><body><p>A page.</p></body></html>"}});
}
QString manyHelps(const QString& chm, const QTemporaryDir& work)
{
    const QDir folder(work.path());
    folder.mkdir(QStringLiteral("in"));
    QStringList helps;
    for (int i = 0; i < 2000; ++i) {
        helps << folder.filePath(QStringLiteral("in/h%1.chm").arg(i, 4, 10, QLatin1Char('0')));
        QFile::copy(chm, helps.last());
    }
    QStringList outcomes;
    for (const bool generator : {false, true}) {
        const QString generatorPath =
            WriteFakeGenerator(work.filePath(QStringLiteral("qhelpgenerator")), ": > \"$3\"\nexit 0\n");
        TarvelRunner runner(generatorPath);
        QStringList args = helps;
        args << QStringLiteral("-d") << work.filePath(QStringLiteral("out")) << QStringLiteral("-j")
             << QStringLiteral("64");
        if (generator)
            args << QStringLiteral("-qhelpgenerator");
        const TarvelRunner::Result r = runner.run(args);
        const QString summary =
            r.log().split(u'\n', Qt::SkipEmptyParts).filter(QLatin1String(" help files converted")).value(0);
        outcomes << QStringLiteral("%1: exit %2, %3, %4 s, peak RSS %5 MiB")
                        .arg(generator ? QStringLiteral("with qhelpgenerator") : QStringLiteral("own writer"))
                        .arg(r.exitCode)
                        .arg(summary)
                        .arg(r.seconds, 0, 'f', 2)
                        .arg(r.peakKiB / 1024.0, 0, 'f', 1);
        QDir(work.filePath(QStringLiteral("out"))).removeRecursively();
    }
    return QStringLiteral("2,000 helps at -j 64 by the tarvel program: ") + outcomes.join(QStringLiteral("; "));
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
    {"string-pools", "string pools of 60 MB without an end (90 KB)", stringPoolsFile, stringPools},
    {"merge-aliases", "one help merged a thousand times under other names", mergeAliasesFile, mergeAliases},
    {"overlong-entries", "entries 2^40 and 2^50 bytes past their sections", overlongEntriesFile, overlongEntries},
    {"overlapping-stored", "2,000 names of one stored MiB", overlappingStoredFile, overlappingStored},
    {"long-name", "a contents name of 60 MB", longNameFile, longName},
    {"log-pipe", "a log that is a named pipe, then a folder", logPipeFile, logPipe},
    {"large-contents", "a contents sitemap of 200 MB", largeContentsFile, largeContents},
    {"large-index", "an index sitemap of 200 MB", largeIndexFile, largeIndex},
    {"distinct-contents", "a contents sitemap of 200 MB, every entry its own", distinctContentsFile, largeContents},
    {"distinct-index", "an index sitemap of 200 MB, every keyword its own", distinctIndexFile, largeIndex},
    {"control-lists", "help controls of thousands of topics on thousands of pages", controlListsFile, controlLists},
    {"merge-lookups", "100,000 merge entries naming one help in another case beside 5,000 files", mergeLookupsFile,
     mergeLookups},
    {"merged-indexes", "64 merged helps of 200,000 index keywords each", mergedIndexesFile, mergedIndexes},
    {"page-4gib", "a page of 4 GiB + 64 KiB (4.4 MB)", page4GiBFile, page4GiB},
    {"many-files", "a help of 200,000 tiny files", manyFilesFile, manyFiles},
    {"many-helps", "2,000 tiny helps at -j 64", manyHelpsFile, manyHelps},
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
                    && put("bomb-spread-entries.chm", SpreadSmallEntries(20, 32, 4, &names))
                    && put("bomb-control-lists.chm", controlListsHelp(30));
    // The reader's bounds (seeds of fuzz_chm_reader): pools without an end, entries
    // past their section or multiplying it, sitemaps read frame by frame, a tag
    // that never ends, merged help files under other names, names with control
    // characters.
    const QByteArray longTagHead = kSitemapHead + "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"";
    QByteArray merges = kSitemapHead + kContentsItem;
    for (const char* name : {"/proc/self/fd/0", "../x.chm", "/dev/zero", "help.chm", "HELP.CHM", "./help.chm"})
        merges += QByteArray("<li><object type=\"text/sitemap\"><param name=\"Merge\" value=\"") + name
                  + "::/contents.hhc\"></object>\n";
    const QByteArray controls = kSitemapHead
                                + "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"CR\"><param "
                                  "name=\"Local\" value=\"a%0Db.htm\"></object>\n";
    std::vector<std::pair<const char*, QByteArray>> seeds;
    seeds.emplace_back("bounds-string-pools.chm", EndlessStringPoolChm(kMiB, 3, 30, 30));
    seeds.emplace_back("bounds-overlong-entries.chm", OverlongEntriesChm());
    seeds.emplace_back("bounds-overlapping-stored.chm", OverlappingStoredEntries(2100, 32 * 1024));
    seeds.emplace_back("bounds-overlapping-compressed.chm", OverlappingEntriesBomb(100, 32));
    const QList<ChmWriterFile> sitemaps{{QStringLiteral("contents.hhc"), {}, true, 0, 256 * 1024},
                                        {QStringLiteral("index.hhk"), {}, true, 0, 256 * 1024}};
    seeds.emplace_back("bounds-large-contents.chm",
                       WritePeriodicTextChm(sitemaps, kSitemapHead, kContentsItem, 256 * 1024));
    const QList<ChmWriterFile> longTag{{QStringLiteral("contents.hhc"), {}, true, 0, 2 * kMiB}};
    seeds.emplace_back("bounds-long-tag.chm", WritePeriodicTextChm(longTag, longTagHead, "n", 2 * kMiB));
    seeds.emplace_back("bounds-merges.chm", WriteChm({{"contents.hhc", merges + "</ul></body></html>"}}));
    // One merged help named again and again in other case, one not there, one
    // outside the folder; and an entry that claims 4 GiB + 64 KiB.
    QByteArray repeats = kSitemapHead + kContentsItem;
    for (int i = 0; i < 40; ++i)
        for (const char* name : {"HELP.CHM", "gone.chm", "../out.chm"})
            repeats += QByteArray("<li><object type=\"text/sitemap\"><param name=\"Merge\" value=\"") + name
                       + "::/contents.hhc\"></object>\n";
    seeds.emplace_back("bounds-merge-repeats.chm", WriteChm({{"contents.hhc", repeats + "</ul></body></html>"}}));
    seeds.emplace_back("bounds-claims-4gib.chm",
                       WriteRepeatedByteChm({{QStringLiteral("a.htm"), {}, true, 0, 1000},
                                             {QStringLiteral("huge.htm"), {}, true, 0, (qint64(1) << 32) + 65536}},
                                            4, 4));
    const QList<ChmWriterFile> controlNames{{"a\rb.htm", "<p>CR</p>"},
                                            {"t\tab\x01.htm", "<a href=\"a%0Db.htm\">x</a>"},
                                            {"contents.hhc", controls + "</ul></body></html>"}};
    seeds.emplace_back("bounds-control-names.chm", WriteChm(controlNames));
    // Shapes real helps take that the reader once read wrong: an older compiler's
    // system data, keywords that differ in case, names with "." and ".." levels,
    // a file cut short, a directory that lists nothing.
    seeds.emplace_back("odd-older-system.chm", OlderSystemChm());
    seeds.emplace_back("odd-case-keywords.chm", CaseKeywordsChm());
    seeds.emplace_back("odd-dotted-names.chm", DottedNamesChm());
    seeds.emplace_back("odd-cut-short.chm", CutShortChm(8, 300));
    seeds.emplace_back("odd-endless-directory.chm", EndlessDirectoryChm());
    bool bounds = true;
    for (const auto& [name, bytes] : seeds)
        bounds = put(name, bytes) && bounds;
    return ok && bounds ? 0 : 1;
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
