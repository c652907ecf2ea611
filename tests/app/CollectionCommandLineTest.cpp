// The collection command line read into the collection settings: paths from the
// working directory, written relative to the collection's folder; refused
// command lines say why.

#include "app/CollectionCommandLine.h"

#include <gtest/gtest.h>

using namespace tarvel;

// Checks how ParseCollectionCommandLine turns a --collection argument list into CollectionSettings
// against a given working folder, and which problem text it reports for each refused line. The
// first test reads a complete command line against /work/project. The second goes through a table
// of refused argument lists, then checks that file suffixes are matched without regard to case and
// that IsCollectionCommandLine only detects the command.
TEST(CollectionCommandLineTest, ReadsTheCollectionTheHelpFilesAndTheFields)
{
    const CollectionCommandLine c = ParseCollectionCommandLine({"--collection",
                                                                "out/c.qhc",
                                                                "docs/a.qch",
                                                                "/abs/b.qch",
                                                                "out/sub/c.qch",
                                                                "--title",
                                                                "A & B",
                                                                "--icon",
                                                                "art/i.png",
                                                                "--about-menu-text",
                                                                "About",
                                                                "--about-dialog-text",
                                                                "/abs/about.txt",
                                                                "--start-page",
                                                                "qthelp://a/b/c.htm",
                                                                "--home-page",
                                                                "qthelp://a/b/d.htm",
                                                                "--cache-directory",
                                                                "my/cache",
                                                                "--no-address-bar",
                                                                "--no-full-text-search-fallback"},
                                                               QStringLiteral("/work/project"));
    // An empty problem means the line was accepted; the settings are checked only then.
    ASSERT_TRUE(c.problem.isEmpty()) << c.problem.toStdString();
    const CollectionSettings& s = c.settings;
    // The collection path becomes absolute: the working folder plus "out/c.qhc".
    EXPECT_EQ(s.EdQHC, QStringLiteral("/work/project/out/c.qhc"));
    // Help files are rewritten relative to the collection's folder /work/project/out. docs/a.qch
    // becomes ../docs/a.qch, out/sub/c.qch becomes sub/c.qch, and an absolute path stays as given.
    EXPECT_EQ(s.lbCollectionFiles, QStringList({"../docs/a.qch", "/abs/b.qch", "sub/c.qch"}));
    EXPECT_EQ(s.edTitle, QStringLiteral("A & B"));
    // The icon follows the same rule: art/i.png, seen from out, is ../art/i.png.
    EXPECT_EQ(s.edIcon, QStringLiteral("../art/i.png"));
    EXPECT_EQ(s.edAboutMenuText, QStringLiteral("About"));
    // The about dialog file is given as an absolute path and stays unchanged.
    EXPECT_EQ(s.edAboutDialogText, QStringLiteral("/abs/about.txt"));
    EXPECT_EQ(s.edStartPageUrl, QStringLiteral("qthelp://a/b/c.htm"));
    EXPECT_EQ(s.edHomePageUrl, QStringLiteral("qthelp://a/b/d.htm"));
    EXPECT_EQ(s.edCacheDirectory, QStringLiteral("my/cache")) << "Assistant's, passed on as it is";
    // Switches that the command line does not name stay on. Only --no-address-bar and
    // --no-full-text-search-fallback turn theirs off.
    EXPECT_TRUE(s.cbEnableDocumentationManager);
    EXPECT_FALSE(s.cbEnableAddressBar);
    EXPECT_TRUE(s.cbEnableFilterFunctionality);
    EXPECT_FALSE(s.cbEnableFullTextSearchFallback);
}

TEST(CollectionCommandLineTest, RefusesWhatIsNotACollectionCommand)
{
    // Each case pairs an argument list with the exact problem text it must produce.
    struct Case {
        QStringList args;
        const char* problem;
    } cases[] = {
        {{"--collection"}, "--collection needs the collection file to write (OUT.qhc)"},
        {{"--collection", "--title", "x", "a.qch"}, "--collection needs the collection file to write (OUT.qhc)"},
        {{"--collection", "c.qhcp", "a.qch"}, "the collection file \"c.qhcp\" does not end in .qhc"},
        {{"--collection", "c.qhc"}, "--collection needs at least one help file (FILE.qch)"},
        {{"--collection", "c.qhc", "--title", "t"}, "--collection needs at least one help file (FILE.qch)"},
        {{"--collection", "c.qhc", "a.chm"}, "the help file \"a.chm\" does not end in .qch"},
        {{"--collection", "c.qhc", "a.qch", "--title"}, "--title needs a value"},
        {{"--collection", "c.qhc", "a.qch", "--colour", "red"}, "unknown option \"--colour\""},
    };
    for (const Case& c : cases) {
        // Shows the failing case's arguments joined by spaces in the failure message.
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        // The problem is compared as std::string, so a mismatch prints both texts.
        EXPECT_EQ(ParseCollectionCommandLine(c.args, QStringLiteral("/w")).problem.toStdString(), c.problem);
    }
    // The .qhc and .qch suffixes are matched without regard to case, so upper-case names are
    // accepted.
    EXPECT_TRUE(ParseCollectionCommandLine({"--collection", "C.QHC", "A.QCH"}, "/w").problem.isEmpty());
    // The check is true for a bare --collection even though the parser refuses that line. It only
    // detects the command; the reason for a refusal comes from the parser.
    EXPECT_TRUE(IsCollectionCommandLine({"--collection"}));
    EXPECT_FALSE(IsCollectionCommandLine({"a.chm", "-o", "a.qch"}));
    // An empty argument list is not a collection command.
    EXPECT_FALSE(IsCollectionCommandLine({}));
}
