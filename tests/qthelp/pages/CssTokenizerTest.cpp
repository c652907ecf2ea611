/*
 * Tests the CSS tokenizer, declaration parsing and style sheet assembly: the kind and text of each
 * token for tricky inputs, the bound on tokens, declarations with their importance and inline
 * form, which @media blocks are kept, the order of @import and how a cycle ends, and the bounds on
 * rules, nesting, tokens and import depth. A helper flattens a token list into space-separated
 * "kind<text>" words, so that each case compares one string.
 */
#include "qthelp/pages/css/CssStyleSheet.h"
#include "qthelp/pages/css/CssTokenizer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tarvel;

using T = TCSSTokenType;

namespace {

// Each token becomes its kind name followed by its Name text in angle brackets; for example, an
// ident with text "color" gives "ident<color>".
QString describe(const TCSSTokens& tokens)
{
    // The kind value indexes this table, so its order has to follow the enumerators of
    // TCSSTokenType.
    static const char* names[] = {"ident", "string", "hash",  "number",  "percentage", "dimension", "uri",   "function",
                                  "at",    "{",      "}",     ":",       ";",          ",",         "(",     ")",
                                  "[",     "]",      "delim", "unknown", "cdo",        "cdc",       "space", "comment"};
    QString out;
    for (const TCSSToken& t : tokens) {
        if (!out.isEmpty())
            out += u' ';
        out += QString::fromLatin1(names[int(t.CType)]) + u'<' + t.Name + u'>';
    }
    return out;
}

} // namespace

// Some cases show how the tokenizer recovers: a string cut by a newline becomes an unknown token,
// a quoted url argument leaves its ")" as a token of its own, a space inside an unquoted url makes
// the whole url one unknown token, and an unclosed comment runs to the end.
TEST(CssTokenizer, TokenKindsAndTexts)
{
    struct Case {
        const char* css;
        const char* tokens;
    } cases[] = {
        {"color", "ident<color>"},
        {"\\63 olor", "ident<color>"},
        {"'a b'", "string<a b>"},
        {"\"it\\\"s\"", "string<it\"s>"},
        {"'broken\nx", "unknown<'broken> space<\n> ident<x>"},
        {"#FF0000", "hash<FF0000>"},
        {"# x", "delim<#> space< > ident<x>"},
        {"12 +1.5 -.5 1e3", "number<12> space< > number<+1.5> space< > number<-.5> space< > number<1e3>"},
        {"50% 1.5em 10PX", "percentage<50%> space< > dimension<1.5em> space< > dimension<10PX>"},
        {"url(img/bg.gif)", "uri<img/bg.gif>"},
        {"url( img/bg.gif )", "uri<img/bg.gif>"},
        {"url('img/bg.gif')", "uri<img/bg.gif> )<)>"},
        {"URL(\"a b.gif\" )", "uri<a b.gif> space< > )<)>"},
        {"url(a b)", "unknown<url(a b)>"},
        {"rgb(1,2)", "function<rgb> (<(> number<1> ,<,> number<2> )<)>"},
        {"{}:;,()[]", "{<{> }<}> :<:> ;<;> ,<,> (<(> )<)> [<[> ]<]>"},
        {"a/*c*/!", "ident<a> comment</*c*/> delim<!>"},
        {"<!-- -->", "cdo<<!--> space< > cdc<-->>"},
        {"@media", "at<@media>"},
        {"-moz-x --v", "ident<-moz-x> space< > ident<--v>"},
        {"\r\n\f", "space<\n\n>"},
        {"2n+1", "dimension<2n> number<+1>"},
        {"/* open", "comment</* open>"},
    };
    // A bound of 1000 tokens is far above every case, so no case is cut.
    for (const Case& c : cases)
        EXPECT_EQ(describe(TokenizeCss(QString::fromUtf8(c.css), 1000)), QString::fromUtf8(c.tokens)) << c.css;
}

TEST(CssTokenizer, StopsAtTheTokenBound)
{
    bool truncated = false;
    // "a b c d" has seven tokens (four idents and three spaces), so a bound of 3 stops the list at
    // three; "a b" has exactly three tokens, which fits and is not reported as truncated.
    EXPECT_EQ(TokenizeCss(u"a b c d", 3, &truncated).size(), 3u);
    EXPECT_TRUE(truncated);
    TokenizeCss(u"a b", 3, &truncated);
    EXPECT_FALSE(truncated);
}

TEST(CssDeclarations, ValuesKeepTheirTokensAndImportance)
{
    const std::vector<TCSSValue> v = ParseDeclarations(
        u"COLOR : red ; margin:0 auto /*x*/ 10px; border: 1px solid #ccc ! IMPORTANT; bad; :x; empty: ;"
        u"font-family: 'Times New Roman', 'Arial Black!', serif; background: url( 'a b.gif' ) no-repeat");
    // Only five declarations are kept: "bad" has no colon, ":x" has no name and "empty:" has no
    // value.
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0].Name, QStringLiteral("color"));
    // The value of margin is 0, auto and 10px, which is three tokens.
    EXPECT_EQ(v[1].Value.size(), 3u); // no white space or comment in a value
    EXPECT_TRUE(v[2].Important);
    // "! IMPORTANT" sets Important rather than joining the value, so border keeps three tokens.
    EXPECT_EQ(v[2].Value.size(), 3u);
    EXPECT_FALSE(v[3].Important);
    // Font families as words where they can be, else in double quotes: Qt's
    // viewers match no family in single quotes.
    EXPECT_EQ(AsInlineString(v), QStringLiteral("color:red;margin:0 auto 10px;border:1px solid #ccc!important;"
                                                "font-family:Times New Roman, \"Arial Black!\", serif;"
                                                "background:url('a b.gif') no-repeat;"));
}

TEST(CssStyleSheet, MediaBlocksForAllMediaOnly)
{
    TCSSStyleSheet sheet;
    sheet.AddStyleSheet(QStringLiteral("p{a:1} @media all { p{b:2} } @media screen { p{c:3} } @media print{p{d:4}}"
                                       "@media all and (min-width: 600px) { p{e:5} } @media print, all { p{f:6} }"
                                       "@media { p{g:7} } @page { margin: 1in } div{h:8}"),
                        QString(), QString(), {});
    QStringList names;
    for (const CssRule& rule : sheet.rules())
        for (const TCSSValue& v : rule.declarations)
            names << v.Name;
    // The kept rules are the unconditioned ones (a, h), those under @media all (b), a list that
    // includes all (f) and an empty media list (g); screen, print, a media query with a condition,
    // and @page are dropped.
    EXPECT_EQ(names.join(u','), QStringLiteral("a,b,f,g,h"));

    TCSSStyleSheet printOnly;
    printOnly.AddStyleSheet(QStringLiteral("p{a:1}"), QString(), QStringLiteral("print"), {});
    EXPECT_TRUE(printOnly.rules().empty());
}

TEST(CssStyleSheet, ImportsLoadInPlaceWithinBounds)
{
    QStringList asked;
    // Each request is recorded as base|url. Any url other than the two known names gets a
    // default-constructed LoadedStyleSheet.
    const StyleSheetLoader load = [&asked](const QString& url, const QString& base) {
        asked << base + u'|' + url;
        LoadedStyleSheet s;
        if (url == u"sub/a.css") {
            s = {true, QStringLiteral("sub/a.css"), QStringLiteral("@import 'b.css'; p{from:a}"), nullptr};
        } else if (url == u"b.css") {
            s = {true, QStringLiteral("sub/b.css"), QStringLiteral("@import url(b.css); p{from:b}"), nullptr};
        }
        return s;
    };
    TCSSStyleSheet sheet;
    // Only three requests are recorded, so the print-only import and the import placed after a
    // rule are never asked for. The imported rules come before the page's own rule.
    sheet.AddStyleSheet(QStringLiteral("@charset 'x'; @import url(sub/a.css); @import 'print.css' print; "
                                       "p{from:page} @import 'late.css';"),
                        QString(), QString(), load);
    EXPECT_TRUE(sheet.overLimit().isEmpty());
    QStringList order;
    for (const CssRule& rule : sheet.rules())
        order << rule.declarations.at(0).Value.at(0).Name;
    EXPECT_EQ(order.join(u','), QStringLiteral("b,a,page"));
    // b.css importing itself is asked for once more and then left out as a cycle.
    EXPECT_EQ(asked.join(u' '), QStringLiteral("|sub/a.css sub/a.css|b.css sub/b.css|b.css"));

    // A chain of imports deeper than the bound makes the page's styles too complex.
    int loads = 0;
    // Each load reports a new path, so no cycle is ever seen and only the depth bound stops the
    // chain.
    const StyleSheetLoader endless = [&loads](const QString&, const QString&) {
        ++loads;
        return LoadedStyleSheet{true, QStringLiteral("n%1.css").arg(loads), QStringLiteral("@import 'next.css';"),
                                nullptr};
    };
    TCSSStyleSheet deep;
    deep.AddStyleSheet(QStringLiteral("@import 'next.css';"), QString(), QString(), endless);
    EXPECT_FALSE(deep.overLimit().isEmpty());
    EXPECT_LE(loads, CssLimits().maxImportDepth);
}

TEST(CssStyleSheet, BoundsOnHostileStyles)
{
    CssLimits limits;
    limits.maxRules = 10;
    TCSSStyleSheet many(limits);
    // Eleven rules against a bound of 10.
    many.AddStyleSheet(QString(QStringLiteral("p{a:1}")).repeated(11), QString(), QString(), {});
    EXPECT_FALSE(many.overLimit().isEmpty());

    limits = CssLimits();
    limits.maxNesting = 3;
    TCSSStyleSheet nested(limits);
    // Five nested @media blocks against a bound of 3.
    nested.AddStyleSheet(QString(QStringLiteral("@media all {")).repeated(5) + QStringLiteral("p{a:1}"), QString(),
                         QString(), {});
    EXPECT_FALSE(nested.overLimit().isEmpty());

    limits = CssLimits();
    limits.maxTokens = 100;
    TCSSStyleSheet big(limits);
    // Each "p{a:1}" is six tokens, so twenty of them make 120, which exceeds the bound of 100.
    big.AddStyleSheet(QString(QStringLiteral("p{a:1}")).repeated(20), QString(), QString(), {});
    EXPECT_FALSE(big.overLimit().isEmpty());

    // Unbalanced openers do not take unbounded time or depth.
    TCSSStyleSheet open;
    // Every repeat opens a block and a function that are never closed. With the default limits the
    // sheet must finish without reporting any bound.
    open.AddStyleSheet(QString(QStringLiteral("p{a:f(")).repeated(20000), QString(), QString(), {});
    EXPECT_TRUE(open.overLimit().isEmpty());
}
