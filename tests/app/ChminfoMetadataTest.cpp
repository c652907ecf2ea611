// What chminfo shows of a help file's metadata, for help files in several code pages.

#include "support/Chmcmd.h"
#include "support/OddHelps.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// Runs chminfo with "--system" and returns the text after "name=" from the first output line that
// starts with it. Output is split on "\n" only, so the match must sit at the very start of a line.
QString systemValue(const QString& chm, const QString& name)
{
    const TarvelRunner::Result r = TarvelRunner().runChminfo({chm, QStringLiteral("--system")});
    for (const QString& line : QString::fromUtf8(r.out).split(u'\n'))
        if (line.startsWith(name + u'='))
            return line.mid(name.size() + 1);
    // When no line matches, this returns a marker that names the key instead of an empty string,
    // so a failed comparison shows which key chminfo left out.
    return QStringLiteral("<no %1 line>").arg(name);
}

} // namespace

// Each case builds a one-page help with chmcmd, with the title stored in the given code page under
// the given language identifier. chminfo must read back the same Unicode title, the code page as a
// decimal number and the default topic.
TEST(ChminfoMetadata, TitlesComeOutAsTheAuthorWroteThemInTheHelpFilesCodePage)
{
    struct Case {
        quint16 lcid;
        int codePage;
        QString title;
    } cases[] = {
        {0x0409, 1252, QStringLiteral("Café – Help €")},
        {0x0804, 936, QStringLiteral("中文帮助文件")},
        {0x0411, 932, QStringLiteral("日本語のヘルプ・ファイル")},
        {0x0419, 1251, QStringLiteral("Справка")},
    };
    // Every case needs chmcmd to build its help file.
    TARVEL_NEED_TOOL("chmcmd");
    for (const Case& c : cases) {
        ChmcmdProject p;
        p.title = c.title;
        p.titleCodePage = c.codePage;
        p.lcid = c.lcid;
        p.defaultTopic = QStringLiteral("index.htm");
        p.files = {{QStringLiteral("index.htm"), "<html><body>x</body></html>"}};
        const QString chm = BuildChm(p);
        // An empty path means the build failed, so the test stops here rather than running chminfo
        // on no file.
        ASSERT_FALSE(chm.isEmpty());
        EXPECT_EQ(systemValue(chm, QStringLiteral("Title")), c.title);
        // The code page is compared as decimal text: 936 must print as "936", while the LCID in
        // the corpus test prints as hex such as "0x0414".
        EXPECT_EQ(systemValue(chm, QStringLiteral("CodePage")), QString::number(c.codePage));
        EXPECT_EQ(systemValue(chm, QStringLiteral("DefaultTopic")), u"index.htm");
    }
}

// Help files from the corpus's "valid" folder, compiled elsewhere. The LCID must print as "0x"
// with four lower-case hex digits, as in "0x040c".
TEST(ChminfoMetadata, CorpusTitles)
{
    TARVEL_NEED_CORPUS();
    const QString corpus = corpusDir();
    struct Case {
        const char* file;
        QString title;
        const char* lcid;
    } cases[] = {
        {"pychm_example.chm", QStringLiteral("test1"), "0x0414"},
        {"rschmlib_topics.classic.chm", QStringLiteral("Innovasys RealWorld"), "0x0809"},
        {"tika_cmak_ops.CHM", QStringLiteral("Kit d’administration de Connection Manager"), "0x040c"},
        {"tika_testChm.chm", QStringLiteral("HTML Help ActiveX Control Reference"), "0x0409"},
    };
    for (const Case& c : cases) {
        const QString chm = corpus + QStringLiteral("/valid/") + QString::fromLatin1(c.file);
        // The file name is streamed into each failure, because one loop covers several files.
        EXPECT_EQ(systemValue(chm, QStringLiteral("Title")), c.title) << c.file;
        EXPECT_EQ(systemValue(chm, QStringLiteral("LCID")), QString::fromLatin1(c.lcid)) << c.file;
    }
}

TEST(ChminfoMetadata, SampleInspections)
{
    TARVEL_NEED_SAMPLE();
    const QString chm = sampleChm();
    // Each call to show starts a fresh chminfo process for one option and returns its whole
    // standard output as UTF-8.
    const auto show = [&](const char* option) {
        return QString::fromUtf8(TarvelRunner().runChminfo({chm, QString::fromLatin1(option)}).out);
    };
    EXPECT_TRUE(show("--toc").contains(QStringLiteral("\tRésumé\tguide\\résumé.htm\t\t1\n")));
    // Contents lines are tab-separated. "Welcome" has a path and ends in 1; "Getting started" has
    // no path and ends in 0. Paths keep the help's backslashes.
    EXPECT_TRUE(show("--toc").startsWith(QStringLiteral("Welcome\thtml\\welcome.htm\t\t1\nGetting started\t\t\t0\n")));
    EXPECT_TRUE(show("--index").contains(QStringLiteral("html\\options.htm\tbatch mode\toptions\n")));
    EXPECT_TRUE(show("--keywords").contains(QStringLiteral("batch mode\thtml\\batch.htm\n")));
    // The whole output is compared. Each popup's identifier, numeric or named, stands on its own
    // line, followed by its text lines indented by two spaces.
    EXPECT_EQ(show("--popups"), QStringLiteral("100\n  The sample's first popup text.\nIDH_OPTIONS\n"
                                               "  Options change how a conversion runs.\n"
                                               "  They are described on the options page.\n"));
    EXPECT_TRUE(show("--windows").startsWith(QStringLiteral("main\n  Caption=Tarvel Sample Help\n")));
}

TEST(ChminfoMetadata, AnOlderCompilersShortLocaleRecordKeepsTheRecordsAfterIt)
{
    // Version 2 "#SYSTEM" with a 28-byte locale record: the title, default topic
    // and window after it are read in step, the title in the locale's code page.
    QTemporaryDir dir;
    const QString chm = dir.filePath(QStringLiteral("old.chm"));
    writeFile(chm, OlderSystemChm());
    // The Cyrillic title can only come out right if it is read in code page 1251, the one checked
    // below for LCID 0x0419.
    EXPECT_EQ(systemValue(chm, QStringLiteral("Title")), QStringLiteral("SAS.Планета"));
    EXPECT_EQ(systemValue(chm, QStringLiteral("DefaultTopic")), QStringLiteral("Topic10.htm"));
    EXPECT_EQ(systemValue(chm, QStringLiteral("MainWindow")), QStringLiteral("main"));
    EXPECT_EQ(systemValue(chm, QStringLiteral("LCID")), QStringLiteral("0x0419"));
    EXPECT_EQ(systemValue(chm, QStringLiteral("CodePage")), QStringLiteral("1251"));
    EXPECT_EQ(systemValue(chm, QStringLiteral("FullTextSearch")), QStringLiteral("1"));
}

TEST(ChminfoMetadata, IndexKeywordsThatDifferOnlyInCaseStayApart)
{
    // Keywords are one only when their text is the same; targets when their
    // paths match without regard to case and their anchors exactly.
    QTemporaryDir dir;
    const QString chm = dir.filePath(QStringLiteral("case.chm"));
    writeFile(chm, CaseKeywordsChm());
    // The exit status is checked, with standard error shown on failure, before the exact output is
    // compared.
    const TarvelRunner::Result r = TarvelRunner().runChminfo({chm, QStringLiteral("--index")});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // Exact comparison: "-a" and "-A" keep two lines under anchors that differ only in case, and
    // "-t" and "-T" keep two lines under the same path.
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("options.htm#a\t-a command-line option\n"
                                                       "options.htm#A\t-A command-line option\n"
                                                       "options.htm\t-t command-line option\n"
                                                       "options.htm\t-T command-line option\n"));
}
