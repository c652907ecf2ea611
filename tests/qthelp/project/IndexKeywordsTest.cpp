// Keywords that only the binary keyword tree holds join the index after the
// sitemap's own; pairs the sitemap gives are not repeated.

#include "qthelp/project/IndexKeywords.h"
#include "qthelp/project/HelpProject.h"
#include "qthelp/project/QtHelpProjectWriter.h"
#include "util/CodePages.h"

#include <gtest/gtest.h>

using namespace tarvel;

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
        pair("ALPHA", "A.HTM"),               // given, in another case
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
    EXPECT_EQ(render(extra),
              (std::vector<std::string>{"b.htm: Beta", "b.htm: Parent > Other", "c.htm: Smith, John",
                                        "c.htm: Orphan > Leaf", "a.htm: Caf\xC3\xA9 \xE4\xB8\xAD", "r.htm: What?"}));
}

TEST(IndexKeywords, SitemapAndTreeThatAgreeAddNothing)
{
    TIndexList index;
    index.AddObject("html\\a.htm", keywords({"One", "Two\tThree"}));
    const std::vector<KeywordTreeEntry> tree = {pair("one", "html\\a.htm"), pair("Two", "html\\a.htm"),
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
