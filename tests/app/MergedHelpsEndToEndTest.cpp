// A master help that merges others (support/HelpSets), converted end to end by
// the tarvel program with each writer (kWriterArguments) into one .qch, read
// back: the merged helps' files below folders of their own, their contents in
// place, the index merged, the links between the helps relative links that
// resolve, the cycle and the missing help left out with a line; and with
// -nomerge the master alone, as before.

#include "support/HelpSets.h"
#include "support/QchFile.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel::test;

namespace {

// A relative link of the page `from` as a path from the top of the Qt help file.
QString fromTop(const QString& from, const QString& link)
{
    const QString folder = from.contains(u'/') ? from.left(from.lastIndexOf(u'/') + 1) : QString();
    return QDir::cleanPath(folder + link);
}

QStringList contentsLines(const QchFile& qch)
{
    QStringList out;
    for (const QchFile::ContentsEntry& e : qch.contents)
        out << QStringLiteral("%1 %2 %3").arg(e.depth).arg(e.title, e.ref);
    return out;
}

class MergedHelpsEndToEnd : public ::testing::TestWithParam<QStringList> {
protected:
    void SetUp() override
    {
        TARVEL_NEED_TOOL("chmcmd");
        TARVEL_NEED_GENERATOR();
        m_master = BuildMergedHelpSet(m_dir.path());
        ASSERT_FALSE(m_master.isEmpty());
        m_user = std::make_unique<TarvelRunner>(qhelpgeneratorPath());
    }

    QString output() const { return m_dir.filePath(QStringLiteral("out.qch")); }

    TarvelRunner::Result convert(const QStringList& more = {}) const
    {
        return m_user->run(QStringList{m_master, QStringLiteral("-o"), output()} + more + GetParam());
    }

    QTemporaryDir m_dir;
    QString m_master;
    std::unique_ptr<TarvelRunner> m_user;
};

} // namespace

TEST_P(MergedHelpsEndToEnd, TheMergedHelpsGoIntoOneQtHelpFileWithTheirContentsInPlace)
{
    const TarvelRunner::Result r = convert();
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    QchFile qch;
    ASSERT_TRUE(qch.read(output())) << qch.error().toStdString();
    const QStringList files = qch.sortedFileNames();
    // The master's own folder "Tutorial" keeps its name; the merged tutorial takes the next.
    EXPECT_EQ(files, (QStringList{"intro.htm", "lessons/lesson1.htm", "reference/api/func.htm", "tutorial-2/start.htm",
                                  "tutorial/notes.htm"}));
    EXPECT_EQ(
        contentsLines(qch),
        (QStringList{"0 Master Help intro.htm", "1 Intro intro.htm", "1 Notes tutorial/notes.htm",
                     "1 Tutorial tutorial-2/start.htm", "2 Start tutorial-2/start.htm", "2 Lessons lessons/lesson1.htm",
                     "3 Lesson 1 lessons/lesson1.htm", "1 Reference reference/api/func.htm",
                     "2 Functions reference/api/func.htm", "1 Function reference/api/func.htm"}))
        << contentsLines(qch).join(u'\n').toStdString();
    QStringList keywords;
    for (const QchFile::Keyword& k : qch.keywords) {
        keywords << k.name + u' ' + k.ref;
        EXPECT_FALSE(k.placeholder) << k.name.toStdString();
    }
    keywords.sort();
    EXPECT_EQ(keywords,
              (QStringList{"Common intro.htm", "Common tutorial-2/start.htm", "Func reference/api/func.htm",
                           "Intro intro.htm", "Start tutorial-2/start.htm", "common reference/api/func.htm"}));

    // Every link between the helps leads to a page of the file; the one into the
    // help that is not there stays, on a line of its own.
    int links = 0;
    for (const QchFile::File& f : qch.files) {
        for (const QString& href : HrefsOf(f.data)) {
            SCOPED_TRACE(f.name.toStdString() + " " + href.toStdString());
            if (href.startsWith(QLatin1String("ms-its:missing.chm"))) {
                EXPECT_EQ(href, QStringLiteral("ms-its:missing.chm::/gone.htm"));
                continue;
            }
            EXPECT_FALSE(href.contains(u':')) << "still an address";
            EXPECT_TRUE(qch.refNamesFile(fromTop(f.name, href)));
            ++links;
        }
    }
    EXPECT_EQ(links, 15);
    const QStringList intro = HrefsOf(qch.findFile(QStringLiteral("intro.htm"))->data);
    EXPECT_EQ(intro, (QStringList{"tutorial-2/start.htm", "tutorial-2/start.htm#top", "reference/api/func.htm",
                                  "reference/api/func.htm#Usage", "lessons/lesson1.htm",
                                  "ms-its:missing.chm::/gone.htm", "tutorial/notes.htm"}));
    EXPECT_EQ(HrefsOf(qch.findFile(QStringLiteral("lessons/lesson1.htm"))->data),
              (QStringList{"../tutorial-2/start.htm", "../intro.htm"}));

    const QString log = r.log();
    for (
        const char* line :
        {"Merged help file \"%1/tutorial.chm\" is converted with it, into the folder \"tutorial-2\"",
         "Merged help file \"%1/lessons.chm\" is converted with it, into the folder \"lessons\"",
         "Merged help file \"%1/reference.chm\" is converted with it, into the folder \"reference\"",
         "Merged help file \"%1/tutorial.chm\" is left out: it closes a cycle: it is among the help files that merge it",
         "Merged help file \"%1/missing.chm\" is left out: it is not found",
         "Links in pages that point into the help file \"missing.chm\", which is not converted with this one: 1"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line).arg(m_dir.path()))) << line << "\n" << r.describe();
    EXPECT_FALSE(log.contains(QLatin1String("which is not part of this Qt help file"))) << r.describe();
    EXPECT_FALSE(log.contains(QLatin1String("Links in pages that point to files not in the help file")))
        << r.describe();
}

TEST_P(MergedHelpsEndToEnd, WithoutRewritingNamesKeepTheirCaseAndLinksTakeIt)
{
    const TarvelRunner::Result r = convert({QStringLiteral("-norewrite")});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    QchFile qch;
    ASSERT_TRUE(qch.read(output())) << qch.error().toStdString();
    ASSERT_NE(qch.findFile(QStringLiteral("tutorial-2/start.htm")), nullptr);
    ASSERT_NE(qch.findFile(QStringLiteral("reference/api/Func.htm")), nullptr);
    EXPECT_EQ(HrefsOf(qch.findFile(QStringLiteral("intro.htm"))->data),
              (QStringList{"tutorial-2/start.htm", "tutorial-2/start.htm#top", "reference/api/Func.htm",
                           "reference/api/Func.htm#Usage", "lessons/lesson1.htm", "ms-its:missing.chm::/gone.htm",
                           "Tutorial/notes.htm"}));
    EXPECT_EQ(HrefsOf(qch.findFile(QStringLiteral("Tutorial/notes.htm"))->data),
              (QStringList{"../intro.htm", "../tutorial-2/start.htm"}));
}

TEST_P(MergedHelpsEndToEnd, WithoutMergingTheMasterConvertsAlone)
{
    const TarvelRunner::Result r = convert({QStringLiteral("-nomerge")});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    QchFile qch;
    ASSERT_TRUE(qch.read(output())) << qch.error().toStdString();
    const QStringList files = qch.sortedFileNames();
    EXPECT_EQ(files, (QStringList{"intro.htm", "tutorial/notes.htm"}));
    // The merged helps' entries are left out, each help with a line; the entry
    // that points into one by address stays, as any into another help file.
    EXPECT_EQ(contentsLines(qch),
              (QStringList{"0 Master Help intro.htm", "1 Intro intro.htm", "1 Notes tutorial/notes.htm",
                           "1 Function reference.chm#:/api/func.htm"}))
        << contentsLines(qch).join(u'\n').toStdString();
    for (const char* file : {"tutorial.chm", "Reference.CHM", "missing.chm", "reference.chm"})
        EXPECT_TRUE(r.log().contains(
            QStringLiteral("Merged help file \"%1/%2\" is left out: merged help files are not converted with it")
                .arg(m_dir.path(), QLatin1String(file))))
            << file << r.describe();
    EXPECT_FALSE(r.log().contains(QLatin1String("is converted with it"))) << r.describe();
}

INSTANTIATE_TEST_SUITE_P(Writers, MergedHelpsEndToEnd, ::testing::ValuesIn(kWriterArguments));
