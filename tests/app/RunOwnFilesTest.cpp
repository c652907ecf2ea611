// What a run writes of its own never takes the place of a file of the help, and
// what the Qt help would refuse never reaches it: with either writer.

#include "support/ChmWriter.h"
#include "support/KeywordTreeBytes.h"
#include "support/QchFile.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

// A page named like the project file the generator is given (manual.qhp for
// manual.qch) arrives as the page it is.
TEST(RunOwnFiles, APageNamedLikeTheProjectFileArrivesAsItIs)
{
    TARVEL_NEED_GENERATOR();
    QTemporaryDir dir;
    const QString chm = dir.filePath(QStringLiteral("help.chm"));
    writeFile(
        chm,
        WriteChm({{"#SYSTEM", "s"}, {"manual.qhp", "<p>a page of the help</p>", true}, {"a.htm", "<p>a</p>", true}}));
    TarvelRunner user(qhelpgeneratorPath());
    for (const QStringList& writer : kWriterArguments) {
        SCOPED_TRACE(writer.join(u' ').toStdString());
        const QString qch = dir.filePath(QStringLiteral("manual.qch"));
        const TarvelRunner::Result r = user.run(QStringList{chm, "-o", qch, "-namespace", "org.example"} + writer);
        ASSERT_EQ(r.exitCode, 0) << r.describe();
        QchFile file;
        ASSERT_TRUE(file.read(qch)) << file.error().toStdString();
        const QchFile::File* page = file.findFile(QStringLiteral("manual.qhp"));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->data, "<p>a page of the help</p>");
        EXPECT_EQ(file.files.size(), 2u);
    }
}

// A keyword whose target is empty has nothing to open: it is left out and
// counted in one line, and the generator never sees it (it would print a line
// for each).
TEST(RunOwnFiles, KeywordsWithoutATargetAreLeftOutAndCounted)
{
    TARVEL_NEED_GENERATOR();
    QTemporaryDir dir;
    const QString chm = dir.filePath(QStringLiteral("help.chm"));
    // The keyword trees lead through the lookup files to topic paths; topic 1
    // has an empty one: the index's keywords of it are dropped when the tree is
    // read, the identifier reaches the project and is left out there.
    const KeywordLookupFiles lookup = lookupFor({"a.htm", ""});
    writeFile(chm, WriteChm({{"#SYSTEM", "s"},
                             {"#URLSTR", lookup.urlstr},
                             {"#URLTBL", lookup.urltbl},
                             {"#TOPICS", lookup.topics},
                             {"$WWKeywordLinks/BTree", tree({{{"Kept", {0}}, {"Nowhere", {1}}, {"Neither", {1}}}})},
                             {"$WWAssociativeLinks/BTree", tree({{{"IDH_EMPTY", {1}}}})},
                             {"a.htm", "<p>a</p>", true}}));
    TarvelRunner user(qhelpgeneratorPath());
    for (const QStringList& writer : kWriterArguments) {
        SCOPED_TRACE(writer.join(u' ').toStdString());
        const QString qch = dir.filePath(QStringLiteral("help.qch"));
        const TarvelRunner::Result r = user.run(QStringList{chm, "-o", qch, "-namespace", "org.example"} + writer);
        ASSERT_EQ(r.exitCode, 0) << r.describe();
        EXPECT_TRUE(r.log().contains(QStringLiteral("\nKeywords and identifiers without a target, left out: 1\n")))
            << r.describe();
        EXPECT_FALSE(r.log().contains(QStringLiteral("Missing attribute"))) << r.describe();
        QchFile file;
        ASSERT_TRUE(file.read(qch)) << file.error().toStdString();
        ASSERT_EQ(file.keywords.size(), 1u);
        EXPECT_EQ(file.keywords[0].name, u"Kept");
    }
}
