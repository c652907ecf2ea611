/*
 * Tests LoadTOCTree and GetHHCName against real help files written into a temporary folder. Each
 * test builds sitemap HTML from entry() lines and packs it with WriteChm into MyHelp.chm. The file
 * is opened through the fixture, loaded into a TZvVTree, and flattened by nodes() into pre-order
 * records of level, caption, type and target. Cases cover depth clamping, target splitting,
 * pruning, the page list used when no sitemap exists, choosing the sitemap, malformed bytes and
 * character references.
 */
#include "qthelp/project/ContentsLoader.h"

#include "chm/CHMReader.h"
#include "support/ChmWriter.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// name and local are pasted in as raw bytes, so callers can pass character references, percent
// escapes or code-page bytes. Without local the entry has only a Name parameter.
QByteArray entry(const char* name, const char* local = nullptr)
{
    QByteArray e = QByteArray("<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"") + name + "\">";
    if (local)
        e += QByteArray("<param name=\"Local\" value=\"") + local + "\">";
    return e + "</OBJECT>\n";
}

struct Node {
    int level;
    QString text;
    int type;
    QString target;
};

std::vector<Node> nodes(const TZvVTree& tree)
{
    std::vector<Node> out;
    // The walk follows GetFirst and GetNext, so the records come out in pre-order.
    for (PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n)) {
        const TZvNodeData* d = tree.GetNodeData(n);
        out.push_back({tree.GetNodeLevel(n), d->Text, d->DataType, d->DataString});
    }
    return out;
}

class ContentsLoader : public ::testing::Test {
protected:
    // Opens a help file named MyHelp.chm holding the files.
    TCHMReader& open(const QList<ChmWriterFile>& files)
    {
        // The file name matters: the "MYHELP.CHM::" and "myhelp.chm::" targets below count as this
        // file's own prefix.
        const QString path = m_dir.filePath(QStringLiteral("MyHelp.chm"));
        writeFile(path, WriteChm(files));
        // EXPECT rather than ASSERT: a failed open is reported and the test goes on, failing at
        // its later checks.
        EXPECT_TRUE(m_reader.OpenFile(path)) << m_reader.ErrorMessage().toStdString();
        return m_reader;
    }

    QTemporaryDir m_dir;
    TCHMReader m_reader;
};

} // namespace

TEST_F(ContentsLoader, LinesGoAtMostOneLevelDeeperThanTheLineBefore)
{
    const QByteArray hhc = "<UL>" + entry("A", "a.htm") + "<UL><UL><UL>" + entry("B", "b.htm") + entry("C", "c.htm")
                           + "</UL></UL></UL>" + entry("D", "d.htm") + "</UL>";
    // Only a.htm is packed besides the sitemap; nodes appear whether or not their targets exist in
    // the file.
    TCHMReader& chm = open({{"toc.hhc", hhc}, {"a.htm", "x"}});
    TZvVTree tree;
    LoadTOCTree(tree, chm);
    const auto n = nodes(tree);
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[0].level, 0);
    EXPECT_EQ(n[1].level, 1) << "depth 3 after depth 0 becomes a child";
    EXPECT_EQ(n[2].level, 2) << "and the next depth 3 line that child's child";
    EXPECT_EQ(n[3].level, 0) << "depth 0 after a deep line is a new top-level node";
    EXPECT_EQ(n[3].text, u"D");
}

TEST_F(ContentsLoader, TargetsAreSplitAndOwnPrefixesRemoved)
{
    const QByteArray hhc = "<UL>" + entry("anchor", "html/a.htm#Sec") + entry("bare hash", "a.htm#")
                           + entry("own", "MYHELP.CHM::/html/b.htm") + entry("own, nothing after", "myhelp.chm::")
                           + entry("other help", "other.chm::/b.htm") + entry("window", "c.htm>popup") + "</UL>";
    TCHMReader& chm = open({{"toc.hhc", hhc}});
    TZvVTree tree;
    LoadTOCTree(tree, chm);
    const auto n = nodes(tree);
    ASSERT_EQ(n.size(), 6u);
    // Forward slashes become backslashes and the anchor is kept.
    EXPECT_EQ(n[0].target, u"html\\a.htm#Sec");
    // A bare trailing '#' is dropped.
    EXPECT_EQ(n[1].target, u"a.htm");
    EXPECT_EQ(n[2].target, u"html\\b.htm");
    // Removing the file's own prefix gives type 1; with nothing after the prefix, the target is
    // empty and the type is still 1.
    EXPECT_EQ(n[2].type, 1);
    EXPECT_EQ(n[3].type, 1);
    EXPECT_EQ(n[3].target, u"");
    EXPECT_EQ(n[4].type, 2);
    EXPECT_EQ(n[4].target, u"other.chm#:\\b.htm") << "without a '#' the split is at the first ':'";
    EXPECT_EQ(n[5].target, u"c.htm>popup") << "a window name stays with the target";
}

TEST_F(ContentsLoader, PruningRemovesWebAddressesMergesAndEmptyHeadings)
{
    const QByteArray hhc = "<UL>" + entry("Links") + "<UL>" + entry("Web", "http://example.org/")
                           + entry("Merged", nullptr) + "</UL>" + entry("Site", "https://example.org/") + "<UL>"
                           + entry("Page", "p.htm") + "</UL>" + entry("Chapter") + "<UL>" + entry("Section") + "<UL>"
                           + entry("Topic", "t.htm") + "</UL></UL>"
                           + "<LI><OBJECT type=\"text/sitemap\"><param name=\"Merge\" value=\"gone.chm::/toc.hhc\">"
                             "</OBJECT></UL>";
    // Links has only a web address and a nameless heading beneath it. Once both go, Links is empty
    // and goes too. The Merge entry goes as well, which leaves five nodes.
    TCHMReader& chm = open({{"toc.hhc", hhc}});
    TZvVTree tree;
    LoadTOCTree(tree, chm);
    const auto n = nodes(tree);
    ASSERT_EQ(n.size(), 5u);
    EXPECT_EQ(n[0].text, u"Site") << "a web address with children stays, as a heading";
    EXPECT_EQ(n[0].type, 0);
    EXPECT_EQ(n[1].text, u"Page");
    EXPECT_EQ(n[2].text, u"Chapter");
    EXPECT_EQ(n[3].text, u"Section");
    EXPECT_EQ(n[4].text, u"Topic");
}

TEST_F(ContentsLoader, WithoutSitemapEveryPageIsATopLevelNodeInSortedOrder)
{
    TCHMReader& chm =
        open({{"b\\Zeta.HTM", "z"}, {"a.xhtm", "x"}, {"a\\beta.html", "b"}, {"Alpha.xhtml", "a"}, {"style.css", "c"}});
    TZvVTree tree;
    LoadTOCTree(tree, chm);
    const auto n = nodes(tree);
    ASSERT_EQ(n.size(), 3u) << ".xhtm pages are not put into the tree";
    // The order is case-insensitive: "a\beta" sorts before "Alpha" because '\' precedes 'l'. The
    // caption is the file name without its folder.
    EXPECT_EQ(n[0].target, u"a\\beta.html");
    EXPECT_EQ(n[0].text, u"beta.html");
    EXPECT_EQ(n[1].target, u"Alpha.xhtml");
    EXPECT_EQ(n[2].target, u"b\\Zeta.HTM");
    // style.css never reaches the tree; this check looks at the reader's sorted list, where
    // "a.xhtm" comes first.
    EXPECT_EQ(chm.Files()[0], u"a.xhtm") << "the reader's file list is sorted in place";
}

TEST_F(ContentsLoader, TheNamedSitemapMustBeListed)
{
    // #SYSTEM names a contents file that is not in the help file.
    QByteArray system("\x03\0\0\0\0\0\x0b\0missing.hhc", 19);
    // second.hhc is handed to WriteChm before first.hhc, yet first.hhc is the one chosen below.
    TCHMReader& chm = open({{"#SYSTEM", system},
                            {"second.hhc", "<UL>" + entry("two", "b.htm") + "</UL>"},
                            {"first.hhc", "<UL>" + entry("one", "a.htm") + "</UL>"}});
    EXPECT_EQ(chm.BaseHHC(), "missing.hhc");
    EXPECT_EQ(GetHHCName(chm), u"first.hhc") << "the first listed .hhc file instead";
}

TEST_F(ContentsLoader, AZeroByteInOneEntryLeavesTheOthers)
{
    const QByteArray two("<LI><OBJECT><param name=\"Name\" value=\"Two\"><param name=\"Local\" value=\"b.htm\">"
                         "<param name=\"ImageNumber\" value=\"1\0\"></OBJECT>",
                         123);
    const QByteArray hhc = "<UL>" + entry("One", "a.htm") + two + entry("Three", "c.htm") + "</UL>";
    TCHMReader& chm = open({{"toc.hhc", hhc}});
    TZvVTree tree;
    LoadTOCTree(tree, chm);
    const auto n = nodes(tree);
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[2].text, u"Three");
    EXPECT_EQ(n[2].target, u"c.htm");
}

// Names and targets reach the tree as text: a character reference to a character
// that the help file's code page (cp1252 here) cannot write stays that character.
TEST_F(ContentsLoader, CharactersOutsideTheCodePageSurvive)
{
    QByteArray system("\x03\0\0\0\x04\0\x24\0\x09\x04\0\0", 12);
    // The record is padded with zero bytes.
    system += QByteArray(32, '\0');
    const QByteArray hhc =
        "<UL>" + entry("&#x4E2D;&#25991; caf\xE9", "&#x4E2D;.htm") + entry("Plain", "a%20b.htm") + "</UL>";
    TCHMReader& chm = open({{"#SYSTEM", system}, {"toc.hhc", hhc}});
    ASSERT_EQ(chm.CodePage(), 1252);
    TZvVTree tree;
    LoadTOCTree(tree, chm);
    const auto n = nodes(tree);
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].text, QStringLiteral(u"中文 café"));
    EXPECT_EQ(n[0].target, QStringLiteral(u"中.htm"));
    EXPECT_EQ(n[1].target, u"a b.htm");
}
