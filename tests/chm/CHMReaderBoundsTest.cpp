// The reader against small crafted help files that would multiply what they hold:
// string pools without an end, entries that run past their section or overlap it
// many times, sitemaps larger than memory, and merged help files reached through
// other names. Each is read within its bound, and what was cut or left out is a
// line of TakeNotes. Time and memory of the large versions: bench/bombs.

#include "chm/CHMReader.h"
#include "chm/HTMLMiniParser.h"
#include "chm/StringAt.h"
#include "support/ChmWriter.h"
#include "support/CraftedChm.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// One of the notes starts with (or, with anywhere, contains) the text.
bool hasNote(const QStringList& notes, const QString& text, bool anywhere = false)
{
    for (const QString& note : notes)
        if (anywhere ? note.contains(text) : note.startsWith(text))
            return true;
    return false;
}

std::string shown(const QStringList& notes)
{
    return notes.join(u'\n').toStdString();
}

QByteArray sitemapItem(const QByteArray& name, const QByteArray& local)
{
    return "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" + name
           + "\"><param name=\"Local\" value=\"" + local + "\"></object>\n";
}

QByteArray mergeItem(const QByteArray& merge)
{
    return "<li><object type=\"text/sitemap\"><param name=\"Merge\" value=\"" + merge + "\"></object>\n";
}

QByteArray sitemap(const QByteArray& items)
{
    return "<html><body><ul>\n" + items + "</ul></body></html>\n";
}

class ReaderBounds : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("help.chm"))
    {
        const QString path = m_dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ReaderBounds, StringPoolsWithoutAnEndAreCutAndTakenWithinABudget)
{
    // 2 MiB of "a" without a zero byte: every string runs on to the end of the pool
    // (seven strings of each window: the contents and index names only for the main one).
    TCHMReader r;
    ASSERT_TRUE(r.OpenFile(write(EndlessStringPoolChm(2 * kMiB, 3, 1000, 1600)))) << r.ErrorMessage().toStdString();
    ASSERT_EQ(r.Windows().Count(), 3);
    EXPECT_EQ(r.Windows().Objects(0).Caption().size(), kMaxPoolString);
    EXPECT_EQ(r.Windows()[0].size(), kMaxPoolString) << "the name is cut as well";
    const QStringList openNotes = r.TakeNotes();
    EXPECT_TRUE(hasNote(openNotes, QStringLiteral("21 strings of the window definitions run on for more than 64 KiB "
                                                  "in \"#STRINGS\": cut there")))
        << shown(openNotes);

    // A thousand identifiers, each naming a path of 64 KiB: as many as 8 MiB hold.
    TStringList map;
    r.GetContextMap(map);
    EXPECT_EQ(map.Count(), PoolStrings::kDefaultBudget / kMaxPoolString);
    EXPECT_EQ(map[0].size(), kMaxPoolString);
    QStringList notes = r.TakeNotes();
    EXPECT_TRUE(
        hasNote(notes, QStringLiteral("The context map \"#IVB\" ties more than 300000 identifiers to topics, or "
                                      "more than 8 MiB of paths: the identifiers after the first 128 are "
                                      "left out")))
        << shown(notes);
    EXPECT_TRUE(hasNote(notes, QStringLiteral("topic paths of the context map run on for more than 64 KiB"), true));

    // 1,600 keyword/topic pairs of 64 KiB paths, in lines and in entries alike.
    TStringList lines;
    r.GetAKeywords(lines, false);
    const std::vector<KeywordTreeEntry> entries = r.GetKeywordEntries();
    EXPECT_GT(lines.Count(), 100);
    EXPECT_LT(lines.Count(), 128);
    EXPECT_EQ(qsizetype(entries.size()), lines.Count());
    notes = r.TakeNotes();
    for (const char* tree : {"$WWAssociativeLinks\\BTree", "$WWKeywordLinks\\BTree"})
        EXPECT_TRUE(
            hasNote(notes, QStringLiteral("The keyword tree \"%1\" leads to more than 300000 keyword/topic pairs or "
                                          "8 MiB of text: the pairs after the first %2 are left out")
                               .arg(QLatin1String(tree))
                               .arg(lines.Count())))
            << shown(notes);
}

TEST(StringAt, StringsEndAtZeroTheDataOrTheBound)
{
    const QByteArray pool = QByteArray("ab\0", 3) + QByteArray(kMaxPoolString + 10, 'x');
    struct Case {
        qint64 offset;
        qsizetype length;
        bool cut;
        bool ok;
    } cases[] = {
        {0, 2, false, true},
        {3, kMaxPoolString, true, true},
        {13, kMaxPoolString, false, true}, // ends with the data, just at the bound
        {pool.size(), 0, false, true},
        {-1, 0, false, false},
    };
    for (const Case& c : cases) {
        bool cut = !c.cut;
        bool ok = !c.ok;
        EXPECT_EQ(ReadStringAt(pool, c.offset, &ok, &cut).size(), c.length) << c.offset;
        EXPECT_EQ(cut, c.cut) << c.offset;
        EXPECT_EQ(ok, c.ok) << c.offset;
    }
    PoolStrings strings(pool, 3 * kMaxPoolString);
    EXPECT_EQ(strings.at(3).size(), kMaxPoolString);
    EXPECT_EQ(strings.at(3).size(), kMaxPoolString) << "each reference counts";
    EXPECT_TRUE(strings.spend(kMaxPoolString));
    EXPECT_FALSE(strings.spent());
    EXPECT_TRUE(strings.at(0).isEmpty()) << "the budget is spent";
    EXPECT_TRUE(strings.spent());
    EXPECT_EQ(strings.cutStrings(), 2);
}

TEST_F(ReaderBounds, AnEntryPastTheEndOfItsSectionCountsAtWhatTheSectionHoldsAndIsNotRead)
{
    TCHMReader r;
    ASSERT_TRUE(r.OpenFile(write(OverlongEntriesChm()))) << r.ErrorMessage().toStdString();
    const TStringList& files = r.Files();
    const qint64 stored = files.Objects(files.IndexOf(QStringLiteral("long-stored.htm")));
    const qint64 compressed = files.Objects(files.IndexOf(QStringLiteral("long-compressed.htm")));
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, QFileInfo(m_dir.filePath(QStringLiteral("help.chm"))).size());
    EXPECT_EQ(compressed, 4 * 32768 - 100);
    for (const char* name : {"long-stored.htm", "long-compressed.htm"}) {
        SCOPED_TRACE(name);
        try {
            r.GetFile(QLatin1String(name));
            ADD_FAILURE() << "read as listed";
        } catch (const ECHMFileError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("it runs past the end of its section ")))
                << e.what();
        }
        QFile sink(m_dir.filePath(QStringLiteral("copy")));
        ASSERT_TRUE(sink.open(QIODevice::WriteOnly));
        EXPECT_THROW(r.CopyFileTo(QLatin1String(name), sink), ECHMFileError);
    }
    EXPECT_TRUE(r.GetFile(QStringLiteral("a.htm")).startsWith("<html>"));
}

TEST_F(ReaderBounds, EntriesThatMultiplyTheirSectionDoNotOpen)
{
    // Names may share bytes up to twice the section and 64 MiB more; beyond, the help
    // would write the same bytes over and over.
    struct Case {
        const char* what;
        QByteArray bytes;
        bool opens;
    } cases[] = {
        {"three names of one stored MiB", OverlappingStoredEntries(3, kMiB), true},
        {"a hundred names of one stored MiB", OverlappingStoredEntries(100, kMiB), false},
        {"ten names of 2 compressed MiB", OverlappingEntriesBomb(10, 64), true},
        {"a hundred names of 1 compressed MiB", OverlappingEntriesBomb(100, 32), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCHMReader r;
        EXPECT_EQ(r.OpenFile(write(c.bytes)), c.opens);
        if (!c.opens) {
            EXPECT_TRUE(r.ErrorMessage().startsWith(QStringLiteral("its files add up to 10"))
                        && r.ErrorMessage().endsWith(QStringLiteral(
                            "MB: its entries overlap, and extracting them would write the same bytes over and over")))
                << r.ErrorMessage().toStdString();
        }
    }
}

TEST_F(ReaderBounds, AFailedOpenSaysWhyInPlainWords)
{
    const QString fifo = m_dir.filePath(QStringLiteral("pipe.chm"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString path;
        const char* reason;
    } cases[] = {
        {m_dir.filePath(QStringLiteral("missing.chm")), "No such file or directory"},
        {m_dir.path(), "it is a folder"},
        {fifo, "it is not a regular file"},
        {write("plain text", QStringLiteral("text.chm")), "it is not a compiled help file (no ITSF header)"},
        {write(OverlappingStoredEntries(100, kMiB), QStringLiteral("overlap.chm")), "its files add up to "},
    };
    for (const Case& c : cases) {
        TCHMReader r;
        EXPECT_FALSE(r.OpenFile(c.path));
        EXPECT_TRUE(r.ErrorMessage().startsWith(QLatin1String(c.reason))) << r.ErrorMessage().toStdString();
        EXPECT_FALSE(r.ErrorMessage().contains(c.path)) << "the caller names the file";
    }
}

TEST_F(ReaderBounds, SitemapsLargerThanMemoryAreReadAsTheyAreDecoded)
{
    // 70 MiB of contents, each entry 400 bytes, from about 80 KB of compressed data:
    // more than GetFile holds, fewer entries than the bound.
    const QByteArray head = "<html><body><ul>\n";
    const QByteArray item = sitemapItem("Topic " + QByteArray(300, 't'), "a.htm");
    const qint64 length = 70 * kMiB;
    const QByteArray page = "<html><body>A</body></html>";
    const QString chm = write(WritePeriodicTextChm({{QStringLiteral("contents.hhc"), {}, true, 0, length},
                                                    {QStringLiteral("index.hhk"), {}, true, 0, length},
                                                    {QStringLiteral("a.htm"), page}},
                                                   head, item, length));
    EXPECT_LT(QFileInfo(chm).size(), 200 * 1024);
    TCHMReader r;
    ASSERT_TRUE(r.OpenFile(chm)) << r.ErrorMessage().toStdString();
    const qint64 rest = (length - head.size()) % item.size();
    const qint64 expected = (length - head.size()) / item.size() + (rest >= item.indexOf("</object>") + 9 ? 1 : 0);
    ASSERT_LT(expected, TCHMReader::kMaxContentsEntries);
    const ContentsEntries contents = r.GetContents(QStringLiteral("contents.hhc"), true);
    EXPECT_EQ(qint64(contents.size()), expected);
    EXPECT_EQ(contents.back().local, QStringLiteral("a.htm"));
    EXPECT_TRUE(r.TakeNotes().isEmpty());

    // The index: its one keyword, filed once; held whole it would not fit.
    const TIndexList index = r.GetHHK(QByteArray());
    ASSERT_EQ(index.Count(), 1);
    EXPECT_EQ(index.Objects(0).Count(), 1);
    EXPECT_TRUE(r.GetIndexSitemaps(QByteArray()).empty());
    const QStringList notes = r.TakeNotes();
    EXPECT_TRUE(hasNote(notes, QStringLiteral("at 73400320 bytes it is too large to be held in memory"), true))
        << shown(notes);
}

TEST_F(ReaderBounds, ContentsAndIndexKeepTheirBoundAndSaySo)
{
    // 250,000 short contents entries; 210,000 index keywords, each its own.
    const QByteArray head = "<html><body><ul>\n";
    const QByteArray item = sitemapItem("T", "a.htm");
    QByteArray keywords = head;
    for (int i = 0; i < 210000; ++i)
        keywords += sitemapItem("k" + QByteArray::number(i), "a.htm");
    const qint64 length = head.size() + 250000 * item.size();
    const QString chm = write(WritePeriodicTextChm({{QStringLiteral("contents.hhc"), {}, true, 0, length},
                                                    {QStringLiteral("index.hhk"), keywords},
                                                    {QStringLiteral("a.htm"), "<html></html>"}},
                                                   head, item, length));
    TCHMReader r;
    ASSERT_TRUE(r.OpenFile(chm)) << r.ErrorMessage().toStdString();
    EXPECT_EQ(qint64(r.GetContents(QStringLiteral("contents.hhc"), true).size()), TCHMReader::kMaxContentsEntries);
    const TIndexList index = r.GetHHK(QByteArray());
    ASSERT_EQ(index.Count(), 1);
    EXPECT_EQ(index.Objects(0).Count(), TCHMReader::kMaxIndexKeywords);
    const QStringList notes = r.TakeNotes();
    EXPECT_TRUE(hasNote(notes, QStringLiteral("The contents \"contents.hhc\" have more than 200000 entries, merged "
                                              "help files included: 50000 entries are left out")))
        << shown(notes);
    EXPECT_TRUE(hasNote(notes, QStringLiteral("The index has more than 200000 keywords: 10000 keywords are left out")))
        << shown(notes);
}

TEST_F(ReaderBounds, ATagTooLongToHoldIsLeftOutOfItsSitemapWithALine)
{
    const QByteArray hhc = sitemap(sitemapItem("A", "a.htm") + "<p title=\""
                                   + QByteArray(THTMLParser::kMaxPieceMarkup, 'x') + "\">" + sitemapItem("B", "b.htm"));
    TCHMReader r;
    ASSERT_TRUE(r.OpenFile(write(WriteChm({{"contents.hhc", hhc, true}})))) << r.ErrorMessage().toStdString();
    const ContentsEntries contents = r.GetContents(QStringLiteral("contents.hhc"), true);
    ASSERT_EQ(contents.size(), 2u);
    EXPECT_EQ(contents[1].name, QStringLiteral("B"));
    const QStringList notes = r.TakeNotes();
    EXPECT_EQ(notes,
              QStringList{QStringLiteral("1 tags of the sitemap \"contents.hhc\" are longer than 1 MiB: left out")});
}

TEST_F(ReaderBounds, MergedHelpFilesAreReadOnceFromTheFolderTreeAndNoDeeperThanSixteen)
{
    // other.chm is merged by its name, by a link to it, and through this process's
    // descriptor of it; outside.chm lies beside the folder, pipe.chm is a named pipe.
    QDir dir(m_dir.path());
    ASSERT_TRUE(dir.mkdir(QStringLiteral("help")));
    const QString helpDir = dir.filePath(QStringLiteral("help"));
    const QByteArray other = WriteChm({{"o.hhc", sitemap(sitemapItem("Other", "o.htm"))}, {"o.htm", "<p>o</p>"}});
    writeFile(helpDir + QStringLiteral("/other.chm"), other);
    writeFile(dir.filePath(QStringLiteral("outside.chm")), other);
    ASSERT_TRUE(QFile::link(helpDir + QStringLiteral("/other.chm"), helpDir + QStringLiteral("/alias.chm")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(helpDir + QStringLiteral("/pipe.chm")).constData(), 0600), 0);
    QFile held(helpDir + QStringLiteral("/other.chm"));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    const QByteArray viaDescriptor = "/proc/self/fd/" + QByteArray::number(held.handle());
    // A chain of twenty help files, each merging the next.
    for (int i = 0; i < 20; ++i) {
        const QByteArray n = QByteArray::number(i);
        writeFile(helpDir + QStringLiteral("/c%1.chm").arg(i),
                  WriteChm({{"c.hhc", sitemap(sitemapItem("Chain " + n, "c.htm")
                                              + mergeItem("c" + QByteArray::number(i + 1) + ".chm::/c.hhc"))},
                            {"c.htm", "<p>c</p>"}}));
    }
    const QByteArray master =
        sitemap(sitemapItem("Master", "m.htm") + mergeItem("other.chm::/o.hhc") + mergeItem("alias.chm::/o.hhc")
                + mergeItem(viaDescriptor + "::/o.hhc") + mergeItem("../outside.chm::/o.hhc")
                + mergeItem("pipe.chm::/o.hhc") + mergeItem("master.chm::/m.hhc") + mergeItem("c0.chm::/c.hhc"));
    writeFile(helpDir + QStringLiteral("/master.chm"), WriteChm({{"m.hhc", master}, {"m.htm", "<p>m</p>"}}));

    TCHMReader r;
    ASSERT_TRUE(r.OpenFile(helpDir + QStringLiteral("/master.chm"))) << r.ErrorMessage().toStdString();
    QStringList read;
    for (const ContentsEntry& e : r.GetContents(QStringLiteral("m.hhc"), true))
        if (e.type != kContentsMergedHelp)
            read << e.name;
    QStringList expected{QStringLiteral("Master"), QStringLiteral("Other")};
    for (int i = 0; i < 15; ++i)
        expected << QStringLiteral("Chain %1").arg(i);
    EXPECT_EQ(read, expected);
    const QStringList notes = r.TakeNotes();
    const QString outsideOf = QStringLiteral("it lies outside the folder of %1/master.chm").arg(helpDir);
    EXPECT_TRUE(hasNote(
        notes,
        QStringLiteral("Merged help file \"%1\" is left out: %2").arg(QString::fromLatin1(viaDescriptor), outsideOf)))
        << shown(notes);
    EXPECT_TRUE(hasNote(
        notes, QStringLiteral("Merged help file \"%1/outside.chm\" is left out: %2").arg(m_dir.path(), outsideOf)))
        << shown(notes);
    EXPECT_TRUE(hasNote(notes, QStringLiteral("pipe.chm\" is left out: it is not a regular file"), true))
        << shown(notes);
    EXPECT_TRUE(
        hasNote(notes, QStringLiteral("c15.chm\" is left out: merged help files nest more than 16 deep there"), true))
        << shown(notes);
    // The master merging itself closes a cycle.
    EXPECT_TRUE(hasNote(notes, QStringLiteral("master.chm\" is left out: it closes a cycle"), true)) << shown(notes);
    EXPECT_EQ(notes.size(), 5) << shown(notes);
}

// The merged helps that were read are handed over open, in the order the
// contents meet them; a merge that closes a cycle, one of a help that is not
// there, and those past 64 helps are left out, each with a line, and the rest
// is read.
TEST_F(ReaderBounds, MergedHelpsAreHandedOverAndCyclesMissingOnesAndTheSixtyFifthAreLeftOut)
{
    const QString dir = m_dir.path();
    // a merges b and x (missing); b merges a back (a cycle) and c; c merges b (a cycle too).
    writeFile(dir + QStringLiteral("/a.chm"),
              WriteChm({{"a.hhc",
                         sitemap(sitemapItem("A", "a.htm") + mergeItem("B.CHM::/b.hhc") + mergeItem("x.chm::/x.hhc"))},
                        {"a.htm", "<p>a</p>"}}));
    writeFile(dir + QStringLiteral("/b.chm"),
              WriteChm({{"b.hhc",
                         sitemap(sitemapItem("B", "b.htm") + mergeItem("a.chm::/a.hhc") + mergeItem("c.chm::/c.hhc"))},
                        {"b.htm", "<p>b</p>"}}));
    writeFile(
        dir + QStringLiteral("/c.chm"),
        WriteChm({{"c.hhc", sitemap(sitemapItem("C", "c.htm") + mergeItem("b.chm::/b.hhc"))}, {"c.htm", "<p>c</p>"}}));
    TCHMReader r;
    ASSERT_TRUE(r.OpenFile(dir + QStringLiteral("/a.chm"))) << r.ErrorMessage().toStdString();
    MergedHelpFiles merged;
    QStringList read;
    for (const ContentsEntry& e : r.GetContents(QStringLiteral("a.hhc"), true, &merged))
        if (e.type != kContentsMergedHelp)
            read << e.name + u' ' + e.local;
    EXPECT_EQ(read, (QStringList{QStringLiteral("A a.htm"), QStringLiteral("B %1/B.CHM::\\b.htm").arg(dir),
                                 QStringLiteral("C %1/c.chm::\\c.htm").arg(dir)}));
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].reference, dir + QStringLiteral("/B.CHM"));
    EXPECT_EQ(merged[0].path, dir + QStringLiteral("/b.chm"));
    EXPECT_EQ(merged[1].reference, dir + QStringLiteral("/c.chm"));
    for (const MergedHelpFile& file : merged) {
        ASSERT_TRUE(file.reader);
        EXPECT_EQ(file.reader->Filename(), file.path);
        EXPECT_FALSE(file.reader->Files().isEmpty());
    }
    const QStringList notes = r.TakeNotes();
    EXPECT_EQ(notes,
              (QStringList{QStringLiteral("Merged help file \"%1/a.chm\" is left out: it closes a cycle: it is "
                                          "among the help files that merge it")
                               .arg(dir),
                           QStringLiteral("Merged help file \"%1/b.chm\" is left out: it closes a cycle: it is "
                                          "among the help files that merge it")
                               .arg(dir),
                           QStringLiteral("Merged help file \"%1/x.chm\" is left out: it is not found").arg(dir)}))
        << shown(notes);

    // 70 helps merged side by side: 64 are read.
    QByteArray many = sitemapItem("Many", "m.htm");
    for (int i = 0; i < 70; ++i) {
        const QByteArray n = QByteArray::number(i);
        writeFile(dir + QStringLiteral("/s%1.chm").arg(i),
                  WriteChm({{"s.hhc", sitemap(sitemapItem("S" + n, "s.htm"))}, {"s.htm", "<p>s</p>"}}));
        many += mergeItem("s" + n + ".chm::/s.hhc");
    }
    writeFile(dir + QStringLiteral("/many.chm"), WriteChm({{"m.hhc", sitemap(many)}, {"m.htm", "<p>m</p>"}}));
    TCHMReader m;
    ASSERT_TRUE(m.OpenFile(dir + QStringLiteral("/many.chm")));
    MergedHelpFiles sixtyFour;
    EXPECT_EQ(m.GetContents(QStringLiteral("m.hhc"), true, &sixtyFour).size(), 1u + 64u + 6u);
    EXPECT_EQ(sixtyFour.size(), 64u);
    const QStringList manyNotes = m.TakeNotes();
    EXPECT_EQ(manyNotes.size(), 6) << shown(manyNotes);
    EXPECT_TRUE(hasNote(manyNotes,
                        QStringLiteral("s64.chm\" is left out: more than 64 merged help files are read for "
                                       "one contents"),
                        true))
        << shown(manyNotes);
}

// A merged help is read when its path, links resolved, lies in the master's
// folder (the folder of the path the master was opened by, itself resolved) or
// below it: a link or a linked folder that leads outside is refused, a link to a
// help inside is read, also when the master is opened through a linked folder.
TEST_F(ReaderBounds, MergedHelpsLieInTheMastersFolderWithTheirLinksResolved)
{
    QDir dir(m_dir.path());
    for (const char* folder : {"m", "m/sub", "outside"})
        ASSERT_TRUE(dir.mkpath(QLatin1String(folder)));
    writeFile(dir.filePath(QStringLiteral("outside/o.chm")),
              WriteChm({{"o.hhc", sitemap(sitemapItem("Outside", "o.htm"))}, {"o.htm", "<p>o</p>"}}));
    writeFile(dir.filePath(QStringLiteral("m/sub/in.chm")),
              WriteChm({{"i.hhc", sitemap(sitemapItem("Inside", "i.htm"))}, {"i.htm", "<p>i</p>"}}));
    ASSERT_TRUE(QFile::link(QStringLiteral("../outside/o.chm"), dir.filePath(QStringLiteral("m/link.chm"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("../outside"), dir.filePath(QStringLiteral("m/dirlink"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("sub/in.chm"), dir.filePath(QStringLiteral("m/inlink.chm"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("m"), dir.filePath(QStringLiteral("mlink"))));
    writeFile(dir.filePath(QStringLiteral("m/master.chm")),
              WriteChm({{"m.hhc", sitemap(sitemapItem("Master", "m.htm") + mergeItem("link.chm::/o.hhc")
                                          + mergeItem("dirlink/o.chm::/o.hhc") + mergeItem("inlink.chm::/i.hhc"))},
                        {"m.htm", "<p>m</p>"}}));
    for (const char* folder : {"m", "mlink"}) {
        const QString master = dir.filePath(QLatin1String(folder)) + QStringLiteral("/master.chm");
        TCHMReader r;
        ASSERT_TRUE(r.OpenFile(master)) << r.ErrorMessage().toStdString();
        QStringList read;
        for (const ContentsEntry& e : r.GetContents(QStringLiteral("m.hhc"), true))
            if (e.type != kContentsMergedHelp)
                read << e.name;
        EXPECT_EQ(read, (QStringList{QStringLiteral("Master"), QStringLiteral("Inside")})) << folder;
        const QString outsideOf = QStringLiteral(" is left out: it lies outside the folder of %1").arg(master);
        const QStringList notes = r.TakeNotes();
        EXPECT_EQ(
            notes,
            (QStringList{QStringLiteral("Merged help file \"%1/link.chm\"").arg(QFileInfo(master).path()) + outsideOf,
                         QStringLiteral("Merged help file \"%1/dirlink/o.chm\"").arg(QFileInfo(master).path())
                             + outsideOf}))
            << shown(notes);
    }
}

// Thousands of merge entries naming one help in another case, one that is not
// there and one outside: the folder is listed once, each help read once, and
// each refusal is one line with its count. The run's question is asked before
// every entry, and a no ends the reading there.
TEST_F(ReaderBounds, RepeatedMergeEntriesCostOneLookUpAndOneLineAndTheRunMayStopThem)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("help")));
    const QString dir = m_dir.filePath(QStringLiteral("help"));
    writeFile(dir + QStringLiteral("/sub.chm"),
              WriteChm({{"s.hhc", sitemap(sitemapItem("Sub", "s.htm"))}, {"s.htm", "<p>s</p>"}}));
    writeFile(m_dir.filePath(QStringLiteral("out.chm")),
              WriteChm({{"o.hhc", sitemap(sitemapItem("Out", "o.htm"))}, {"o.htm", "<p>o</p>"}}));
    QByteArray items = sitemapItem("Master", "m.htm");
    for (int i = 0; i < 3000; ++i)
        items += mergeItem("SUB.CHM::/s.hhc") + mergeItem("gone.chm::/g.hhc") + mergeItem("../out.chm::/o.hhc");
    const QString master = dir + QStringLiteral("/master.chm");
    writeFile(master, WriteChm({{"m.hhc", sitemap(items)}, {"m.htm", "<p>m</p>"}}));
    {
        TCHMReader r;
        ASSERT_TRUE(r.OpenFile(master)) << r.ErrorMessage().toStdString();
        qint64 asked = 0;
        QStringList read;
        qint64 mergeLines = 0;
        for (const ContentsEntry& e :
             r.GetContents(QStringLiteral("m.hhc"), true, nullptr, [&asked] { return ++asked > 0; })) {
            if (e.type != kContentsMergedHelp)
                read << e.name;
            else
                ++mergeLines;
        }
        EXPECT_EQ(read, (QStringList{QStringLiteral("Master"), QStringLiteral("Sub")}));
        EXPECT_EQ(mergeLines, 9000 - 1);
        // Each entry once, the merged help's own too.
        EXPECT_EQ(asked, 1 + 9000 + 1);
        const QStringList notes = r.TakeNotes();
        EXPECT_EQ(notes,
                  (QStringList{QStringLiteral("Merged help file \"%1/gone.chm\" is left out: it is not found (3000 "
                                              "merge entries)")
                                   .arg(dir),
                               QStringLiteral("Merged help file \"%1/out.chm\" is left out: it lies outside the "
                                              "folder of %2 (3000 merge entries)")
                                   .arg(m_dir.path(), master)}))
            << shown(notes);
    }
    {
        // A no at the hundred-and-first question: the master's entry, the
        // merged help's, 97 merge lines, and nothing after.
        TCHMReader r;
        ASSERT_TRUE(r.OpenFile(master)) << r.ErrorMessage().toStdString();
        qint64 asked = 0;
        const ContentsEntries entries =
            r.GetContents(QStringLiteral("m.hhc"), true, nullptr, [&asked] { return ++asked <= 100; });
        EXPECT_EQ(asked, 101);
        EXPECT_EQ(entries.size(), 99u);
    }
}
