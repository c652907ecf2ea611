// Help files that used to lose something without a word, converted end to end by
// the tarvel program with each writer (kWriterArguments) and read back through
// Qt's own help classes: keywords that differ only in letter case, identifiers
// (no blank row in the index), a help cut short (a summary of what it lost), a
// help whose directory lists nothing (an error), stored names with "." and ".."
// levels.

#include "support/ChmWriter.h"
#include "support/OddHelps.h"
#include "support/QchFile.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QHelpEngine>
#include <QHelpEngineCore>
#include <QHelpIndexModel>
#include <QHelpLink>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tarvel::test;

namespace {

class NothingLostEndToEnd : public ::testing::TestWithParam<QStringList> {
protected:
    void SetUp() override
    {
        TARVEL_NEED_GENERATOR();
        m_user = std::make_unique<TarvelRunner>(qhelpgeneratorPath());
    }

    QString output() const { return m_dir.filePath(QStringLiteral("out.qch")); }

    TarvelRunner::Result convert(const QByteArray& bytes) const
    {
        const QString chm = m_dir.filePath(QStringLiteral("help.chm"));
        writeFile(chm, bytes);
        return m_user->run(QStringList{chm, QStringLiteral("-o"), output()} + GetParam());
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TarvelRunner> m_user;
};

// The addresses a list of links opens, without the namespace and folder.
QStringList pages(const QList<QHelpLink>& links)
{
    QStringList out;
    for (const QHelpLink& link : links) {
        const QString url = link.url.toString();
        out << url.mid(url.lastIndexOf(u'/') + 1);
    }
    return out;
}

// The rows of the index as Qt's index model shows them (as Assistant does).
QStringList indexRows(QHelpEngine& engine)
{
    QHelpIndexModel* model = engine.indexModel();
    QSignalSpy created(model, &QHelpIndexModel::indexCreated);
    model->createIndex(QString());
    if (created.isEmpty() && !created.wait(30000))
        return {QStringLiteral("no index")};
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->data(model->index(row, 0), Qt::DisplayRole).toString();
    return rows;
}

} // namespace

TEST_P(NothingLostEndToEnd, KeywordsThatDifferInCaseAndIdentifiersReadBackThroughQt)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const TarvelRunner::Result r = convert(CaseKeywordsChm());
    ASSERT_EQ(r.exitCode, 0) << r.describe();

    QHelpEngine engine(m_dir.filePath(QStringLiteral("c.qhc")));
    engine.setReadOnly(false);
    ASSERT_TRUE(engine.setupData()) << engine.error().toStdString();
    ASSERT_TRUE(engine.registerDocumentation(output())) << engine.error().toStdString();
    struct Case {
        const char* keyword;
        QStringList pages;
    } cases[] = {
        {"-a command-line option", {QStringLiteral("options.htm#a")}},
        {"-A command-line option", {QStringLiteral("options.htm#A")}},
        {"-t command-line option", {QStringLiteral("options.htm")}},
        {"-T command-line option", {QStringLiteral("options.htm")}},
        {"Plain page", {QStringLiteral("plain.htm")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pages(engine.documentsForKeyword(QString::fromUtf8(c.keyword))), c.pages) << c.keyword;
    // Every identifier still opens its page, and none makes a row without a name.
    EXPECT_EQ(pages(engine.documentsForIdentifier(QStringLiteral("IDH_A"))), QStringList{"options.htm"});
    EXPECT_EQ(pages(engine.documentsForIdentifier(QStringLiteral("IDH_B"))), QStringList{"options.htm"});
    EXPECT_EQ(pages(engine.documentsForIdentifier(QStringLiteral("IDH_PLAIN"))), QStringList{"plain.htm"});
    // The model sorts its rows in an order of its own.
    QStringList rows = indexRows(engine);
    rows.sort();
    QStringList expected{"-a command-line option", "-A command-line option", "-t command-line option",
                         "-T command-line option", "Plain page"};
    expected.sort();
    EXPECT_EQ(rows, expected);
}

TEST_P(NothingLostEndToEnd, AHelpCutShortEndsWithWhatItLost)
{
    // 40 pages of 162 bytes each; the last 1,000 bytes of the file hold the last
    // five (and what the writer puts after them); each page has a contents entry
    // and a keyword.
    writeFile(output(), "old");
    const TarvelRunner::Result r = convert(CutShortChm(40, 1000));
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    const QStringList lines = r.log().split(u'\n');
    const QString summary = QStringLiteral("Files that could not be read from the help file: 5 of 40; contents "
                                           "entries and keywords that lost their page: 10");
    const qsizetype at = lines.indexOf(summary);
    ASSERT_GE(at, 0) << r.describe();
    ASSERT_LT(at + 1, lines.size());
    EXPECT_TRUE(lines[at + 1].startsWith(GetParam().isEmpty() ? QStringLiteral("Qt help file written: 35 files")
                                                              : QStringLiteral("Start ")))
        << r.describe();
    EXPECT_TRUE(r.log().contains(QStringLiteral("Contents entry \"Page 39\" points to \"p039.htm\", which could not be "
                                                "read from the help file")))
        << r.describe();
    EXPECT_FALSE(r.log().contains(QStringLiteral("which is not in the help file"))) << r.describe();
    QchFile qch;
    ASSERT_TRUE(qch.read(output())) << qch.error().toStdString();
    EXPECT_EQ(qch.files.size(), size_t(35));
}

TEST_P(NothingLostEndToEnd, AHelpWithNothingForTheQtHelpIsAnError)
{
    // A directory that lists no file, and one that lists only the help's own
    // system files: no empty Qt help file that looks like success.
    const struct {
        QByteArray help;
        QString error;
    } cases[] = {
        {EndlessDirectoryChm(), QStringLiteral("its directory lists no file (the file is cut short: ")},
        {WriteChm({{"#SYSTEM", QByteArray(6, '\0')}, {"#STRINGS", QByteArray(1, '\0')}}),
         QStringLiteral("holds no file for the Qt help file")},
    };
    for (const auto& c : cases) {
        writeFile(output(), "old");
        const TarvelRunner::Result r = convert(c.help);
        EXPECT_EQ(r.exitCode, 1) << r.describe();
        EXPECT_TRUE(r.log().contains(c.error)) << r.describe();
        EXPECT_FALSE(r.log().contains(QStringLiteral("Qt help file written"))) << r.describe();
        EXPECT_FALSE(r.log().contains(QStringLiteral("Start qhelpgenerator"))) << r.describe();
        EXPECT_EQ(readFile(output()), QByteArray("old"));
    }
}

TEST_P(NothingLostEndToEnd, NamesWithDotLevelsArriveUnderTheirResolvedNames)
{
    const TarvelRunner::Result r = convert(DottedNamesChm());
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_TRUE(r.log().contains(QStringLiteral(
        "Files left out because their names lead outside the help file, to no name or to the name of another file: "
        "5 (\"..\\up.htm\", \"x\\..\", \"..\", \".\", \"d\\..\\c.htm\")")))
        << r.describe();
    EXPECT_TRUE(r.log().contains(
        QStringLiteral("Contents entry \"Up\" points to \"../up.htm\", which was left out for its name")))
        << r.describe();
    EXPECT_FALSE(r.log().contains(QStringLiteral("which is not in the help file"))) << r.describe();
    QchFile qch;
    ASSERT_TRUE(qch.read(output())) << qch.error().toStdString();
    EXPECT_EQ(qch.sortedFileNames(),
              QStringList({"b.htm", "c.htm", "dot.htm", "toc.hhc"}).filter(QStringLiteral(".htm")))
        << qch.sortedFileNames().join(u' ').toStdString();
    ASSERT_NE(qch.findFile(QStringLiteral("c.htm")), nullptr);
    EXPECT_TRUE(qch.findFile(QStringLiteral("c.htm"))->data.contains("the real c"));
}

INSTANTIATE_TEST_SUITE_P(Writers, NothingLostEndToEnd, ::testing::ValuesIn(kWriterArguments));
