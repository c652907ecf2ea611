// A shelf of help files (support/HelpSets) converted at once by the tarvel
// program with each writer (kWriterArguments): one .qch per help with its name,
// every line of the log carrying its help's name, a summary line per help, the
// exit status, the collection of what was produced, and the links between the
// helps leading into each other's Qt help files as Qt's help engine opens them.
// Command lines that are refused, and helps whose names collide.

#include "support/HelpSets.h"
#include "support/OddHelps.h"
#include "support/QchFile.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QHelpEngineCore>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tarvel::test;

namespace {

// Fixture run once for each writer in kWriterArguments: it builds the five-help shelf under "in"
// and a runner that starts in the temporary folder, so relative paths such as "out" resolve there.
class ShelfBatch : public ::testing::TestWithParam<QStringList> {
protected:
    void SetUp() override
    {
        // Building the shelf needs chmcmd and the Qt help tests need the generator; each macro
        // skips the test when its tool is not found.
        TARVEL_NEED_TOOL("chmcmd");
        TARVEL_NEED_GENERATOR();
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("in")));
        m_helps = BuildHelpShelf(m_dir.filePath(QStringLiteral("in")));
        // The shelf builder is expected to give exactly five helps; the tests index m_helps by
        // position, with broken.chm at index 4.
        ASSERT_EQ(m_helps.size(), 5);
        m_user = std::make_unique<TarvelRunner>(qhelpgeneratorPath());
        m_user->setWorkingDir(m_dir.path());
    }

    QString out(const QString& name = QString()) const
    {
        // With no name this gives the output folder itself, which the refusal tests check for
        // existence; with a name it gives a file in that folder.
        return m_dir.filePath(QStringLiteral("out")) + (name.isEmpty() ? QString() : u'/' + name);
    }

    TarvelRunner::Result convert(const QStringList& helps, const QStringList& more = {}) const
    {
        // The writer's arguments from GetParam() are appended last, so every call runs the same
        // helps under the writer chosen for this instance.
        return m_user->run(helps + QStringList{QStringLiteral("-d"), QStringLiteral("out")} + more + GetParam());
    }

    QTemporaryDir m_dir;
    // The order matters: tests take mid(0, 4) for the four good helps and [0], [1], [2], [4] by
    // position.
    QStringList m_helps; // alpha, beta, gamma, delta, broken
    // Held by pointer so it can be made in SetUp, after the skip checks, with the generator's path
    // that is known only then.
    std::unique_ptr<TarvelRunner> m_user;
};

} // namespace

TEST_P(ShelfBatch, EachHelpGetsItsQchAndTheLinksBetweenThemLeadIntoEachOther)
{
    // Only the four good helps are given, so the run must end with exit status 0 and write a
    // collection titled "Shelf" alongside the helps.
    const TarvelRunner::Result r = convert(m_helps.mid(0, 4), {"--collection", "out/shelf.qhc", "--title", "Shelf"});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    QStringList outputs = QDir(out()).entryList(QDir::Files);
    outputs.sort();
    // Besides one .qch per help, the collection writes both shelf.qhc and its project shelf.qhcp;
    // the list is sorted first because entryList gives no promised order here.
    EXPECT_EQ(outputs, (QStringList{"alpha.qch", "beta.qch", "delta.qch", "gamma.qch", "shelf.qhc", "shelf.qhcp"}));

    // Every line carries its help's name; the summary names each help once more.
    const QStringList lines = r.log().split(u'\n', Qt::SkipEmptyParts);
    // The summary header splits the log: every line before it belongs to one help, and the totals
    // follow it.
    const qsizetype summary = lines.indexOf(QStringLiteral("--- Summary ---"));
    ASSERT_GE(summary, 0) << r.describe();
    // Each line before the summary must start with the name of one of the four helps and a colon,
    // for example "beta.chm: ...", whichever help wrote it.
    for (qsizetype i = 0; i < summary; ++i)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^(alpha|beta|gamma|delta)\\.chm:")).match(lines[i]).hasMatch())
            << lines[i].toStdString();
    for (const char* name : {"alpha", "beta", "gamma", "delta"})
        EXPECT_TRUE(r.log().contains(QStringLiteral("%1.chm: converted into %2 (")
                                         .arg(QLatin1String(name), out(QLatin1String(name) + QStringLiteral(".qch")))))
            << name << r.describe();
    // Summary lines: the count of converted helps, the collection with the number of Qt help files
    // it registers, and the count of links into a help outside this shelf.
    EXPECT_TRUE(r.log().contains(QLatin1String("4 of 4 help files converted"))) << r.describe();
    EXPECT_TRUE(r.log().contains(QLatin1String("shelf.qhc: Help collection written: 4 Qt help files"))) << r.describe();
    EXPECT_TRUE(r.log().contains(QLatin1String("delta.chm: Links in pages that point into the help file "
                                               "\"nothere.chm\", which is not converted with this one: 1")))
        << r.describe();

    QchFile alpha;
    ASSERT_TRUE(alpha.read(out(QStringLiteral("alpha.qch")))) << alpha.error().toStdString();
    EXPECT_EQ(alpha.nameSpace, QStringLiteral("Alpha.Help"));
    const QString page = QStringLiteral("Pages/G.htm").toLower();
    EXPECT_EQ(HrefsOf(alpha.findFile(QStringLiteral("a.htm"))->data),
              (QStringList{"qthelp://Beta.Help/doc/b.htm", "qthelp://Gamma.Help/doc/" + page + "#g"}));
    QchFile delta;
    ASSERT_TRUE(delta.read(out(QStringLiteral("delta.qch")))) << delta.error().toStdString();
    // The link to nothere.chm points outside the shelf, so it is kept exactly as written and only
    // counted in the log line checked above.
    EXPECT_EQ(HrefsOf(delta.findFile(QStringLiteral("d.htm"))->data),
              (QStringList{"qthelp://Alpha.Help/doc/a.htm", "ms-its:nothere.chm::/x.htm"}));

    // Qt's help engine, as Assistant uses it, opens each link of the collection.
    int argc = 0;
    // The help engine below is created inside a running QCoreApplication; argc is 0, so no
    // arguments are read.
    QCoreApplication app(argc, nullptr);
    QHelpEngineCore engine(m_dir.filePath(QStringLiteral("out/shelf.qhc")));
    ASSERT_TRUE(engine.setupData()) << engine.error().toStdString();
    // All four .qch files of the shelf must be registered in the collection, which is what lets a
    // qthelp URL of one namespace open a page of another.
    EXPECT_EQ(engine.registeredDocumentations().size(), 4);
    for (const QString& name : {QStringLiteral("alpha.qch"), QStringLiteral("beta.qch"), QStringLiteral("gamma.qch"),
                                QStringLiteral("delta.qch")}) {
        QchFile qch;
        ASSERT_TRUE(qch.read(out(name)));
        for (const QchFile::File& f : qch.files) {
            for (const QString& href : HrefsOf(f.data)) {
                // Only rewritten links are opened; the ms-its link into nothere.chm has no file in
                // the collection.
                if (!href.startsWith(QLatin1String("qthelp:")))
                    continue;
                const QUrl url(href);
                // fileData gives an empty array for a URL that no registered documentation holds,
                // so a non-empty result shows the link leads to a real page.
                EXPECT_FALSE(engine.fileData(url).isEmpty()) << name.toStdString() << ": " << href.toStdString();
            }
        }
    }
}

TEST_P(ShelfBatch, AFailedHelpStopsNoOtherAndTheCollectionTakesWhatWasProduced)
{
    // All five helps, with broken.chm among them, run three conversions at a time; the log goes to
    // shelf.log, so nothing is printed on standard output.
    const TarvelRunner::Result r = convert(m_helps, {"-j", "3", "-log", "shelf.log", "--collection", "out/shelf.qhc"});
    // One failed help makes the exit status 1, while the four others still convert and still go
    // into the collection.
    EXPECT_EQ(r.exitCode, 1) << r.describe();
    const QString log = QString::fromUtf8(readFile(m_dir.filePath(QStringLiteral("shelf.log"))));
    EXPECT_TRUE(log.contains(QStringLiteral("broken.chm: failed: Cannot open CHM file %1: ").arg(m_helps[4])))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("4 of 5 help files converted"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("shelf.qhc: Help collection written: 4 Qt help files")))
        << log.toStdString();
    // The failed help leaves no output file behind, not even a partial one.
    EXPECT_FALSE(QFileInfo::exists(out(QStringLiteral("broken.qch"))));
    for (const char* name : {"alpha.qch", "beta.qch", "gamma.qch", "delta.qch"})
        EXPECT_TRUE(QFileInfo::exists(out(QLatin1String(name)))) << name;
    EXPECT_TRUE(r.out.isEmpty()) << r.describe();
    // No temporary files of any conversion remain after the batch, including those of the failed
    // help.
    EXPECT_TRUE(m_user->tmpLeftovers().isEmpty());
    const QStringList outputs = QDir(out()).entryList(QDir::Files | QDir::Hidden);
    // Hidden files are counted too: the four .qch files, shelf.qhc and shelf.qhcp make six, so no
    // staging or partial files are left in the output folder.
    EXPECT_EQ(outputs.size(), 6) << outputs.join(u' ').toStdString();
}

TEST_P(ShelfBatch, AHelpThatLostFilesIsConvertedWithLosses)
{
    const QString cut = m_dir.filePath(QStringLiteral("in/cut.chm"));
    // A help file cut short: the run still converts what it can read and reports "converted with
    // losses" with 35 files, and the exit status stays 0.
    writeFile(cut, CutShortChm(40, 1000));
    const TarvelRunner::Result r = convert({m_helps[0], cut}, {"-log", "shelf.log"});
    EXPECT_EQ(r.exitCode, 0) << r.describe();
    const QString log = QString::fromUtf8(readFile(m_dir.filePath(QStringLiteral("shelf.log"))));
    EXPECT_TRUE(log.contains(QStringLiteral("cut.chm: converted with losses into %1 (35 files, ").arg(out("cut.qch"))))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("alpha.chm: converted into %1 (").arg(out("alpha.qch"))))
        << log.toStdString();
    // A help converted with losses still counts as converted in the summary.
    EXPECT_TRUE(log.contains(QLatin1String("2 of 2 help files converted"))) << log.toStdString();
}

TEST_P(ShelfBatch, HelpsWhoseNamesCollideAreRefusedBeforeAnythingIsWritten)
{
    // alpha.chm again under another name: the same title, so the same namespace.
    const QString twin = m_dir.filePath(QStringLiteral("in/twin.chm"));
    // A copy of alpha.chm under another name has the same title and so the same namespace
    // "Alpha.Help"; a shelf cannot register both.
    ASSERT_TRUE(QFile::copy(m_helps[0], twin));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("other")));
    const QString sameName = m_dir.filePath(QStringLiteral("other/Beta.chm"));
    // A copy of gamma.chm named Beta.chm has its own namespace, but its output Beta.qch differs
    // from beta.chm's output only in case, so the two paths collide.
    ASSERT_TRUE(QFile::copy(m_helps[2], sameName));
    struct Case {
        QStringList helps;
        QString line;
    } cases[] = {
        {{m_helps[0], m_helps[1], twin},
         QStringLiteral("Help files \"%1\" and \"%2\" have the same namespace \"Alpha.Help\"").arg(m_helps[0], twin)},
        {{m_helps[1], sameName},
         QStringLiteral("Help files \"%1\" and \"%2\" would both be written to \"%3\"")
             .arg(m_helps[1], sameName, out(QStringLiteral("Beta.qch")))},
    };
    for (const Case& c : cases) {
        const TarvelRunner::Result r = convert(c.helps);
        EXPECT_EQ(r.exitCode, 1) << r.describe();
        EXPECT_TRUE(r.log().contains(c.line)) << c.line.toStdString() << r.describe();
        EXPECT_TRUE(r.log().contains(QLatin1String("Nothing is converted."))) << r.describe();
        // The refusal comes before any writing: not even the output folder is created.
        EXPECT_FALSE(QFileInfo::exists(out())) << r.describe();
    }
}

// Each case points the log at a file the batch would write: an existing output, a link to an
// output that does not exist yet, the collection, or the collection's .qhcp project.
TEST_P(ShelfBatch, ALogThatIsAFileTheBatchWritesIsRefusedBeforeAnythingIsWritten)
{
    // An existing output of the batch, a link to another, and the collection
    // with its project: a log there would overwrite one or lose itself.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("out")));
    const QString beta = out(QStringLiteral("beta.qch"));
    writeFile(beta, "the user's Qt help file");
    // The link is made while out/alpha.qch does not exist yet; the check still follows it to the
    // output path and names both the link and its target in the message.
    ASSERT_TRUE(QFile::link(out(QStringLiteral("alpha.qch")), m_dir.filePath(QStringLiteral("alpha-link.log"))));
    const struct {
        QStringList more;
        QString line;
    } cases[] = {
        {{"-log", "out/beta.qch"}, QStringLiteral("The log file \"%1\" is the output file %1").arg(beta)},
        {{"-log", "alpha-link.log"},
         QStringLiteral("The log file \"%1\" is the output file %2")
             .arg(m_dir.filePath(QStringLiteral("alpha-link.log")), out(QStringLiteral("alpha.qch")))},
        {{"-log", "out/c.qhc", "--collection", "out/c.qhc"},
         QStringLiteral("The log file \"%1\" is the output file %1").arg(out(QStringLiteral("c.qhc")))},
        {{"-log", "out/c.qhcp", "--collection", "out/c.qhc"},
         QStringLiteral("The log file \"%1\" is the output file %1").arg(out(QStringLiteral("c.qhcp")))},
    };
    // Only alpha and beta are converted, so out/beta.qch is one of the outputs and the user's file
    // there is at stake in every case.
    for (const auto& c : cases) {
        const TarvelRunner::Result r = convert(m_helps.mid(0, 2), c.more);
        EXPECT_EQ(r.exitCode, 1) << r.describe();
        EXPECT_TRUE(r.log().contains(c.line)) << c.line.toStdString() << r.describe();
        // After each refused run the output folder holds only the user's file, which keeps its own
        // bytes.
        EXPECT_EQ(FolderEntries(out()), QStringList{QStringLiteral("beta.qch")}) << r.describe();
        EXPECT_EQ(readFile(beta), QByteArray("the user's Qt help file"));
    }
}

// Each test of ShelfBatch runs once per entry of kWriterArguments, which convert() appends to the
// command line.
INSTANTIATE_TEST_SUITE_P(Writers, ShelfBatch, ::testing::ValuesIn(kWriterArguments));

// "--format docset": a docset folder per help that converted, nothing else in
// the folder (no staging folder, nothing for the damaged help), and links into
// the other helps left as they were and counted, since Zeal has no qthelp://
// addresses.
TEST(DocsetShelf, EachHelpGetsItsDocsetAndItsLinksIntoTheOthersStay)
{
    // Docsets need no Qt generator, so only chmcmd, which builds the shelf, is required.
    TARVEL_NEED_TOOL("chmcmd");
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("in")));
    const QStringList helps = BuildHelpShelf(dir.filePath(QStringLiteral("in")));
    ASSERT_EQ(helps.size(), 5);
    TarvelRunner user;
    user.setWorkingDir(dir.path());
    // The option name and its value are given in mixed case, so the run also shows that both are
    // read without regard to case.
    const TarvelRunner::Result r = user.run(helps + QStringList{"-d", "out", "--FORMAT", "Docset", "-j", "3"});
    // broken.chm fails, so the exit status is 1 even though the four other docsets are written.
    EXPECT_EQ(r.exitCode, 1) << r.describe();
    const QString out = dir.filePath(QStringLiteral("out"));
    // All entries are listed, including hidden ones and folders: only the four docsets may be
    // there, with no staging folder and nothing for broken.chm.
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"alpha.docset", "beta.docset", "delta.docset", "gamma.docset"}));
    for (const char* name : {"alpha", "beta", "gamma", "delta"}) {
        const QString docset = out + u'/' + QLatin1String(name) + QStringLiteral(".docset");
        EXPECT_TRUE(r.log().contains(QStringLiteral("%1.chm: converted into %2 (").arg(QLatin1String(name), docset)))
            << name << r.describe();
        for (const char* part : {"/Contents/Info.plist", "/Contents/Resources/docSet.dsidx"})
            EXPECT_TRUE(QFileInfo(docset + QLatin1String(part)).isFile()) << name << part;
        EXPECT_TRUE(QFileInfo(docset + QStringLiteral("/Contents/Resources/Documents")).isDir()) << name;
    }
    EXPECT_TRUE(r.log().contains(QStringLiteral("broken.chm: failed: Cannot open CHM file %1: ").arg(helps[4])))
        << r.describe();
    EXPECT_TRUE(r.log().contains(QLatin1String("4 of 5 help files converted"))) << r.describe();
    EXPECT_TRUE(user.tmpLeftovers().isEmpty());

    const QString documents = QStringLiteral("/Contents/Resources/Documents/");
    // Unlike the Qt help outputs, the links keep their original form and case, since a docset has
    // no qthelp addresses to rewrite them into.
    EXPECT_EQ(HrefsOf(readFile(out + QStringLiteral("/alpha.docset") + documents + QStringLiteral("a.htm"))),
              (QStringList{"ms-its:beta.chm::/b.htm", "MK:@MSITStore:GAMMA.CHM::/Pages/G.htm#g"}));
    EXPECT_EQ(HrefsOf(readFile(out + QStringLiteral("/delta.docset") + documents + QStringLiteral("d.htm"))),
              (QStringList{"ms-its:alpha.chm::/a.htm", "ms-its:nothere.chm::/x.htm"}));
    for (const char* line : {"alpha.chm: Links in pages that point into the help file \"beta.chm\"",
                             "delta.chm: Links in pages that point into the help file \"alpha.chm\"",
                             "delta.chm: Links in pages that point into the help file \"nothere.chm\""})
        EXPECT_TRUE(r.log().contains(QLatin1String(line))) << line << r.describe();

    // Helps that share a namespace refuse a docset shelf too, before anything
    // is written; the line does not speak of Qt Assistant.
    const QString twin = dir.filePath(QStringLiteral("in/twin.chm"));
    ASSERT_TRUE(QFile::copy(helps[0], twin));
    // A new output folder, out2, so the check below can see that the refused run creates nothing.
    const TarvelRunner::Result same = user.run({helps[0], twin, QStringLiteral("-d"), QStringLiteral("out2"),
                                                QStringLiteral("--format"), QStringLiteral("docset")});
    EXPECT_EQ(same.exitCode, 1) << same.describe();
    // The namespace clash is reported in the same words as for Qt help files, ending with the hint
    // about qthelp.config.txt.
    EXPECT_TRUE(same.log().contains(QStringLiteral("Help files \"%1\" and \"%2\" have the same namespace "
                                                   "\"Alpha.Help\"; give each its own in its qthelp.config.txt\n")
                                        .arg(helps[0], twin)))
        << same.describe();
    EXPECT_TRUE(same.log().contains(QLatin1String("Nothing is converted."))) << same.describe();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("out2"))));
}

// Command lines the shelf refuses with the usage and exit status 2, before it
// reads or writes anything.
TEST(ShelfCommandLines, OptionsOfOneHelpAndMissingValuesAreUsageErrors)
{
    // Each case pairs a command line with a part of the message the shelf prints for it on
    // standard error; option names and values may be given in any case.
    const struct {
        QStringList args;
        const char* problem;
    } cases[] = {
        {{"a.chm", "b.chm", "-d", "out", "-o", "x.qch"}, "\"-o\" names one output file"},
        {{"a.chm", "b.chm", "-d", "out", "-namespace", "x.y"}, "\"-namespace\" names the settings of one help file"},
        {{"a.chm", "b.chm", "-d", "out", "-CustomFilter", "x"}, "\"-customfilter\" names the settings of one help"},
        {{"a.chm", "b.chm"}, "\"-d\" and the output folder must follow the help files"},
        {{"a.chm", "b.chm", "-d"}, "\"-d\" needs a value"},
        {{"a.chm", "-d", "out", "-j", "0"}, "\"-j\" needs a number of conversions from 1 to 64, not \"0\""},
        {{"a.chm", "-d", "out", "-j", "many"}, "\"-j\" needs a number of conversions from 1 to 64"},
        {{"a.chm", "-d", "out", "--collection", "c.qch"}, "the collection file \"c.qch\" does not end in .qhc"},
        {{"a.chm", "-d", "out", "--format", "chm"}, "\"--format\" takes qch or docset, not \"chm\""},
        {{"a.chm", "b.chm", "-d", "out", "--format", "docset", "-qhelpgenerator"},
         "\"-qhelpgenerator\" cannot be used with --format docset"},
        {{"a.chm", "b.chm", "--collection", "c.qhc", "-d", "out", "--FORMAT", "Docset"},
         "\"--collection\" cannot be used with --format docset"},
    };
    // The runner works in an empty temporary folder, so any file a refused run writes, a log among
    // them, would show up in FolderEntries.
    QTemporaryDir work;
    TarvelRunner user;
    user.setWorkingDir(work.path());
    for (const auto& c : cases) {
        const TarvelRunner::Result r = user.run(c.args);
        // Usage errors end with exit status 2, apart from the status 1 of a batch that ran and
        // failed.
        EXPECT_EQ(r.exitCode, 2) << c.args.join(u' ').toStdString() << r.describe();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QLatin1String(c.problem))) << r.describe();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QLatin1String("Usage: tarvel"))) << r.describe();
        EXPECT_TRUE(r.out.isEmpty()) << r.describe();
        // Nothing is created in the working folder before the refusal, not even the "out" folder
        // named by "-d".
        EXPECT_TRUE(FolderEntries(work.path()).isEmpty()) << c.args.join(u' ').toStdString();
    }
}
