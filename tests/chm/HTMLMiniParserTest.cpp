// The tag scanner on small documents: the items it makes, the errors it reports,
// and hostile inputs that must stay linear.

#include "chm/HTMLMiniParser.h"
#include "support/CostGrowth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace tarvel;
using tarvel::test::GrowsLinearly;

namespace {

// An error report as the scanner's callback passes it: the message and the markup it concerns. The
// defaulted == lets vectors of reports be compared in EXPECT_EQ.
struct Report {
    QByteArray info;
    QByteArray raw;
    bool operator==(const Report&) const = default;
};

// One item per entry: T[text] C[comment] S[server script] <Name|key=value|key>.
// A key without "=" is shown without "=", an empty value as "key=".
std::string describe(const THTMLParsedItem& item)
{
    // The item is a variant. The three kinds with content are tried first, and whatever remains is
    // taken to be a tag.
    if (const auto* t = std::get_if<THTMLText>(&item))
        return "T[" + t->Content().toStdString() + "]";
    if (const auto* c = std::get_if<THTMLComment>(&item))
        return "C[" + c->Content().toStdString() + "]";
    if (const auto* s = std::get_if<THTMLServerScript>(&item))
        return "S[" + s->Content().toStdString() + "]";
    const auto& tag = std::get<THTMLTag>(item);
    std::string out = "<" + tag.Name().toStdString();
    for (const THTMLParam& p : tag.Params) {
        out += "|" + p.Key().toStdString();
        // A negative value position marks a key that had no "=", so "<input checked>" gives
        // "<input|checked>" while "<p a=>" gives "<p|a=>".
        if (p.fValue.fPosition >= 0)
            out += "=" + p.Value().toStdString();
    }
    return out + ">";
}

struct Scan {
    std::vector<std::string> items;
    std::vector<Report> reports;
};

// streamed: the items as they are made, none kept in parsed().
Scan scan(const QByteArray& document, bool checkDeclaration = false, bool streamed = false)
{
    THTMLParser parser;
    // A new parser has the check on, so the scans here default it off to scan every document into
    // items.
    parser.setCheckDeclaration(checkDeclaration);
    Scan result;
    parser.setOnHTMLParseError([&result](const QByteArray& info, const QByteArray& raw) {
        result.reports.push_back({info, raw});
    });
    parser.Memory = document;
    // The callback form hands each item over and keeps none; the plain form keeps them all in
    // parsed(). Both must give the same list.
    if (streamed) {
        parser.Execute([&result](const THTMLParsedItem& item) { result.items.push_back(describe(item)); });
        EXPECT_TRUE(parser.parsed().empty());
    } else {
        parser.Execute();
        for (const THTMLParsedItem& item : parser.parsed())
            result.items.push_back(describe(item));
    }
    return result;
}

// The document fed to the scanner in pieces of `piece` bytes; texts that follow
// each other are joined, since a piece may end inside one.
Scan scanInPieces(const QByteArray& document, qsizetype piece, qint64* leftOut = nullptr)
{
    THTMLParser parser;
    Scan result;
    parser.setOnHTMLParseError([&result](const QByteArray& info, const QByteArray& raw) {
        result.reports.push_back({info, raw});
    });
    const std::function<void(const THTMLParsedItem&)> each = [&result](const THTMLParsedItem& item) {
        const std::string d = describe(item);
        // A text is joined to the text before it by inserting its content ahead of the closing
        // "]": "T[ab]" then "T[c]" becomes "T[abc]", with substr(2, size - 3) taking "c" out of
        // "T[c]".
        if (d.rfind("T[", 0) == 0 && !result.items.empty() && result.items.back().rfind("T[", 0) == 0)
            result.items.back().insert(result.items.back().size() - 1, d.substr(2, d.size() - 3));
        else
            result.items.push_back(d);
    };
    // The last piece takes what is left: a 10-byte document in pieces of 3 is fed as 3, 3, 3 and 1
    // bytes.
    for (qsizetype at = 0; at < document.size(); at += piece)
        parser.Feed(document.constData() + at, std::min(piece, document.size() - at), each);
    // Items and reports are compared only after Finish, which ends the scan of whatever the fed
    // pieces left unfinished.
    parser.Finish(each);
    if (leftOut)
        *leftOut = parser.LeftOutMarkup();
    return result;
}

// Texts that follow each other joined, as scanInPieces joins them.
std::vector<std::string> joinTexts(const std::vector<std::string>& items)
{
    std::vector<std::string> out;
    for (const std::string& item : items) {
        if (item.rfind("T[", 0) == 0 && !out.empty() && out.back().rfind("T[", 0) == 0)
            out.back().insert(out.back().size() - 1, item.substr(2, item.size() - 3));
        else
            out.push_back(item);
    }
    return out;
}

// Without the texts (script content without its end tag is text in pieces, dropped whole).
std::vector<std::string> markup(const std::vector<std::string>& items)
{
    std::vector<std::string> out;
    for (const std::string& item : items)
        if (item.rfind("T[", 0) != 0)
            out.push_back(item);
    return out;
}

struct ScanCase {
    const char* what;
    QByteArray document;
    std::vector<std::string> items;
    std::vector<Report> reports;
};

// gtest prints a parameter through PrintTo, so a failing case is named by its description rather
// than dumped as bytes.
void PrintTo(const ScanCase& c, std::ostream* os)
{
    *os << c.what;
}

class ScannerItems : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScannerItems, MakesTheItemsAndReports)
{
    const ScanCase& c = GetParam();
    for (const bool streamed : {false, true}) {
        const Scan s = scan(c.document, false, streamed);
        EXPECT_EQ(s.items, c.items) << c.what << (streamed ? ", streamed" : "");
        EXPECT_EQ(s.reports, c.reports) << c.what << (streamed ? ", streamed" : "");
    }
}

// Items are in describe's notation. A report gives its message and the markup passed with it: the
// unclosed markup from its "<", the whole tag for a missing key, or the content of a script or
// style left open.
const ScanCase kScanCases[] = {
    {"comment keeps its blanks", "<!-- a -->", {"C[ a ]"}, {}},
    {"empty comment", "<!---->", {"C[]"}, {}},
    {"comment opener is the only thing between", "<!-->x", {"C[]", "T[x]"}, {}},
    {"server script", "<% x %>", {"S[ x ]"}, {}},
    {"comment hides tags", "<!-- <b> -->t", {"C[ <b> ]", "T[t]"}, {}},
    {"text around tags", "a<b>c", {"T[a]", "<b>", "T[c]"}, {}},
    {"two tags in a row give no text between", "<a><b>", {"<a>", "<b>"}, {}},
    {"empty brackets give no item", "x<>y", {"T[x]", "T[y]"}, {}},
    {"> inside double quotes", "<a title=\"x>y\">t", {"<a|title=x>y>", "T[t]"}, {}},
    {"> inside single quotes", "<a title='x>y'>t", {"<a|title=x>y>", "T[t]"}, {}},
    {"end tag and declaration keep their mark", "<!DOCTYPE html></UL>", {"<!DOCTYPE|html>", "</UL>"}, {}},
    {"script content up to </script, < included",
     "<script>if (a<b) x();</script>z",
     {"<script>", "T[if (a<b) x();]", "</script>", "T[z]"},
     {}},
    {"script end found without regard to case",
     "<SCRIPT><!-- c --></Script>",
     {"<SCRIPT>", "T[<!-- c -->]", "</Script>"},
     {}},
    {"style content up to </style", "<style>p>a{}</style>", {"<style>", "T[p>a{}]", "</style>"}, {}},
    {"comment ending at the last byte", "t<!--c-->", {"T[t]", "C[c]"}, {}},
    {"> not found keeps the items before", "<b>abc<def", {"<b>", "T[abc]"}, {{"> not found", "<def"}}},
    {"< as the last byte", "ab<", {"T[ab]"}, {{"> not found", "<"}}},
    {"unclosed quote hides every >", "<a title=\"x>", {}, {{"> not found", "<a title=\"x>"}}},
    {"unclosed comment", "<!-- x", {}, {{"> not found", "<!-- x"}}},
    {"unclosed server script", "<% x", {}, {{"> not found", "<% x"}}},
    {"script without its end", "<script>var a;", {"<script>"}, {{"</script> not match", "var a;"}}},
    {"style without its end", "<style>p{}", {"<style>"}, {{"</style> not match", "p{}"}}},
    {"script tag at the very end", "a<script>", {"T[a]", "<script>"}, {{"</script> not match", ""}}},
    {"PARAM with quoted values", "<PARAM name=\"Local\" value=\"a b\">", {"<PARAM|name=Local|value=a b>"}, {}},
    {"blanks around = and single quotes", "<p a = '1' >", {"<p|a=1>"}, {}},
    {"empty quoted value", "<p a=\"\" b=2>", {"<p|a=|b=2>"}, {}},
    {"= at the end gives an empty value", "<p a=>", {"<p|a=>"}, {}},
    {"key without value", "<input checked>", {"<input|checked>"}, {}},
    {"bare words after the last value form one key", "<p a=1 b c>", {"<p|a=1|b c>"}, {}},
    {"unquoted last value ends before /", "<p v=a/b>", {"<p|v=a|b>"}, {}},
    {"quoted value keeps its /", "<p v=\"a/b\">", {"<p|v=a/b>"}, {}},
    {"unquoted value before a blank keeps its /", "<p v=a/b w=1>", {"<p|v=a/b|w=1>"}, {}},
    {"key not defined", "<x =1>", {"<x>"}, {{"Key not defined in tag", "<x =1>"}}},
    {"key not defined, later attributes kept", "<x =1 b=2>", {"<x|b=2>"}, {{"Key not defined in tag", "<x =1 b=2>"}}},
};

INSTANTIATE_TEST_SUITE_P(Table, ScannerItems, ::testing::ValuesIn(kScanCases));

TEST_P(ScannerItems, PiecesOfAnySizeMakeTheSameItems)
{
    const ScanCase& c = GetParam();
    // One-byte pieces split every item. 1 << 20 is larger than any document here, so it feeds each
    // one whole.
    for (const qsizetype piece : {1, 2, 3, 5, 8, 64, 1 << 20}) {
        SCOPED_TRACE(piece);
        const Scan s = scanInPieces(c.document, piece);
        ASSERT_EQ(s.reports.size(), c.reports.size());
        for (size_t i = 0; i < s.reports.size(); ++i)
            EXPECT_EQ(s.reports[i].info, c.reports[i].info);
        // Without reports, the texts that a piece boundary may split are compared joined. With a
        // report, only the messages are checked and the items are compared without texts.
        if (c.reports.empty())
            EXPECT_EQ(s.items, joinTexts(c.items));
        else
            EXPECT_EQ(markup(s.items), markup(c.items));
    }
}

TEST(Scanner, MarkupTooLongToHoldIsLeftOutAndTheScanGoesOn)
{
    // The value alone is as long as the most markup a piece may hold, so any tag or comment
    // carrying it is too long to keep. "just short enough" cuts ten bytes off to stay under the
    // limit.
    const QByteArray longValue(THTMLParser::kMaxPieceMarkup, 'v');
    struct Case {
        const char* what;
        QByteArray document;
        std::vector<std::string> items;
        // The count the parser gives through LeftOutMarkup: one per markup it dropped for its
        // length, so "two in a row" gives 2.
        qint64 leftOut;
        std::vector<std::string> reports;
    } cases[] = {
        {"a tag", "<a><p v='" + longValue + "' w=\"x>\">t<b>", {"<a>", "T[t]", "<b>"}, 1, {}},
        {"a tag with a quote left open", "<a><p v='" + longValue + ">t<b>", {"<a>"}, 1, {"> not found"}},
        {"a comment", "<!--" + longValue + "-- -->t<b>", {"T[t]", "<b>"}, 1, {}},
        {"a server script", "<%" + longValue + "%>t", {"T[t]"}, 1, {}},
        {"two in a row", "<p v=" + longValue + "><q v=" + longValue + "><b>", {"<b>"}, 2, {}},
        {"just short enough", "<p v='" + longValue.left(longValue.size() - 10) + "'>", {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 32768 and 1000003 end pieces at different places inside the long markup, and the whole
        // document as one piece is checked too.
        for (const qsizetype piece : {qsizetype(32768), qsizetype(1000003), c.document.size()}) {
            qint64 leftOut = -1;
            const Scan s = scanInPieces(c.document, piece, &leftOut);
            std::vector<std::string> items = s.items;
            // Only in "just short enough" is the long tag kept. As the first item, it is removed
            // before comparing with the empty list.
            if (c.leftOut == 0) // the one long tag itself
                items.erase(items.begin());
            EXPECT_EQ(items, c.items) << piece;
            EXPECT_EQ(leftOut, c.leftOut) << piece;
            std::vector<std::string> reports;
            for (const Report& r : s.reports)
                reports.push_back(r.info.toStdString());
            EXPECT_EQ(reports, c.reports) << piece;
        }
    }
}

TEST(Scanner, PiecesHoldLittleWhateverTheDocument)
{
    // An unclosed tag, a comment and a script of 20 MiB each: the scanner holds at
    // most about twice the longest markup it keeps.
    const qsizetype n = 20 * 1024 * 1024;
    const QByteArray documents[] = {"<p v=" + QByteArray(n, 'x'), "<!--" + QByteArray(n, '-'),
                                    "<script>" + QByteArray(n, '<')};
    for (const QByteArray& document : documents) {
        THTMLParser parser;
        // The peak size of the parser's held buffer, sampled after each feed.
        qsizetype most = 0;
        const std::function<void(const THTMLParsedItem&)> none = [](const THTMLParsedItem&) {};
        for (qsizetype at = 0; at < document.size(); at += 32768) {
            parser.Feed(document.constData() + at, std::min<qsizetype>(32768, document.size() - at), none);
            most = std::max(most, parser.Memory.size());
        }
        parser.Finish(none);
        // Two kept markups plus one fed piece of 32768 bytes, with 4096 bytes to spare.
        EXPECT_LE(most, 2 * THTMLParser::kMaxPieceMarkup + 32768 + 4096) << document.left(8).constData();
    }
}

TEST(Scanner, CheckDeclarationTakesPlainBuffersAsOneText)
{
    // With the check on, a buffer like this comes back as one text, while one holding <BODY> is
    // scanned into items. A new parser has the check on.
    EXPECT_EQ(scan("<p>plain</p>", true).items, std::vector<std::string>{"T[<p>plain</p>]"});
    EXPECT_EQ(scan("x<BODY>y", true).items, (std::vector<std::string>{"T[x]", "<BODY>", "T[y]"}));
    EXPECT_EQ(scan("<p>plain</p>", false).items, (std::vector<std::string>{"<p>", "T[plain]", "</p>"}));
    EXPECT_TRUE(scan("", true).items.empty());
    EXPECT_TRUE(scan("", false).items.empty());
    THTMLParser parser;
    EXPECT_TRUE(parser.CheckDeclaration());
}

TEST(Scanner, AttributeRawAndPositions)
{
    THTMLParser parser;
    parser.setCheckDeclaration(false);
    parser.Memory = "<p a=1 b=\"2\">";
    parser.Execute();
    ASSERT_EQ(parser.parsed().size(), 1u);
    const auto& tag = std::get<THTMLTag>(parser.parsed()[0]);
    // The tag's Raw runs from after "<" to before ">", and its name starts at byte 1, just after
    // "<".
    EXPECT_EQ(tag.Raw(), "p a=1 b=\"2\"");
    EXPECT_EQ(tag.fName.fPosition, 1);
    EXPECT_EQ(tag.fName.fLength, 1);
    ASSERT_EQ(tag.Params.size(), 2u);
    // An attribute's Raw keeps the blank that ends it.
    EXPECT_EQ(tag.Params[0].Raw(), "a=1 ");
    // A value that runs to the end of the tag takes the ">" into its Raw.
    EXPECT_EQ(tag.Params[1].Raw(), "b=\"2\">");
    // In <p a=1 b="2"> the "2" is byte 10, so the value position points past the opening quote.
    EXPECT_EQ(tag.Params[1].fValue.fPosition, 10);
}

TEST(Scanner, ExecuteReplacesTheEarlierScanAndItemsSurviveAChangedBuffer)
{
    THTMLParser parser;
    parser.setCheckDeclaration(false);
    parser.Memory = "<a>x<b>";
    parser.Execute();
    EXPECT_EQ(parser.parsed().size(), 3u);
    parser.Memory = "<c>";
    parser.Execute();
    // The second Execute drops the three items of the first scan and keeps only "<c>".
    ASSERT_EQ(parser.parsed().size(), 1u);
    EXPECT_EQ(std::get<THTMLTag>(parser.parsed()[0]).Name(), "c");
    // Items are positions; once the buffer shrinks they copy nothing rather than read past it.
    parser.Memory.clear();
    EXPECT_TRUE(std::get<THTMLTag>(parser.parsed()[0]).Name().isEmpty());
    // A default item has no content either.
    EXPECT_TRUE(THTMLItem().Content().isEmpty());
}

TEST(Scanner, WithoutCallbackProblemsPassSilently)
{
    THTMLParser parser;
    parser.setCheckDeclaration(false);
    // "<x =1>" still gives the tag "<x>", and the unclosed "<y" makes no item. Both problems pass
    // with no callback set, leaving "T[t]" and "<x>".
    parser.Memory = "t<x =1><y";
    parser.Execute();
    ASSERT_EQ(parser.parsed().size(), 2u);
    EXPECT_EQ(describe(parser.parsed()[1]), "<x>");
}

// Scans without keeping anything, as the measured call of the growth checks.
void scanQuietly(const QByteArray& document)
{
    // The empty callback takes the reports, so making them counts in what is measured.
    THTMLParser parser;
    parser.setCheckDeclaration(false);
    parser.setOnHTMLParseError([](const QByteArray&, const QByteArray&) {});
    parser.Memory = document;
    parser.Execute();
}

// Inputs that a search restarting at each position, a walk to the end for each
// attribute or a copy of the tag for each report would make quadratic: each gives
// its result, at a cost that grows like its size.
TEST(Scanner, HostileInputsStayLinear)
{
    // A "<" that is never closed.
    const auto unclosed = [](qsizetype n) { return "<" + QByteArray(n, 'a'); };
    // Many quotes in one tag, in pairs.
    const auto quotes = [](qsizetype n) { return "<a " + QByteArray(2 * n, '"') + ">"; };
    // One tag of unquoted values without blanks: each value ends at "/".
    const auto unquotedValues = [](qsizetype n) {
        // Each "k=1/" is one attribute because the unquoted value stops at "/", so 1000 repeats
        // give 1000 attributes k=1.
        QByteArray document = "<p ";
        for (qsizetype i = 0; i < n; ++i)
            document += "k=1/";
        return document + ">";
    };
    // Every attribute lacks its key: one report each, all sharing one Raw.
    const auto keyless = [](qsizetype n) {
        // Each " =1" is an attribute without a key, so n repeats give n reports about the same
        // tag.
        QByteArray document = "<x";
        for (qsizetype i = 0; i < n; ++i)
            document += " =1";
        return document + ">";
    };
    // A script that never ends, full of "<".
    const auto endlessScript = [](qsizetype n) { return "<script>" + QByteArray(n, '<'); };

    {
        // The unclosed tag makes no item and one report whose raw is the whole document.
        const QByteArray document = unclosed(1000);
        const Scan s = scan(document);
        EXPECT_TRUE(s.items.empty());
        ASSERT_EQ(s.reports.size(), 1u);
        EXPECT_EQ(s.reports[0].raw, document);
    }
    {
        const Scan s = scan(quotes(1000));
        // Without "=", the quotes open no value: all 2000 form the single key of the tag.
        EXPECT_EQ(s.items, (std::vector<std::string>{"<a|" + std::string(2000, '"') + ">"}));
        EXPECT_TRUE(s.reports.empty());
    }
    {
        THTMLParser parser;
        parser.setCheckDeclaration(false);
        parser.Memory = unquotedValues(1000);
        parser.Execute();
        ASSERT_EQ(parser.parsed().size(), 1u);
        const auto& tag = std::get<THTMLTag>(parser.parsed()[0]);
        ASSERT_EQ(tag.Params.size(), 1000u);
        EXPECT_EQ(tag.Params.back().Key(), "k");
        EXPECT_EQ(tag.Params.back().Value(), "1");
    }
    {
        const QByteArray document = keyless(1000);
        const Scan s = scan(document);
        ASSERT_EQ(s.reports.size(), 1000u);
        EXPECT_EQ(s.reports.back().raw, document);
        // Equal data pointers show that the reports share one buffer rather than each holding its
        // own copy of the tag.
        EXPECT_EQ(s.reports.front().raw.constData(), s.reports.back().raw.constData()) << "one copy for all reports";
    }
    {
        const Scan s = scan(endlessScript(1000));
        ASSERT_EQ(s.reports.size(), 1u);
        // The content, all "<", never reaches "</script", so the only report is the unmatched end.
        EXPECT_EQ(s.reports[0].info, "</script> not match");
    }

    // Each input is timed through scanQuietly, after the blocks above have shown that each gives
    // its right result at size 1000.
    EXPECT_TRUE(GrowsLinearly(20000, unclosed, scanQuietly)) << "unclosed tag";
    EXPECT_TRUE(GrowsLinearly(10000, quotes, scanQuietly)) << "quotes";
    EXPECT_TRUE(GrowsLinearly(5000, unquotedValues, scanQuietly)) << "unquoted values";
    EXPECT_TRUE(GrowsLinearly(5000, keyless, scanQuietly)) << "attributes without keys";
    EXPECT_TRUE(GrowsLinearly(20000, endlessScript, scanQuietly)) << "endless script";
}

} // namespace
