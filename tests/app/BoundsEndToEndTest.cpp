// Small crafted help files that would multiply what they hold, converted end to
// end by the tarvel program with each writer (kWriterArguments) and the .qch read
// back: string pools without an end, merged help files reached through other
// names, entries that run past their section, a contents larger than memory, file
// names with control characters, and entries that overlap their section a
// thousand times. Time and memory of the large versions: bench/bombs.

#include "support/ChmWriter.h"
#include "support/CraftedChm.h"
#include "support/QchFile.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tarvel::test;

namespace {

QByteArray sitemapItem(const QByteArray& name, const QByteArray& local)
{
    return "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" + name
           + "\"><param name=\"Local\" value=\"" + local + "\"></object>\n";
}

QByteArray sitemap(const QByteArray& items)
{
    return "<html><body><ul>\n" + items + "</ul></body></html>\n";
}

class BoundsEndToEnd : public ::testing::TestWithParam<QStringList> {
protected:
    void SetUp() override
    {
        TARVEL_NEED_GENERATOR();
        m_user = std::make_unique<TarvelRunner>(qhelpgeneratorPath());
    }

    QString output() const { return m_dir.filePath(QStringLiteral("out.qch")); }

    // Converts chm into out.qch with the writer of this run.
    TarvelRunner::Result convert(const QString& chm) const
    {
        return m_user->run(QStringList{chm, QStringLiteral("-o"), output()} + GetParam());
    }

    QString write(const QByteArray& bytes, const QString& name = QStringLiteral("help.chm")) const
    {
        const QString path = m_dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TarvelRunner> m_user;
};

} // namespace

TEST_P(BoundsEndToEnd, StringPoolsWithoutAnEndConvert)
{
    // 2 MiB of "a" without a zero byte behind three windows, a thousand context
    // identifiers and 1,600 keyword pairs.
    const TarvelRunner::Result r = convert(write(EndlessStringPoolChm(2 * 1024 * 1024, 3, 1000, 1600)));
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    QchFile qch;
    ASSERT_TRUE(qch.read(output())) << qch.error().toStdString();
    ASSERT_NE(qch.findFile(QStringLiteral("a.htm")), nullptr);
    ASSERT_EQ(qch.contents.size(), 1u);
    EXPECT_EQ(qch.contents[0].ref, QStringLiteral("a.htm"));
    EXPECT_TRUE(m_user->tmpLeftovers().isEmpty());
}

TEST_P(BoundsEndToEnd, MergedHelpFilesAreReadOnceWhateverTheirNames)
{
    // other.chm merged by its name, by a link to it, through descriptors of the
    // process and from above the folder: its entry comes once.
    QDir dir(m_dir.path());
    ASSERT_TRUE(dir.mkdir(QStringLiteral("help")));
    const QString helpDir = dir.filePath(QStringLiteral("help"));
    writeFile(helpDir + QStringLiteral("/other.chm"),
              WriteChm({{"o.hhc", sitemap(sitemapItem("Other", "o.htm"))}, {"o.htm", "<p>other</p>"}}));
    ASSERT_TRUE(QFile::link(helpDir + QStringLiteral("/other.chm"), helpDir + QStringLiteral("/alias.chm")));
    QByteArray merges;
    for (const QByteArray& name :
         {QByteArray("other.chm"), QByteArray("alias.chm"), QByteArray("ALIAS.CHM"), QByteArray("../help/other.chm"),
          QByteArray("/proc/self/fd/3"), QByteArray("/proc/self/fd/4"), QByteArray("/proc/self/fd/5"),
          QFile::encodeName(helpDir) + "/master.chm"})
        merges += "<li><object type=\"text/sitemap\"><param name=\"Merge\" value=\"" + name + "::/o.hhc\"></object>\n";
    const QString master = helpDir + QStringLiteral("/master.chm");
    writeFile(master,
              WriteChm({{"m.hhc", sitemap(sitemapItem("Master", "m.htm") + merges)}, {"m.htm", "<p>master</p>"}}));
    const TarvelRunner::Result r = convert(master);
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    QchFile qch;
    ASSERT_TRUE(qch.read(output())) << qch.error().toStdString();
    QStringList titles;
    for (const QchFile::ContentsEntry& e : qch.contents)
        titles << e.title;
    EXPECT_EQ(titles.count(QStringLiteral("Other")), 1) << titles.join(u", ").toStdString();
    EXPECT_EQ(titles.count(QStringLiteral("Master")), 1) << titles.join(u", ").toStdString();
}

TEST_P(BoundsEndToEnd, EntriesPastTheirSectionAreLeftOutWithALine)
{
    // Entries that claim 2^40 and 2^50 bytes are refused by that length; one that
    // claims 3 GiB of a small stored section is read as far as the section goes.
    const QByteArray page = "<html><head><title>A</title></head><body><p>A page.</p></body></html>";
    const QString chm =
        write(WriteRepeatedByteChm({{QStringLiteral("a.htm"), page},
                                    {QStringLiteral("contents.hhc"), sitemap(sitemapItem("A", "a.htm"))},
                                    {QStringLiteral("short-stored.htm"), {}, false, 0, qint64(3) << 30},
                                    {QStringLiteral("long-stored.htm"), {}, false, 0, qint64(1) << 40},
                                    {QStringLiteral("long-compressed.htm"), {}, true, 100, qint64(1) << 50}},
                                   4, 4));
    const TarvelRunner::Result r = convert(chm);
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_TRUE(r.log().contains(QLatin1String("Cannot extract \"short-stored.htm\": ")));
    EXPECT_TRUE(r.log().contains(QLatin1String("it runs past the end of its section"))) << r.describe();
    for (const auto& [name, length] :
         {std::pair("long-stored.htm", qint64(1) << 40), std::pair("long-compressed.htm", qint64(1) << 50)})
        EXPECT_TRUE(r.log().contains(QStringLiteral("Cannot extract \"%1\": its entry states a length of %2 bytes")
                                         .arg(QLatin1String(name))
                                         .arg(length)))
            << r.describe();
    EXPECT_FALSE(r.log().contains(QLatin1String("free space"))) << r.describe();
    QchFile qch;
    ASSERT_TRUE(qch.read(output())) << qch.error().toStdString();
    EXPECT_NE(qch.findFile(QStringLiteral("a.htm")), nullptr);
    EXPECT_EQ(qch.findFile(QStringLiteral("long-stored.htm")), nullptr);
}

TEST_P(BoundsEndToEnd, APageOf4GiBOrMoreIsRefusedBeforeItIsRead)
{
    // A page whose entry claims 4 GiB + 64 KiB of a compressed section of four
    // frames: the claim, not what the section holds, refuses it, in either
    // writer, before a byte is read. Decoding a real page of that size:
    // bench/bombs.
    const qint64 claimed = (qint64(1) << 32) + 65536;
    const QByteArray page = "<html><head><title>A</title></head><body><p>A page.</p></body></html>";
    const QString chm =
        write(WriteRepeatedByteChm({{QStringLiteral("a.htm"), page},
                                    {QStringLiteral("contents.hhc"), sitemap(sitemapItem("A", "a.htm"))},
                                    {QStringLiteral("huge.htm"), {}, true, 0, claimed},
                                    {QStringLiteral("small.htm"), {}, true, 0, 1000}},
                                   4, 4));
    const TarvelRunner::Result r = convert(chm);
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_TRUE(r.log().contains(QStringLiteral("Cannot extract \"huge.htm\": its entry states a length of %1 bytes: "
                                                "a Qt help file holds files of less than 4 GiB")
                                     .arg(claimed)))
        << r.describe();
    QchFile qch;
    ASSERT_TRUE(qch.read(output())) << qch.error().toStdString();
    EXPECT_NE(qch.findFile(QStringLiteral("small.htm")), nullptr);
    EXPECT_EQ(qch.findFile(QStringLiteral("huge.htm")), nullptr);
    EXPECT_TRUE(m_user->tmpLeftovers().isEmpty());
}

TEST_P(BoundsEndToEnd, AContentsLargerThanMemoryConvertsWhole)
{
    // 70 MiB of contents in 80 KB: 8,900 entries of 8 KB, each naming the page.
    const QByteArray head = "<html><body><ul>\n";
    const QByteArray item = sitemapItem("Topic " + QByteArray(8000, 't'), "a.htm");
    const qint64 length = 70 * 1024 * 1024;
    const QString chm = write(WritePeriodicTextChm({{QStringLiteral("contents.hhc"), {}, true, 0, length},
                                                    {QStringLiteral("a.htm"), "<html><body>A</body></html>"}},
                                                   head, item, length));
    const TarvelRunner::Result r = convert(chm);
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    QchFile qch;
    ASSERT_TRUE(qch.read(output())) << qch.error().toStdString();
    const qint64 rest = (length - head.size()) % item.size();
    const qint64 expected = (length - head.size()) / item.size() + (rest >= item.indexOf("</object>") + 9 ? 1 : 0);
    qint64 topics = 0;
    for (const QchFile::ContentsEntry& e : qch.contents)
        topics += e.ref == u"a.htm" && e.title.startsWith(u"Topic ") ? 1 : 0;
    EXPECT_EQ(topics, expected);
}

TEST_P(BoundsEndToEnd, FileNamesWithControlCharactersAreKeptAndFound)
{
    // A page whose name holds a CR, linked from another page and from the contents.
    const QByteArray page = "<html><body><p>Broken line</p></body></html>";
    const QByteArray start = "<html><body><a href=\"Line%0DBreak.htm#x\">next</a></body></html>";
    const QString chm = write(WriteChm(
        {{"Line\rBreak.htm", page},
         {"start.htm", start},
         {"toc.hhc", sitemap(sitemapItem("Start", "start.htm") + sitemapItem("Broken", "Line%0DBreak.htm"))}}));
    const TarvelRunner::Result r = convert(chm);
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    QchFile qch;
    ASSERT_TRUE(qch.read(output())) << qch.error().toStdString();
    const QchFile::File* kept = qch.findFile(QStringLiteral("line_break.htm"));
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->data.contains("Broken line"));
    const auto broken = std::find_if(qch.contents.cbegin(), qch.contents.cend(),
                                     [](const QchFile::ContentsEntry& e) { return e.title == u"Broken"; });
    ASSERT_NE(broken, qch.contents.cend());
    EXPECT_EQ(broken->ref, QStringLiteral("line_break.htm"));
    const QchFile::File* linking = qch.findFile(QStringLiteral("start.htm"));
    ASSERT_NE(linking, nullptr);
    const qsizetype href = linking->data.indexOf("href=\"");
    ASSERT_GE(href, 0);
    const QByteArray link = linking->data.mid(href + 6, linking->data.indexOf('"', href + 6) - href - 6);
    EXPECT_TRUE(qch.refNamesFile(QUrl::fromPercentEncoding(link))) << link.constData();
}

TEST_P(BoundsEndToEnd, EntriesThatOverlapTheirSectionAThousandTimesAreRefused)
{
    // 2,000 names of one stored megabyte would write 2 GB.
    writeFile(output(), "old output");
    const QString chm = write(OverlappingStoredEntries(2000, 1024 * 1024));
    const TarvelRunner::Result r = convert(chm);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.log().contains(QStringLiteral("Cannot open CHM file ") + chm)) << r.describe();
    EXPECT_EQ(readFile(output()), QByteArray("old output"));
    EXPECT_TRUE(m_user->tmpLeftovers().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Writers, BoundsEndToEnd, ::testing::ValuesIn(kWriterArguments));
