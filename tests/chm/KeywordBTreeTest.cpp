/*
 * Unit tests for ReadKeywordTree and ReadKeywordTreeEntries, run on B-trees built in memory by the
 * KeywordTreeBytes helpers (tree, blockBytes, header, entryBytes), with lookup files made by
 * lookupFor. Each test checks both the boolean result and the lines: true means the walk reached
 * its end, and lines read before a break stay in the list either way. Together they cover the
 * sorting and separator of the TStringList, the reverse order, see-also entries, block chaining,
 * path clean-up, unresolved topics, truncated or corrupt trees, level data and the pair bound.
 */
#include "chm/KeywordBTree.h"
#include "support/KeywordTreeBytes.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// Topics 0, 1 and 2 resolve to html\a.htm, html\b.htm and html\c.htm, which is why an entry with
// topic {1} yields a line ending in html\b.htm.
const KeywordLookupFiles kPages = lookupFor({"html/a.htm", "html/b.htm", "html/c.htm"});

const HelpCodec latin1;

// Flattens the list to its whole "name\tvalue" strings so that a single EXPECT_EQ checks both
// content and order.
QStringList lines(const TStringList& list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list[i];
    return out;
}

struct Walk {
    bool complete;
    QStringList lines;
};

// Defaults to the three-page lookup and forward order; the list starts empty here, unlike the
// first test.
Walk read(const QByteArray& btree, const KeywordLookupFiles& lookup = kPages, bool reverse = false)
{
    TStringList list;
    const bool complete = ReadKeywordTree(btree, lookup, reverse, latin1, list);
    return {complete, lines(list)};
}

} // namespace

TEST(KeywordBTree, EveryTopicGivesALineAndTheWholeListIsSorted)
{
    TStringList list;
    // A line already in the list shows that the reader appends rather than clears, and that the
    // sort covers old and new lines together.
    list.Add(QStringLiteral("beta=kept"));
    const QByteArray btree = tree({{
        {QStringLiteral("Zeta"), {0}},
        {QStringLiteral("alpha"), {2, 1}},
        {QString::fromUtf8("Größe €"), {0}},
    }});
    // Topics {2, 1} give two alpha lines that come out sorted by path. Zeta sorts after Größe
    // although "Z" precedes lower-case letters in code order, so the sort ignores case, as does
    // the lookup Values("ZETA").
    EXPECT_TRUE(ReadKeywordTree(btree, kPages, false, latin1, list));
    EXPECT_EQ(lines(list), QStringList({"alpha\thtml\\b.htm", "alpha\thtml\\c.htm", "beta=kept",
                                        QString::fromUtf8("Größe €\thtml\\a.htm"), "Zeta\thtml\\a.htm"}))
        << "keywords are UTF-16, not the path's code page; the list is neither cleared nor left unsorted";
    EXPECT_EQ(list.nameValueSeparator(), u'\t');
    EXPECT_EQ(list.Values(QStringLiteral("ZETA")), u"html\\a.htm");
}

TEST(KeywordBTree, ReverseGivesPathThenKeyword)
{
    TStringList list;
    // In reverse the path becomes the name, so lines are sorted by path: a.htm (other) comes
    // before b.htm (kw).
    const QByteArray btree = tree({{{QStringLiteral("kw"), {1}}, {QStringLiteral("other"), {0}}}});
    EXPECT_TRUE(ReadKeywordTree(btree, kPages, true, latin1, list));
    EXPECT_EQ(lines(list), QStringList({"html\\a.htm\tother", "html\\b.htm\tkw"}));
    EXPECT_EQ(list.nameValueSeparator(), u'\t');
    EXPECT_EQ(list.Values(QStringLiteral("html\\b.htm")), u"kw");
}

TEST(KeywordBTree, SeeAlsoEntriesGiveNoLineAndTheEntriesAfterThemAreRead)
{
    // The help compiler stores the target keyword in place of the topic numbers,
    // with a count of 1 or 2 in front of it.
    const QByteArray btree = tree({{
        {QStringLiteral("Before"), {0}},
        {QStringLiteral("Colors"), {}, QStringLiteral("Palette")},
        {QStringLiteral("Middle"), {1}},
        {QStringLiteral("Fonts"), {}, QStringLiteral("Typefaces, choosing"), 2},
        {QStringLiteral("After"), {2}},
    }});
    // The two see-also entries add no lines, the walk still completes, and the entries after each
    // one are read in the right place.
    const Walk r = read(btree);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.lines, QStringList({"After\thtml\\c.htm", "Before\thtml\\a.htm", "Middle\thtml\\b.htm"}));
}

TEST(KeywordBTree, ABlockFilledToItsEndIsFollowedByTheNextBlock)
{
    // 28 entries of 70 bytes and one of 76 fill the 2036 bytes after the header.
    std::vector<Entry> full;
    for (int i = 0; i < 28; ++i)
        full.push_back({QStringLiteral("k%1-padded-to-twenty").arg(i, 2, 10, QChar(u'0')), {0}});
    full.push_back({QStringLiteral("last-of-block-zero-23ch"), {1}});
    // Starts at the 12 bytes of the block header. 28 × 70 + 76 = 2036, and 12 + 2036 = 2048 must
    // equal kBlock, so the first block has no slack and the reader has to move on to the next
    // block exactly at its end.
    qsizetype used = 12;
    for (const Entry& e : full)
        used += entryBytes(e).size();
    ASSERT_EQ(used, kBlock);

    // Three blocks hold 29 + 1 + 1 entries, which is the 31 lines expected below.
    const QByteArray btree = tree({full, {{QStringLiteral("second"), {2}}}, {{QStringLiteral("third"), {0}}}});
    const Walk r = read(btree);
    EXPECT_TRUE(r.complete);
    ASSERT_EQ(r.lines.size(), 31);
    EXPECT_TRUE(r.lines.contains("last-of-block-zero-23ch\thtml\\b.htm"));
    EXPECT_TRUE(r.lines.contains("second\thtml\\c.htm"));
    EXPECT_TRUE(r.lines.contains("third\thtml\\a.htm"));
}

TEST(KeywordBTree, StoredPathsLoseLeadingDotsAndSeparators)
{
    struct Case {
        QByteArray stored;
        QString shown;
    };
    // Leading ".", "/" and "\" characters are dropped, the remaining "/" become "\", and dots
    // inside names and the "#top" anchor are kept. "./" leaves an empty path but still yields a
    // line.
    const Case cases[] = {
        {"./html/a.htm", "html\\a.htm"},
        {"/html/a.htm", "html\\a.htm"},
        {"html/a.htm", "html\\a.htm"},
        {"..\\.\\/x/a.b.htm#top", "x\\a.b.htm#top"},
        {"./", ""},
    };
    for (const Case& c : cases) {
        const Walk r = read(tree({{{QStringLiteral("k"), {0}}}}), lookupFor({c.stored}));
        EXPECT_EQ(r.lines, QStringList({"k\t" + c.shown})) << c.stored.constData();
    }
}

TEST(KeywordBTree, TopicsThatDoNotResolveGiveNoLine)
{
    KeywordLookupFiles pastUrlTable = kPages;
    // This index comes from a single byte, so 0x70 has to exceed the record count of the URL table
    // built for three pages.
    pastUrlTable.topics[16 + 8] = char(0x70); // topic 1 names a URL table record past the end
    KeywordLookupFiles pastStrings = kPages;
    pastStrings.urltbl[12 + 8] = char(0x7F); // topic 1's path lies past the end of "#URLSTR"
    KeywordLookupFiles cutTopic = kPages;
    cutTopic.topics.chop(6); // topic 2's record ends before its URL table offset

    struct Case {
        const char* name;
        KeywordLookupFiles lookup;
        bool complete;
        QStringList lines;
    };
    const Case cases[] = {
        {"indexes past #TOPICS", kPages, true, {"k\thtml\\a.htm", "k\thtml\\b.htm", "k\thtml\\c.htm"}},
        {"offset past #URLTBL", pastUrlTable, true, {"k\thtml\\a.htm", "k\thtml\\c.htm"}},
        {"offset past #URLSTR gives an empty path", pastStrings, true, {"k\t", "k\thtml\\a.htm", "k\thtml\\c.htm"}},
        {"no lookup files", KeywordLookupFiles{}, true, {}},
        {"#TOPICS record cut short ends the reading", cutTopic, false, {"k\thtml\\a.htm", "k\thtml\\b.htm"}},
    };
    // Indexes 0x10000000 and 0xFFFFFFFF lie past the #TOPICS records and yield no line. As the
    // first case shows, that still counts as a complete walk, and only the cut record turns
    // complete to false.
    const QByteArray btree = tree({{{QStringLiteral("k"), {0, 1, 0x10000000, 0xFFFFFFFF, 2}}}});
    for (const Case& c : cases) {
        const Walk r = read(btree, c.lookup);
        EXPECT_EQ(r.complete, c.complete) << c.name;
        EXPECT_EQ(r.lines, c.lines) << c.name;
    }
}

TEST(KeywordBTree, ATruncatedTreeKeepsTheLinesBeforeTheBreakAndStillSorts)
{
    const std::vector<Entry> entries = {
        {QStringLiteral("b"), {0}}, {QStringLiteral("a"), {1}}, {QStringLiteral("c"), {2}}};
    const QByteArray whole = tree({entries});
    // The offset of the third entry in the first block. Cutting 10 bytes into it loses "c" only,
    // and the two lines kept still come out sorted.
    const qsizetype thirdEntry = 76 + 12 + entryBytes(entries[0]).size() + entryBytes(entries[1]).size();
    const Walk r = read(whole.left(thirdEntry + 10));
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.lines, QStringList({"a\thtml\\b.htm", "b\thtml\\a.htm"}));
}

// Hostile headers and counts end the walk at the end of the file or block, without
// a hang, a huge allocation or lines made from padding.
TEST(KeywordBTree, CorruptTreesEndCleanly)
{
    const std::vector<Entry> one = {{QStringLiteral("one"), {0}}};
    const std::vector<Entry> two = {{QStringLiteral("two"), {1}}};

    // header() takes the last-block number and blockBytes() the next-block link; -1 as next marks
    // no following block.
    QByteArray lastBlockHuge = header(0x7FFFFFFF) + blockBytes(one, 1);
    // Block 0 links to block 1, which links back to 0, and the last block, 5, is never met. The
    // walk has to notice the repeat and stop after both lines.
    QByteArray loopsBack = header(5) + blockBytes(one, 1) + blockBytes(two, 0);
    QByteArray negativeLast = header(-1) + blockBytes(one, -1);
    // 0xFFFF entries are claimed in a block that holds one, so the reader must stop at the block's
    // end rather than read padding as entries.
    QByteArray countTooLarge = header(0) + blockBytes(one, -1, 0xFFFF);
    QByteArray hugeTopicCount = header(0) + blockBytes({one[0], {QStringLiteral("x"), {0}}}, -1);
    // The second entry's topic count sits after "x\0", see-also, depth and 8 bytes.
    const qsizetype countAt = 76 + 12 + entryBytes(one[0]).size() + 4 + 4 + 8;
    // Little-endian 00 00 00 80 is 0x80000000, the 2^31 topic count from the case name.
    hugeTopicCount.replace(countAt, 4, QByteArray("\0\0\0\x80", 4));
    // The block claims 2 entries but is cut after the first, and then one UTF-16 "z" is appended
    // without its terminator.
    QByteArray unterminated = header(0) + blockBytes(one, -1, 2).left(12 + entryBytes(one[0]).size());
    putU16(unterminated, 'z');
    // Block 1 ends the chain with -1 before the last block, 2, is reached. Its "index block" entry
    // is never read, yet the result is still complete.
    QByteArray lastIndexBlocks =
        header(2) + blockBytes(one, 1) + blockBytes(two, -1) + blockBytes({{QStringLiteral("index block"), {2}}}, -1);

    struct Case {
        const char* name;
        QByteArray btree;
        bool complete;
        QStringList lines;
    };
    const Case cases[] = {
        {"empty", QByteArray(), true, {}},
        {"one byte", QByteArray(1, '\x3B'), true, {}},
        {"cut before the last-block field", header(3).left(28), false, {}},
        {"header only", header(0), false, {}},
        {"negative last block", negativeLast, true, {}},
        {"last block 2^31-1 in a one-block file", lastBlockHuge, false, {"one\thtml\\a.htm"}},
        {"next loops back", loopsBack, false, {"one\thtml\\a.htm", "two\thtml\\b.htm"}},
        {"entry count beyond the block", countTooLarge, false, {"one\thtml\\a.htm"}},
        {"topic count 2^31", hugeTopicCount, false, {"one\thtml\\a.htm"}},
        {"keyword without terminator", unterminated, false, {"one\thtml\\a.htm"}},
        {"next = -1 ends before the last block", lastIndexBlocks, true, {"one\thtml\\a.htm", "two\thtml\\b.htm"}},
    };
    for (const Case& c : cases) {
        const Walk r = read(c.btree);
        EXPECT_EQ(r.complete, c.complete) << c.name;
        EXPECT_EQ(r.lines, c.lines) << c.name;
    }
}

// Entries keep the level structure that the lines lose: "Parent, Child" below
// "Parent" is told apart from the one-level keyword "Smith, John". A start that
// lies outside the keyword, or disagrees with the depth, reads as one level.
TEST(KeywordBTree, EntriesCarryDepthAndLastLevel)
{
    // The trailing fields after the topics are see-also, see-also count, depth and start of the
    // last level. "Parent, " is 8 characters, so 8 points at "Child". For "Broken", 99 lies past
    // its 6 characters, and "Odd" has a start but depth 0, so both read as one level.
    std::vector<Entry> block = {{QStringLiteral("Parent"), {0}},
                                {QStringLiteral("Parent, Child"), {1}, QString(), 1, 1, 8},
                                {QStringLiteral("Smith, John"), {2}},
                                {QStringLiteral("Broken"), {2}, QString(), 1, 1, 99},
                                {QStringLiteral("Odd"), {2}, QString(), 1, 0, 1}};
    std::vector<KeywordTreeEntry> entries;
    ASSERT_TRUE(ReadKeywordTreeEntries(tree({block}), kPages, HelpCodec(), entries));
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].keyword, u"Parent");
    EXPECT_EQ(entries[0].depth, 0);
    EXPECT_EQ(entries[1].keyword, u"Parent, Child");
    EXPECT_EQ(entries[1].depth, 1);
    EXPECT_EQ(entries[1].lastLevelAt, 8);
    EXPECT_EQ(entries[1].path, u"html\\b.htm");
    // pathBytes keeps the stored bytes after the same "/" to "\" change as the decoded path.
    EXPECT_EQ(entries[1].pathBytes, "html\\b.htm");
    EXPECT_EQ(entries[2].depth, 0);
    for (size_t i : {3u, 4u}) {
        EXPECT_EQ(entries[i].depth, 0) << i;
        EXPECT_EQ(entries[i].lastLevelAt, 0) << i;
    }
}

// What a conversion of several helps has left of the pair bound cuts a tree
// there, with a line that says so; the whole bound, or more, reads it all.
TEST(KeywordBTree, ABoundLeftBySeveralHelpsCutsTheTreeWithALine)
{
    const QByteArray btree = tree({{{QStringLiteral("one"), {0, 1}}, {QStringLiteral("two"), {2}}}});
    // The tree holds three pairs: one→a, one→b and two→c. A bound of 2 keeps both "one" pairs and
    // drops "two", and both readers must agree on the count and on the note.
    const struct {
        qint64 maxPairs;
        int pairs;
        const char* note; // empty: none
    } cases[] = {
        {kMaxKeywordTreePairs, 3, ""},
        {kMaxKeywordTreePairs * 2, 3, ""},
        {3, 3, ""},
        {2, 2,
         "The keyword tree \"tree\" is cut where the help files converted together reach 300000 keyword/topic "
         "pairs: the pairs after its first 2 are left out"},
        {0, 0,
         "The keyword tree \"tree\" is cut where the help files converted together reach 300000 keyword/topic "
         "pairs: the pairs after its first 0 are left out"},
    };
    for (const auto& c : cases) {
        std::vector<KeywordTreeEntry> entries;
        QStringList notes;
        // Cutting at the bound still returns true. The note names the tree by the label passed in,
        // and the number of pairs kept.
        EXPECT_TRUE(ReadKeywordTreeEntries(btree, kPages, latin1, entries, QStringLiteral("tree"), &notes, c.maxPairs));
        EXPECT_EQ(int(entries.size()), c.pairs) << c.maxPairs;
        TStringList list;
        QStringList lineNotes;
        EXPECT_TRUE(
            ReadKeywordTree(btree, kPages, false, latin1, list, QStringLiteral("tree"), &lineNotes, c.maxPairs));
        EXPECT_EQ(list.Count(), c.pairs) << c.maxPairs;
        const QStringList expected = *c.note ? QStringList{QString::fromUtf8(c.note)} : QStringList();
        EXPECT_EQ(notes, expected) << c.maxPairs;
        EXPECT_EQ(lineNotes, expected) << c.maxPairs;
    }
}
