// Keywords that only the binary keyword tree holds join the index after the
// sitemap's own; pairs the sitemap gives are not repeated.

#include "chm/CHMReader.h"
#include "chm/SitemapParser.h"
#include "qthelp/project/IndexKeywords.h"
#include "qthelp/project/HelpProject.h"
#include "qthelp/output/QtHelpProjectWriter.h"
#include "support/Chmcmd.h"
#include "support/TestSupport.h"
#include "util/CodePages.h"

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

TAnsiStringList keywords(std::initializer_list<const char*> list)
{
    TAnsiStringList out;
    for (const char* k : list)
        out.Add(k);
    return out;
}

KeywordTreeEntry pair(const char* keyword, const char* path, int depth = 0, int lastLevelAt = 0)
{
    return {QString::fromUtf8(keyword), depth, lastLevelAt, QString::fromUtf8(path), QByteArray(path)};
}

std::vector<std::string> render(const TIndexList& list)
{
    std::vector<std::string> out;
    for (const auto& target : list.entries())
        for (const auto& keyword : target.object.entries())
            out.push_back(target.text.toStdString() + ": "
                          + QByteArray(keyword.text).replace('\t', " > ").toStdString());
    return out;
}

} // namespace

TEST(IndexKeywords, TreePairsMissingFromTheSitemapAreAdded)
{
    TIndexList index;
    index.AddObject("a.htm", keywords({"Alpha", "Parent\tChild"}));
    const std::vector<KeywordTreeEntry> tree = {
        pair("Alpha", "A.HTM"),               // given, the target in another case
        pair("ALPHA", "a.htm"),               // another keyword: "-a" is not "-A"
        pair("Alpha", "a.htm#x"),             // another target: its anchor
        pair("Parent", "a.htm"),              // the parent row the index part writes anyway
        pair("Parent, Child", "a.htm", 1, 8), // given
        pair("Beta", "b.htm"),
        pair("Beta", "b.htm"),                // a repeat in the tree comes once
        pair("Parent, Other", "b.htm", 1, 8), // below the last top-level keyword
        pair("Smith, John", "c.htm"),         // one level, comma and all
        pair("Orphan, Leaf", "c.htm", 1, 8),  // parent from the text before the last level
        pair("Caf\xC3\xA9 \xE4\xB8\xAD", "a.htm"),
        pair("R?sum?", "r.htm"), // the sitemap's, written with "?" outside ASCII
        pair("What?", "r.htm"),
    };
    index.AddObject("r.htm", keywords({"r\xE9sum\xE9"}));
    const TIndexList extra = KeywordsMissingFromIndex(index, tree, HelpCodec());
    EXPECT_EQ(render(extra), (std::vector<std::string>{"a.htm: ALPHA", "a.htm: Caf\xC3\xA9 \xE4\xB8\xAD",
                                                       "a.htm#x: Alpha", "b.htm: Beta", "b.htm: Parent > Other",
                                                       "c.htm: Smith, John", "c.htm: Orphan > Leaf", "r.htm: What?"}));
}

TEST(IndexKeywords, SitemapAndTreeThatAgreeAddNothing)
{
    TIndexList index;
    index.AddObject("html\\a.htm", keywords({"One", "Two\tThree"}));
    const std::vector<KeywordTreeEntry> tree = {pair("One", "HTML\\a.htm"), pair("Two", "html\\a.htm"),
                                                pair("Two, Three", "html\\a.htm", 1, 5)};
    EXPECT_TRUE(KeywordsMissingFromIndex(index, tree, HelpCodec()).isEmpty());
}

// The extra pairs are written by the index part's rules: a second-level keyword as
// "Parent; Child" after a "Parent" entry.
TEST(IndexKeywords, ExtraPairsAreWrittenLikeTheIndex)
{
    TIndexList index;
    const std::vector<KeywordTreeEntry> tree = {pair("Top", "t.htm"), pair("Top, Sub", "t.htm", 1, 5)};
    HelpProject project(QtHelpProjectHead{QStringLiteral("a.b"), QStringLiteral("doc"), QString(), {}}, HelpNames());
    project.addIndexKeywords(KeywordsMissingFromIndex(index, tree, HelpCodec()), HelpCodec(kCodePageUtf8));
    const QByteArray xml = QtHelpProjectBytes(project);
    EXPECT_TRUE(xml.contains("<keyword name=\"Top\" ref=\"t.htm\"/>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<keyword name=\"Top; Sub\" ref=\"t.htm\"/>")) << xml.constData();
    EXPECT_EQ(xml.count("name=\"Top\""), 1) << xml.constData();
}

// A help compiler stores a keyword that its code page cannot hold with "?" for
// the characters it lost: chmcmd writes "关键字" of a Chinese (0x0804) help into
// the keyword tree as "?ؼ???" and "résumé" as "r??sum??". Such a copy of a
// sitemap keyword with the same targets is no keyword of its own; a keyword with
// a real "?" is kept, and so is a "?" copy whose targets differ.
TEST(IndexKeywords, MangledCopiesOfSitemapKeywordsAreNotAdded)
{
    TARVEL_NEED_TOOL("chmcmd");
    const auto entry = [](const QString& name, const char* local) {
        return QStringLiteral("<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"%1\">"
                              "<param name=\"Local\" value=\"%2\"></OBJECT>\n")
            .arg(name, QLatin1String(local));
    };
    const QString hhk = QStringLiteral("<UL>\n") + entry(QStringLiteral(u"关键字"), "a.htm")
                        + entry(QStringLiteral("?:"), "b.htm") + entry(QStringLiteral(u"résumé"), "b.htm")
                        + entry(QStringLiteral(u"résumé"), "c.htm") + QStringLiteral("</UL>\n");
    ChmcmdProject p;
    p.lcid = 0x0804;
    p.indexFile = QStringLiteral("index.hhk");
    p.files = {{QStringLiteral("index.hhk"), EncodeCodePage(hhk, 936)},
               {QStringLiteral("a.htm"), "<title>a</title>"},
               {QStringLiteral("b.htm"), "<title>b</title>"},
               {QStringLiteral("c.htm"), "<title>c</title>"}};
    const QString chm = BuildChm(p);
    ASSERT_FALSE(chm.isEmpty());
    TCHMReader reader;
    ASSERT_TRUE(reader.OpenFile(chm));
    const std::vector<KeywordTreeEntry> tree = reader.GetKeywordEntries();
    QStringList stored;
    for (const KeywordTreeEntry& e : tree)
        stored << e.keyword + u'>' + e.path;
    // The tree's bytes as the compiler wrote them.
    const QString chinese = QString::fromUtf16(u"?\u063C???");
    ASSERT_TRUE(stored.contains(chinese + QStringLiteral(">a.htm"))) << stored.join(u' ').toStdString();
    ASSERT_TRUE(stored.contains(QStringLiteral("r?\?sum?\?>c.htm"))) << stored.join(u' ').toStdString();

    TIndexList index;
    for (const QByteArray& sitemap : reader.GetIndexSitemaps(reader.BaseHHK()))
        ParseIndex(sitemap, index, reader.Codec());
    EXPECT_TRUE(KeywordsMissingFromIndex(index, tree, reader.Codec()).isEmpty());

    // Without "?:" in the sitemap the tree's "?:" is a keyword of its own; the
    // sitemap's "résumé" for b.htm alone is another keyword than "r??sum??" for
    // b.htm and c.htm.
    TIndexList partial;
    partial.AddObject("a.htm", keywords({"\xB9\xD8\xBC\xFC\xD7\xD6"})); // 关键字 in GBK
    partial.AddObject("b.htm", keywords({"r\xA8\xA6sum\xA8\xA6"}));     // résumé in GBK
    EXPECT_EQ(render(KeywordsMissingFromIndex(partial, tree, reader.Codec())),
              (std::vector<std::string>{"b.htm: ?:", "b.htm: r?\?sum?\?", "c.htm: r?\?sum?\?"}));
}
