/*
 * Checks the plain-text popup support in two ways: which byte arrays IsTextPopupFile accepts, and
 * how ReadTextPopupTopics splits a file into topics. Each topic has an identifier and lines of
 * text. The read helper flattens the parsed list into pairs of identifier and line texts, so each
 * case can give its expected topics as a literal.
 */
#include "chm/TextPopups.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <utility>
#include <vector>

using namespace tarvel;

namespace {

using Popups = std::vector<std::pair<QString, std::vector<QByteArray>>>;

// Parses FILE and keeps, for each entry in list order, its text (the identifier) paired with the
// text of each of its object's lines, also in order.
Popups read(const QByteArray& file)
{
    TTextPopupList list;
    ReadTextPopupTopics(file, HelpCodec(), list);
    Popups out;
    for (const auto& entry : list.entries()) {
        std::vector<QByteArray> lines;
        for (const auto& line : entry.object.entries())
            lines.push_back(line.text);
        out.emplace_back(entry.text, lines);
    }
    return out;
}

} // namespace

TEST(TextPopups, OnlyAFileWithTopicInItsFirst500BytesIsAPopupFile)
{
    // 495 filler bytes make ".topi" end exactly at byte 500, so the "c" is byte 501 and the mark
    // is rejected. With 493 bytes, ".topic " takes bytes 494 to 500 and still counts.
    const QByteArray filler(495, 'x');
    struct Case {
        const char* name;
        QByteArray bytes;
        bool popup;
    };
    const Case cases[] = {
        {"plain", ".topic 1\r\nHello", true},
        {"upper case, indented", "notes\n   .TOPIC IDH_X\n", true},
        {"mark ends at byte 500", filler + ".topi" + "c 1\n", false},
        {"mark inside the first 500 bytes", filler.left(493) + ".topic 1\n", true},
        {"mark after byte 500", filler + "\n\n.topic 1\nText\n", false},
        {"no blank after the mark", ".topic\n1\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsTextPopupFile(c.bytes), c.popup) << c.name;
}

TEST(TextPopups, TopicsAreCutAtTopicLines)
{
    struct Case {
        const char* name;
        QByteArray file;
        Popups popups;
    };
    // The expected topics show the rules: lines before the first mark join its text, empty lines
    // only drop at a topic's start, a later identifier over blank text takes the topic, and text
    // with no identifier gives no topic.
    const Case cases[] = {
        {"five-line example", ".topic 1\r\nHello\r\n\r\n.topic 2\r\nWorld\r\n", {{"1", {"Hello"}}, {"2", {"World"}}}},
        {"every line break", ".topic a\rone\ntwo\r\n.topic b\nthree", {{"a", {"one", "two"}}, {"b", {"three"}}}},
        {"identifier trimmed, mark in any case",
         "  \t.ToPiC   IDH_Help \x01\r\n text kept as is  \r\n",
         {{"IDH_Help", {" text kept as is  "}}}},
        {"lines before the first topic start its text", "intro\r\n.topic 1\r\nbody\r\n", {{"1", {"intro", "body"}}}},
        {"blank topic text runs on, the next identifier wins",
         ".topic first\r\n   \r\n.topic second\r\nbody\r\n",
         {{"second", {"   ", "body"}}}},
        {"leading empty lines are dropped", ".topic 1\r\n\r\n\r\nbody\r\n\r\nmore", {{"1", {"body", "", "more"}}}},
        {"identifiers are not made unique", ".topic x\r\na\r\n.topic x\r\nb\r\n", {{"x", {"a"}}, {"x", {"b"}}}},
        {"a topic line without identifier is text", ".topic 1\r\n.topic\r\n", {{"1", {".topic"}}}},
        {"text without any identifier", "just text\r\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(c.file), c.popups) << c.name;
}
