// The conversion run as its host sees it: every line with its error mark, the
// questions "may I go on" before each file and while the generator runs, and the
// kept folder shown by the host whoever that is.

#include "qthelp/run/ConversionRun.h"

#include "support/ChmWriter.h"
#include "support/FakeGenerator.h"
#include "support/KeywordTreeBytes.h"
#include "support/RecordingHost.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <new>
#include <vector>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

class ConversionRunTest : public ::testing::Test {
protected:
    ConversionRunTest()
    {
        m_settings.edCHM = m_dir.filePath(QStringLiteral("help.chm"));
        writeFile(
            m_settings.edCHM,
            WriteChm({{"#SYSTEM", "s"}, {"a.htm", "<p>a</p>"}, {"b.htm", "<p>b</p>"}, {"img/c.png", "png", true}}));
        m_settings.EdQCH = m_dir.filePath(QStringLiteral("out/help.qch"));
        QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
        m_settings.edNamespace = QStringLiteral("org.example.help");
        m_settings.edVirtualFolder = QStringLiteral("help");
        qputenv("TMPDIR", m_tmp.path().toUtf8());
    }
    ~ConversionRunTest() override { qunsetenv("TMPDIR"); }

    // A generator that notes that it ran, then runs script.
    void useGenerator(const QByteArray& script)
    {
        m_settings.EdQtHelpGenerator =
            WriteFakeGenerator(m_dir.filePath(QStringLiteral("fake-qhelpgenerator")),
                               ": > '" + m_dir.filePath(QStringLiteral("generator-ran")).toUtf8() + "'\n" + script);
    }
    // A help whose page html/Page.htm holds an ALink control with three topics
    // (written as an added list page) and a KLink control with one.
    QByteArray helpControlHelp() const
    {
        const KeywordLookupFiles lookup = lookupFor({"html/a.htm", "html/b.htm", "html/c.htm"});
        const QByteArray control = "classid=\"clsid:adb880a6-d8ff-11cf-9377-00aa003b7a11\" style=\"display:none\"";
        const QByteArray page =
            "<html><head><title>Page</title></head><body>"
            "<a href=\"javascript:hhobj_1.Click()\">see also</a> <a href=\"JavaScript:HHOBJ_2.Click()\">k</a>"
            "<object id=hhobj_1 "
            + control
            + "><param name=Command value=ALink>"
              "<param name=Item1 value=\"\"><param name=Item2 value=\"Alpha;beta\"></object>"
              "<object id=hhobj_2 "
            + control
            + "><param name=Command value=KLink>"
              "<param name=Item2 value=\"kay\"></object></body></html>";
        return WriteChm({{"#SYSTEM", "s"},
                         {"#URLSTR", lookup.urlstr},
                         {"#URLTBL", lookup.urltbl},
                         {"#TOPICS", lookup.topics},
                         {"$WWAssociativeLinks/BTree", tree({{{"Alpha", {0, 1}}, {"Beta", {2, 0}}}})},
                         {"html/a.htm", "<title>A</title>"},
                         {"html/b.htm", "<title>B</title>"},
                         {"html/c.htm", "<title>C</title>"},
                         {"html/Page.htm", page},
                         {"index.hhk", "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Kay\">"
                                       "<param name=\"Local\" value=\"html/C.htm\"></object></ul>"}});
    }

    bool generatorRan() const { return QFile::exists(m_dir.filePath(QStringLiteral("generator-ran"))); }
    QStringList tempLeftovers() const
    {
        return QDir(m_tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    int argc = 0;
    QCoreApplication m_app{argc, nullptr};
    QTemporaryDir m_dir;
    QTemporaryDir m_tmp;
    ConversionSettings m_settings;
};

} // namespace

// Each writer in turn: Tarvel's own, and Qt's generator on extracted files.
struct Writer {
    bool generator;
    RunStage stage; // of the files
};
std::vector<Writer> Writers()
{
    if (!kGeneratorRunsInProcess)
        return {{false, RunStage::Writing}};
    return {{false, RunStage::Writing}, {true, RunStage::Extracting}};
}

TEST_F(ConversionRunTest, TheHostIsAskedBeforeEveryFileAndMayStopTheRun)
{
    useGenerator(": > \"$3\"\n");
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.generator ? "qhelpgenerator" : "Tarvel's writer");
        m_settings.cbUseQhelpgenerator = writer.generator;
        for (int allowed : {0, 1, 2}) {
            SCOPED_TRACE(allowed);
            RecordingHost host;
            host.allowedFiles = allowed;
            ConversionRun run(m_settings, host);
            run.run();
            EXPECT_EQ(host.questions, QList<RunStage>(allowed + 1, writer.stage));
            EXPECT_EQ(run.resultCode(), 1) << "a stopped run produced nothing";
            EXPECT_TRUE(host.errorLines().isEmpty()) << "stopping is the host's decision, not an error of the run";
            EXPECT_FALSE(host.hasLine(QStringLiteral("Start fake-qhelpgenerator")));
            EXPECT_FALSE(QFile::exists(m_settings.EdQCH));
            EXPECT_TRUE(tempLeftovers().isEmpty()) << tempLeftovers().join(u' ').toStdString();
            EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("out")))
                          .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList())
                << "no staging file is left beside the output";
        }

        // Asked once the contents are read (before each entry of a contents
        // sitemap; this help has none), before each listed file (three), once
        // after the last, and with Tarvel's writer once more before the output
        // is replaced; the generator gets to run when it is the writer.
        QFile::remove(m_dir.filePath(QStringLiteral("generator-ran")));
        RecordingHost host;
        ConversionRun run(m_settings, host);
        run.run();
        EXPECT_EQ(run.resultCode(), 0) << host.errorLines().join(u'\n').toStdString();
        EXPECT_EQ(host.questions.count(writer.stage), writer.generator ? 5 : 6);
        EXPECT_EQ(generatorRan(), writer.generator);
        EXPECT_TRUE(QFile::exists(m_settings.EdQCH));
        EXPECT_TRUE(host.shownFolders.isEmpty()) << "nothing kept, nothing to show";
        QFile::remove(m_settings.EdQCH);
    }
}

// The listed files (not "#SYSTEM") with their sizes: a.htm 8, b.htm 8, img/c.png 3
// bytes; the count starts at nothing, grows by one file, and ends complete; the
// generator's stage follows when it writes the .qch.
TEST_F(ConversionRunTest, TheHostFollowsTheFilesByCountAndBytes)
{
    useGenerator(": > \"$3\"\n");
    using P = RecordingHost::Progress;
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.generator ? "qhelpgenerator" : "Tarvel's writer");
        m_settings.cbUseQhelpgenerator = writer.generator;
        RecordingHost host;
        ConversionRun run(m_settings, host);
        run.run();
        ASSERT_EQ(run.resultCode(), 0) << host.errorLines().join(u'\n').toStdString();
        QList<P> expected{{writer.stage, 0, 3, 0, 19},
                          {writer.stage, 1, 3, 8, 19},
                          {writer.stage, 2, 3, 16, 19},
                          {writer.stage, 3, 3, 19, 19}};
        if (writer.generator)
            expected.append({RunStage::Generating, 0, 0, 0, 0});
        EXPECT_EQ(host.progressCalls, expected);

        // A run stopped among the files never reports the generator's stage.
        RecordingHost stopped;
        stopped.allowedFiles = 2;
        ConversionRun second(m_settings, stopped);
        second.run();
        ASSERT_FALSE(stopped.progressCalls.isEmpty());
        EXPECT_EQ(stopped.progressCalls.constLast().stage, writer.stage);
        EXPECT_LT(stopped.progressCalls.constLast().filesDone, 3);
    }
}

// Memory that runs out among the files (here at the host's question before the
// tenth file, as an allocation anywhere on the run's thread would) ends the run
// with its one error line while the reader waits at the bound of files in
// flight: the user's output stays as it was, and neither a staging file nor
// the run's folder is left, whichever the writer.
TEST_F(ConversionRunTest, MemoryRunningOutAmongTheFilesEndsTheRunAndLeavesNothing)
{
    QList<ChmWriterFile> files{{"#SYSTEM", "s"}};
    for (int i = 0; i < 150; ++i)
        files.append({QStringLiteral("p%1.htm").arg(i), "<p>page</p>"});
    writeFile(m_settings.edCHM, WriteChm(files));
    writeFile(m_settings.EdQCH, "the user's old file");
    useGenerator(": > \"$3\"\n");
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.generator ? "qhelpgenerator" : "Tarvel's writer");
        m_settings.cbUseQhelpgenerator = writer.generator;
        RecordingHost host;
        int asked = 0;
        host.onQuestion = [&](RunStage stage) {
            if (stage == writer.stage && ++asked == 10)
                throw std::bad_alloc();
        };
        ConversionRun run(m_settings, host);
        run.run();
        EXPECT_EQ(asked, 10);
        EXPECT_EQ(run.resultCode(), 1);
        EXPECT_EQ(host.errorLines(),
                  QStringList({QStringLiteral("Not enough memory to convert the help file ") + m_settings.edCHM}));
        EXPECT_FALSE(run.outputCommitted());
        EXPECT_FALSE(generatorRan());
        EXPECT_EQ(readFile(m_settings.EdQCH), QByteArray("the user's old file"));
        EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("out")))
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList({QStringLiteral("help.qch")}))
            << "no staging file is left beside the output";
        EXPECT_TRUE(tempLeftovers().isEmpty()) << tempLeftovers().join(u' ').toStdString();
    }
}

TEST_F(ConversionRunTest, ARunningGeneratorStopsWhenTheHostSaysNo)
{
    if (!kGeneratorRunsInProcess)
        GTEST_SKIP() << "the generator runs in the ordinary build";
    // The generator would run for a minute and then write its output.
    useGenerator("echo started\nsleep 60\n: > \"$3\"\n");
    m_settings.cbUseQhelpgenerator = true;
    RecordingHost host;
    host.allowedGenerating = 0;
    ConversionRun run(m_settings, host);
    run.run();
    EXPECT_TRUE(generatorRan());
    EXPECT_GE(host.questions.count(RunStage::Generating), 1);
    EXPECT_EQ(run.resultCode(), 1);
    EXPECT_TRUE(host.errorLines().isEmpty()) << host.errorLines().join(u'\n').toStdString();
    EXPECT_TRUE(tempLeftovers().isEmpty());
}

TEST_F(ConversionRunTest, ErrorLinesAreMarkedAndAKeptFolderIsShownByTheHost)
{
    // Only a conversion with the generator needs it.
    m_settings.EdQtHelpGenerator = m_dir.filePath(QStringLiteral("nowhere/qhelpgenerator"));
    m_settings.cbUseQhelpgenerator = true;
    RecordingHost missing;
    ConversionRun failing(m_settings, missing);
    failing.run();
    EXPECT_EQ(missing.errorLines(), QStringList({m_settings.EdQtHelpGenerator + QStringLiteral(" not found.")}));
    EXPECT_EQ(failing.resultCode(), 1);

    useGenerator(": > \"$3\"\n");
    m_settings.cbKeepTemp = true;
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(writer.generator ? "qhelpgenerator" : "Tarvel's writer");
        m_settings.cbUseQhelpgenerator = writer.generator;
        RecordingHost host;
        ConversionRun run(m_settings, host);
        run.run();
        ASSERT_EQ(run.resultCode(), 0) << host.errorLines().join(u'\n').toStdString();
        EXPECT_TRUE(host.errorLines().isEmpty());
        EXPECT_TRUE(host.hasLine(QStringLiteral("Temporary folder: ") + run.tempFolder()));
        EXPECT_EQ(host.shownFolders, QStringList({run.tempFolder()}));
        // The files and the project are kept whichever writer ran.
        EXPECT_TRUE(QFileInfo::exists(run.tempFolder() + QStringLiteral("/img/c.png")));
        EXPECT_TRUE(QFileInfo::exists(run.tempFolder() + QStringLiteral("/help.qhp")));
        QDir(QFileInfo(run.tempFolder()).absolutePath()).removeRecursively();
    }
}

// Targets that name no stored file are said after the project is built, as
// information: the run still succeeds.
TEST_F(ConversionRunTest, MissingTargetsAreSaidAndTheRunSucceeds)
{
    writeFile(m_settings.edCHM,
              WriteChm({{"#SYSTEM", "s"},
                        {"a.htm", "<a href=\"gone.htm\">x</a><a href=\"B.HTM\">b</a>"
                                  "<a href=\"ms-its:help.chm::/b.htm\">b</a><a href=\"ms-its:other.chm::/b.htm\">o</a>"
                                  "<a href=\"JavaScript:hhobj_1.Click()\">related</a><object id=hhobj_1 classid="
                                  "\"clsid:ADB880A6-D8FF-11CF-9377-00AA003B7A11\"><param name=Command value=ALink>"
                                  "<param name=Item2 value=\"nowhere\"></object>"},
                        {"b.htm", "<p>b</p>"},
                        {"index.hhk", "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Lost\">"
                                      "<param name=\"Local\" value=\"nowhere.htm\"></object>"
                                      "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Found\">"
                                      "<param name=\"Local\" value=\"b.htm\"></object></ul>"}}));
    useGenerator(": > \"$3\"\n");
    RecordingHost host;
    ConversionRun run(m_settings, host);
    run.run();
    ASSERT_EQ(run.resultCode(), 0) << host.errorLines().join(u'\n').toStdString();
    EXPECT_TRUE(host.errorLines().isEmpty());
    EXPECT_TRUE(host.hasLine(
        QStringLiteral("Index keyword \"Lost\" points to \"nowhere.htm\", which is not in the help file")));
    EXPECT_FALSE(
        host.hasLine(QStringLiteral("Index keyword \"Found\" points to \"b.htm\", which is not in the help file")));
    // gone.htm; the link into other.chm on a line of its own; the link to a help
    // control without topics is none of them.
    EXPECT_TRUE(host.hasLine(QStringLiteral("Links in pages that point to files not in the help file: 1")));
    EXPECT_TRUE(host.hasLine(QStringLiteral(
        "Links in pages that point into the help file \"other.chm\", which is not converted with this one: 1")));
    EXPECT_TRUE(host.hasLine(QStringLiteral("Help controls with no topic: 1")));
}

// The help controls of a page resolve through the help's own keywords: ALink
// through the associative keyword tree, KLink through the index; the list page of
// a control with several topics is written and listed in the project.
TEST_F(ConversionRunTest, HelpControlsResolveThroughTheHelpsKeywords)
{
    writeFile(m_settings.edCHM, helpControlHelp());
    useGenerator(": > \"$3\"\n");
    m_settings.cbKeepTemp = true;
    RecordingHost host;
    ConversionRun run(m_settings, host);
    run.run();
    ASSERT_EQ(run.resultCode(), 0) << host.errorLines().join(u'\n').toStdString();
    const QString folder = run.tempFolder();
    // The list page is named after its list, at the help's top.
    const QStringList lists = QDir(folder).entryList({QStringLiteral("topics-*.htm")});
    ASSERT_EQ(lists.size(), 1) << lists.join(u' ').toStdString();
    const QString written = QString::fromUtf8(readFile(folder + QStringLiteral("/html/page.htm")));
    EXPECT_TRUE(
        written.contains(QStringLiteral("<a href=\"../%1\">see also</a> <a href=\"c.htm\">k</a>").arg(lists[0])))
        << written.toStdString();
    const QString list = QString::fromUtf8(readFile(folder + u'/' + lists[0]));
    EXPECT_TRUE(list.contains(u"<li><a href=\"html/a.htm\">A</a></li>\n<li><a href=\"html/b.htm\">B</a></li>\n"
                              u"<li><a href=\"html/c.htm\">C</a></li>\n"))
        << list.toStdString();
    const QString qhp = QString::fromUtf8(readFile(folder + QStringLiteral("/help.qhp")));
    EXPECT_TRUE(qhp.contains(QStringLiteral("<file>%1</file>").arg(lists[0])));
    // Nothing leads nowhere: the added page is a stored file of the Qt help.
    EXPECT_FALSE(std::any_of(host.lines.cbegin(), host.lines.cend(),
                             [](const RecordingHost::Line& l) { return l.text.contains(u"not in the help file"); }));
    QDir(QFileInfo(folder).absolutePath()).removeRecursively();
}

// Qt's generator reads the files beside the project: it finds every file the
// project lists, whatever happened to the others (a file that cannot be written
// is left out of the project, a page's added list page is in it), and its own
// project file never takes the name of a file of the help.
TEST_F(ConversionRunTest, TheGeneratorFindsEveryListedFile)
{
    if (!kGeneratorRunsInProcess)
        GTEST_SKIP() << "the generator runs in the ordinary build";
    QList<ChmWriterFile> manyPages = {{"#SYSTEM", "s"}, {"help.qhp", "a page named like the project", true}};
    for (int i = 0; i < 450; ++i)
        manyPages.append({QStringLiteral("p%1/page%2.htm").arg(i % 7).arg(i),
                          QByteArray("<p>page ") + QByteArray::number(i) + "</p>", true});
    const QString tooLong = "img/" + QString(300, u'x') + ".png";
    struct Case {
        const char* what;
        QByteArray help;
        QString listed;    // in the project the generator read (the start of its name)
        QString notListed; // empty: none
    } cases[] = {
        {"many pages and one named like the project", WriteChm(manyPages), "help.qhp", ""},
        {"a file that cannot be written",
         WriteChm({{"#SYSTEM", "s"}, {"a.htm", "<p>a</p>"}, {tooLong, "png", true}, {"b.htm", "<p>b</p>"}}), "b.htm",
         "xxx.png"},
        {"a page that adds a page", helpControlHelp(), "topics-", ""},
    };
    const QString lastProject = m_dir.filePath(QStringLiteral("last.qhp"));
    useGenerator("sed -n 's:.*<file>\\(.*\\)</file>.*:\\1:p' \"$1\" | "
                 "while IFS= read -r f; do [ -f \"$f\" ] || exit 9; done || exit 9\n"
                 "cp \"$1\" '"
                 + lastProject.toUtf8() + "'\n: > \"$3\"\n");
    m_settings.cbUseQhelpgenerator = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(m_settings.edCHM, c.help);
        RecordingHost host;
        ConversionRun run(m_settings, host);
        run.run();
        ASSERT_EQ(run.resultCode(), 0) << host.errorLines().join(u'\n').toStdString();
        const QString project = QString::fromUtf8(readFile(lastProject));
        EXPECT_TRUE(project.contains(QStringLiteral("<file>%1").arg(c.listed)));
        if (!c.notListed.isEmpty()) {
            EXPECT_FALSE(project.contains(c.notListed));
        }
        EXPECT_TRUE(QFile::exists(m_settings.EdQCH));
        EXPECT_TRUE(tempLeftovers().isEmpty()) << tempLeftovers().join(u' ').toStdString();
    }
}
