// The lines about targets that name no stored file: contents entries, index
// keywords and identifiers by name up to the cap, then a count; entries into
// merged help files counted by file; the dead page links' count.

#include "qthelp/project/MissingTargets.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tarvel;

namespace {

// Wraps a project with an empty head and default names, so each test states only stored files,
// contents entries and keywords; nothing is written out, and only MissingTargetLines reads the
// project.
struct Project {
    HelpProject project{QtHelpProjectHead{}, HelpNames()};

    // An entry at depth, below the entry before it when deeper.
    void entry(int depth, const char* title, const char* ref)
    {
        // The entry takes depth, reference, then title, the reverse of this helper's
        // title-before-reference order.
        project.addContentsEntry({depth, QString::fromUtf8(ref), QString::fromUtf8(title)});
    }
    void keyword(const char* kind, const char* text, const char* ref)
    {
        // Only the kind "id" makes an identifier, reported as "Identifier"; any other kind is an
        // index keyword.
        project.addKeyword({qstrcmp(kind, "id") == 0, QString::fromUtf8(text), QString::fromUtf8(ref)});
    }
    // Only names added here count as stored files; a target is reported when its path, without the
    // anchor, matches none of them.
    void file(const char* name) { project.addFile(QString::fromUtf8(name)); }
};

} // namespace

TEST(MissingTargetsTest, EveryKindOfTargetIsNamedAndAnchorsDoNotCount)
{
    Project p;
    p.file("a.htm");
    p.file("sub/b.htm");
    p.entry(0, "Top", "a.htm");
    p.entry(1, "Heading", ""); // no target of its own: nothing missing
    // Not reported: the anchor is dropped before the lookup, so this matches the stored
    // "sub/b.htm".
    p.entry(1, "Deep", "sub/b.htm#part");
    // The line quotes the whole reference, anchor included.
    p.entry(2, "Gone", "sub/gone.htm#x");
    p.entry(0, "Case", "A.htm"); // the Qt help finds files exactly
    p.keyword("name", "alpha", "a.htm");
    p.keyword("name", "beta", "missing.htm");
    p.keyword("id", "IDH_1", "other.htm");
    p.keyword("id", "IDH_2", "sub/b.htm");

    // The lines come in the order contents entries, index keywords, identifiers; with zero dead
    // links no count line is added.
    EXPECT_EQ(MissingTargetLines(p.project, 0),
              QStringList({
                  QStringLiteral("Contents entry \"Gone\" points to \"sub/gone.htm#x\", which is not in the help file"),
                  QStringLiteral("Contents entry \"Case\" points to \"A.htm\", which is not in the help file"),
                  QStringLiteral("Index keyword \"beta\" points to \"missing.htm\", which is not in the help file"),
                  QStringLiteral("Identifier \"IDH_1\" points to \"other.htm\", which is not in the help file"),
              }));

    Project whole;
    whole.file("a.htm");
    whole.entry(0, "Top", "a.htm");
    EXPECT_TRUE(MissingTargetLines(whole.project, 0).isEmpty());
    // With nothing missing, a nonzero dead-link count alone still gives a line.
    EXPECT_EQ(MissingTargetLines(whole.project, 7),
              QStringList{QStringLiteral("Links in pages that point to files not in the help file: 7")});
    // Help controls that lead to no topic are no links to missing files.
    EXPECT_EQ(MissingTargetLines(whole.project, 0, 104),
              QStringList{QStringLiteral("Help controls with no topic: 104")});
    // When both counts are nonzero the links line comes before the help controls line.
    EXPECT_EQ(MissingTargetLines(whole.project, 2, 1),
              (QStringList{QStringLiteral("Links in pages that point to files not in the help file: 2"),
                           QStringLiteral("Help controls with no topic: 1")}));
}

TEST(MissingTargetsTest, TheCapCountsTheRestAndMergedFilesAreCountedApart)
{
    Project p;
    p.file("a.htm");
    // Fifteen missing contents entries and ten missing keywords exceed the twenty lines that are
    // named one by one.
    for (int i = 0; i < 15; ++i)
        p.entry(0, QStringLiteral("E%1").arg(i).toUtf8().constData(), "none.htm");
    // References into other .chm files are left out of the named lines and the further count; they
    // are grouped by the file before "::", whatever page or anchor follows.
    p.entry(0, "M1", "other.chm::/x.htm");
    p.entry(0, "M2", "sub/third.chm::/y.htm#z");
    p.entry(0, "M3", "other.chm::/w.htm");
    for (int i = 0; i < 10; ++i)
        p.keyword("name", QStringLiteral("k%1").arg(i).toUtf8().constData(), "none.htm");

    const QStringList lines = MissingTargetLines(p.project, 3);
    // Twenty named lines, then the further count, one line for each of the two merged files, and
    // the dead-link line.
    ASSERT_EQ(lines.size(), 20 + 4);
    EXPECT_EQ(lines[0], QStringLiteral("Contents entry \"E0\" points to \"none.htm\", which is not in the help file"));
    // Keywords start at 15, after all contents entries, so the cap cuts into the keywords and not
    // the contents.
    EXPECT_EQ(lines[15], QStringLiteral("Index keyword \"k0\" points to \"none.htm\", which is not in the help file"));
    EXPECT_EQ(lines[19], QStringLiteral("Index keyword \"k4\" points to \"none.htm\", which is not in the help file"));
    // Five: the keywords k5 to k9 that fell past the cap.
    EXPECT_EQ(lines[20], QStringLiteral("Further contents entries, index keywords and identifiers that point to files "
                                        "not in the help file: 5"));
    // other.chm collects M1 and M3, two entries for different pages.
    EXPECT_EQ(lines[21], QStringLiteral("Contents entries that point into the merged help file \"other.chm\", which is "
                                        "not part of this Qt help file: 2"));
    EXPECT_EQ(lines[22], QStringLiteral("Contents entries that point into the merged help file \"sub/third.chm\", "
                                        "which is not part of this Qt help file: 1"));
    EXPECT_EQ(lines[23], QStringLiteral("Links in pages that point to files not in the help file: 3"));
}
