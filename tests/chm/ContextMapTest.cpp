/*
 * Checks ReadContextMap, which reads #IVB as a signed byte size followed by pairs of context
 * number and #STRINGS offset. It fills a string list with each offset's path and its context
 * number as the object. Paths lose a leading "./" or "/" and take backslashes, and pairs naming an
 * empty string or an offset past #STRINGS are skipped. The result is false when the size claims
 * more than the stream holds, a pair or the size field is cut short, or an offset is negative; a
 * lone byte still counts as complete.
 */
#include "chm/ContextMap.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace tarvel;

namespace {

void putU32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// "#STRINGS" as the help compiler writes it: a zero byte, then the strings.
const QByteArray kStrings = QByteArray("\0./html/a.htm\0/b.htm\0\0c.htm\0", 28);
// Offsets into kStrings: "./html/a.htm" starts at 1 and its zero is at 13, so "/b.htm" starts at
// 14, its zero is at 20, the empty string sits at 21 and "c.htm" at 22.
constexpr quint32 kA = 1, kB = 14, kEmpty = 21, kC = 22;

// "#IVB": the byte size of the pair table, then the pairs.
QByteArray ivb(qint32 tableSize, const std::vector<std::pair<quint32, quint32>>& pairs)
{
    QByteArray b;
    putU32(b, quint32(tableSize));
    for (const auto& [context, offset] : pairs) {
        putU32(b, context);
        putU32(b, offset);
    }
    return b;
}

const HelpCodec latin1;

using Entries = std::vector<std::pair<QString, qint64>>;

struct Result {
    bool complete;
    Entries entries;
};

Result read(const QByteArray& map)
{
    TStringList list;
    // Every case expects this entry gone, so the reading replaces whatever the list held.
    list.AddObject(QStringLiteral("left over"), 7);
    const bool complete = ReadContextMap(map, kStrings, latin1, list);
    Entries entries;
    for (int i = 0; i < list.Count(); ++i)
        entries.emplace_back(list[i], list.Objects(i));
    return {complete, entries};
}

} // namespace

TEST(ContextMap, PairsGivePathsWithTheirContextIdentifiers)
{
    struct Case {
        const char* name;
        QByteArray map;
        bool complete;
        Entries entries;
    };
    const std::vector<std::pair<quint32, quint32>> three = {{10, kA}, {0xFFFFFFFF, kB}, {30, kC}};
    QByteArray halfPair = ivb(24, three);
    // Cutting six bytes off the 28 leaves the third pair with only two of its eight bytes.
    halfPair.chop(6);
    const Case cases[] = {
        {"all pairs", ivb(24, three), true, {{"html\\a.htm", 10}, {"b.htm", 4294967295LL}, {"c.htm", 30}}},
        {"size 16 reads two pairs", ivb(16, three), true, {{"html\\a.htm", 10}, {"b.htm", 4294967295LL}}},
        {"size 0", ivb(0, three), true, {}},
        {"size below one pair", ivb(7, three), true, {}},
        {"negative size", ivb(-8, three), true, {}},
        {"empty paths are skipped", ivb(24, {{1, kEmpty}, {2, 0}, {3, kC}}), true, {{"c.htm", 3}}},
        {"offset past #STRINGS", ivb(16, {{1, 999}, {2, kA}}), true, {{"html\\a.htm", 2}}},
        {"negative offset ends the reading", ivb(24, {{1, kA}, {2, 0x80000000}, {3, kC}}), false, {{"html\\a.htm", 1}}},
        {"size larger than the file",
         ivb(0x7FFFFFFF, three),
         false,
         {{"html\\a.htm", 10}, {"b.htm", 4294967295LL}, {"c.htm", 30}}},
        {"pair cut in half", halfPair, false, {{"html\\a.htm", 10}, {"b.htm", 4294967295LL}}},
        {"missing", QByteArray(), true, {}},
        {"one byte", QByteArray(1, '\x10'), true, {}},
        {"size field cut short", QByteArray(3, '\x10'), false, {}},
    };
    for (const Case& c : cases) {
        const Result r = read(c.map);
        EXPECT_EQ(r.complete, c.complete) << c.name;
        EXPECT_EQ(r.entries, c.entries) << c.name;
    }
}
