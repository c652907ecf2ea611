/*
 * Tests the CSS inliner by building small page models in memory and running InlineDocumentStyles
 * or FormatInlineDeclaration on them. Each result is compared with an exact expected string.
 * PageBuilder appends elements in document order and links each one to its previous sibling, with
 * a running sibling index, so that sibling and child-position selectors have something to match.
 * Its style and link methods append style sources in page order. changesOf flattens the result
 * into "element.name=value" lines and requires an empty reason. styleOf returns only the style
 * change of one p with class x under a body.
 */
#include "qthelp/pages/css/StyleInliner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace tarvel;

namespace {

// Builds a page element by element; parents must come before their children.
class PageBuilder {
public:
    // Returns the new element's position in page.elements, which is also the element number used
    // in the changes. If the parent already has a child, the new element is chained after that
    // child and gets its siblingIndex plus one; otherwise siblingIndex keeps PageElement's
    // default. Example: adding p1 and then p2 under a div sets p1.nextSibling to p2's index and
    // p2.previousSibling to p1's index.
    int add(const QString& tag, int parent = -1, QList<PageAttribute> attributes = {})
    {
        PageElement e;
        e.tag = tag;
        e.parent = parent;
        e.attributes = std::move(attributes);
        // The size is read before push_back, so it equals the slot the element is about to take.
        const int index = int(page.elements.size());
        auto last = lastChild.find(parent);
        if (last != lastChild.end()) {
            e.previousSibling = last->second;
            // The earlier sibling is already in the vector, so it can be patched in place; this is
            // why earlier siblings and parents must be added first.
            page.elements[last->second].nextSibling = index;
            e.siblingIndex = page.elements[last->second].siblingIndex + 1;
        }
        // Only indices are kept, so later growth of the vector cannot leave this map pointing at
        // moved memory.
        lastChild[parent] = index;
        page.elements.push_back(e);
        return index;
    }
    // A null media string means the sheet has no media restriction. The loader test shows a
    // "print" sheet being skipped and an "all" sheet being used.
    void style(const QString& css, const QString& media = QString())
    {
        PageStyleSource s;
        s.text = css;
        s.media = media;
        page.styles.push_back(s);
    }
    // The sheet carries only its address; its text comes from the StyleSheetLoader passed to
    // InlineDocumentStyles, in the same order as the inline sources.
    void link(const QString& href)
    {
        PageStyleSource s;
        s.isLink = true;
        s.href = href;
        page.styles.push_back(s);
    }

    PageDocument page;

private:
    // Maps a parent index, or -1 for top-level elements, to the index of its most recently added
    // child.
    std::map<int, int> lastChild;
};

// The name is read as Latin-1 and the value as UTF-8, so attribute values may carry non-ASCII
// text.
PageAttribute attr(const char* name, const char* value)
{
    return {QString::fromLatin1(name), QString::fromUtf8(value)};
}

// The changes as "element.name=value" lines.
QStringList changesOf(const PageDocument& page, const StyleSheetLoader& load = {})
{
    QString reason;
    QStringList out;
    // arg with two strings fills %2 and %3 in one call; the element number fills %1.
    for (const PageAttributeChange& c : InlineDocumentStyles(page, load, &reason))
        out << QStringLiteral("%1.%2=%3").arg(c.element).arg(c.name, c.value);
    // A non-empty reason means the inliner gave up. Every caller of this helper expects success,
    // so the reason is printed when the check fails.
    EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
    return out;
}

// The style text a p element gets from a style sheet, with optional own style.
QString styleOf(const QString& css, const char* own = nullptr)
{
    // The body becomes element 0 and the p element 1; the rule text is the only sheet.
    PageBuilder b;
    b.style(css);
    const int body = b.add(QStringLiteral("body"));
    QList<PageAttribute> attributes{attr("class", "x")};
    if (own)
        attributes << attr("style", own);
    const int p = b.add(QStringLiteral("p"), body, attributes);
    // Only the p element's style change is returned. "<unchanged>" tells "no change at all" apart
    // from a change to an empty value.
    for (const PageAttributeChange& c : InlineDocumentStyles(b.page, {}))
        if (c.element == p && c.name == u"style")
            return c.value;
    return QStringLiteral("<unchanged>");
}

} // namespace

TEST(FormatInlineDeclaration, TheExamplesComeOutCharacterForCharacter)
{
    struct Case {
        const char* declaration;
        const char* result;
    } cases[] = {
        {"color: #FF0000", "color: #FF0000;"},
        {"margin: 0 auto 10px", "margin:0 auto 10px;"},
        {"border: 1px solid #ccc !important", "border:1px solid #ccc!important;"},
        {"font-family: Verdana, Arial", "font-family:Verdana, Arial;"},
        {"font-family: 'Times New Roman', serif", "font-family:Times New Roman, serif;"},
        {"background: url('img/bg.gif') no-repeat", "background:url('img/bg.gif') no-repeat;"},
        {"background: url(img/bg.gif)", "background:url('img/bg.gif');"},
        {"display: none", ""},
        {"unicode-bidi: embed", ""},
    };
    // A default-constructed element style is the context for every case, so no font size has been
    // set.
    const TBaseElementStyle style;
    for (const Case& c : cases) {
        // ASSERT stops the whole test at the first case that does not parse to exactly one
        // declaration, before v[0] could be read out of range.
        const std::vector<TCSSValue> v = ParseDeclarations(QString::fromUtf8(c.declaration));
        ASSERT_EQ(v.size(), 1u) << c.declaration;
        // The cases show several rules at work. display and unicode-bidi format to nothing. One
        // quoted font family loses its quotes. A url() argument always comes out in single quotes.
        // "!important" is attached directly after the value.
        EXPECT_EQ(FormatInlineDeclaration(style, v[0]), QString::fromUtf8(c.result)) << c.declaration;
    }
}

// Every family of a font list, every string and every url() is written so that CSS
// reads it back as it was: a list is never quoted as one name, which no font has,
// and a family is written as words where it can be (Qt's viewers take no family
// in single quotes), else in double quotes.
TEST(FormatInlineDeclaration, ListsAndStringsKeepTheirParts)
{
    struct Case {
        const char* declaration;
        const char* result;
    } cases[] = {
        {"font-family: 'Courier New', Courier, monospace", "font-family:Courier New, Courier, monospace;"},
        {"font-family: Courier  New, \"Verdana\", 'serif', sans-serif",
         "font-family:Courier New, Verdana, \"serif\", sans-serif;"},
        {"font-family: MS\\ Gothic, \"Arial Black!\", '1st', 'a  b', 'say \"x\"'",
         "font-family:MS Gothic, \"Arial Black!\", \"1st\", \"a  b\", \"say \\\"x\\\"\";"},
        {"font-family: \"\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF\", "
         "\"\\FF2D\\FF33\\FF30\"",
         "font-family:\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF, "
         "\xEF\xBC\xAD\xEF\xBC\xB3\xEF\xBC\xB0;"},
        {"quotes: \"\\AB\" '\\BB'", "quotes:'\xC2\xAB' '\xC2\xBB';"},
        {"content: 'x'", "content:'x';"},
        {"border-bottom: 1px solid #1f4e79", "border-bottom:1px solid #1f4e79;"},
        {"content: \"it's \\\"so\\\"\" attr(title)", "content:'it\\'s \"so\"' attr( title);"},
        {"background: url(a.gif) no-repeat, #fff url('b c.gif') repeat-x",
         "background:url('a.gif') no-repeat, #fff url('b c.gif') repeat-x;"},
        {"background-image: url(\"x'y.gif\")", "background-image:url('x\\'y.gif');"},
    };
    const TBaseElementStyle style;
    for (const Case& c : cases) {
        const std::vector<TCSSValue> v = ParseDeclarations(QString::fromUtf8(c.declaration));
        ASSERT_EQ(v.size(), 1u) << c.declaration;
        // The formatted text is kept so that the same text can be parsed again below.
        const QString written = FormatInlineDeclaration(style, v[0]);
        EXPECT_EQ(written, QString::fromUtf8(c.result)) << c.declaration;
        // Read back and written again, it stays as it is.
        const std::vector<TCSSValue> back = ParseDeclarations(written);
        ASSERT_EQ(back.size(), 1u) << written.toStdString();
        EXPECT_EQ(FormatInlineDeclaration(style, back[0]), written);
    }
}

// Qt's viewers read a number and a percentage as CSS does, and a length in pixels
// as a fixed line height: lengths are written in pixels of the element's font,
// numbers and percentages as declared; points become pixels everywhere. A "font" shorthand's line height follows
// it on its own, as Qt's viewers read none from the shorthand.
TEST(FormatInlineDeclaration, LineHeightsAsTheViewerReadsThem)
{
    struct Case {
        const char* css;
        const char* style;
    } cases[] = {
        {"p { line-height: 1.5em }", "line-height:24px;"},
        {"p { line-height: 2rem }", "line-height:32px;"},
        // Numbers in each form CSS writes them: the same value however written.
        {"p { line-height: .75em }", "line-height:12px;"},
        {"p { line-height: +1.5em }", "line-height:24px;"},
        {"p { line-height: 15e-1em }", "line-height:24px;"},
        {"p { line-height: 1.5E0em }", "line-height:24px;"},
        {"p { font-size: 15px; line-height: 1.3em }", "font-size:15px;line-height:19.5px;"},
        {"p { line-height: 18px }", "line-height:18px;"},
        {"p { font-size: 12pt; line-height: 32px }", "font-size:16px;line-height:32px;"},
        {"p { line-height: 0.25in }", "line-height:24px;"},
        {"p { line-height: 150% }", "line-height:150%;"},
        {"p { line-height: 1.5 }", "line-height:1.5;"},
        {"p { line-height: 1.0 }", "line-height:1.0;"},
        {"p { line-height: 120% !important }", "line-height:120%!important;"},
        // A dropped declaration would let the weaker one win in its place.
        {"p { line-height: 20px } .x { line-height: normal }", "line-height:20px;line-height:normal;"},
        {"p { line-height: 20px } .x { line-height: 1.2 }", "line-height:20px;line-height:1.2;"},
        // Lengths count in the element's own font; the stronger rule comes last.
        {"p { line-height: 3em } .x { line-height: 1em }", "line-height:48px;line-height:16px;"},
        {"p { line-height: 10pt; font-size: 20px } .x { line-height: 1.5em }",
         "line-height:13.33px;font-size:20px;line-height:30px;"},
        // One that does not read is left out, as a browser ignores it.
        {"p { line-height: 20px } .x { line-height: 3 apples }", "line-height:20px;"},
        {"body { line-height: 2em } p { line-height: inherit }", "line-height:32px;"},
        // A listing of a generated reference: the shorthand's 22px, then the class's 1.0.
        {"body, p { font: 400 14px/22px Roboto, sans-serif } p.x { line-height: 1.0 }",
         "font:400 14px / 22px Roboto, sans-serif;line-height:22px;line-height:1.0;"},
        {"p { font: bold 12px/1.5 \"Lucida Console\", monospace }",
         "font:bold 12px / 1.5 Lucida Console, monospace;line-height:1.5;"},
        // A shorthand without one sets "normal", as CSS says.
        {"p { line-height: 2 } .x { font: 12px Arial }", "line-height:2;font:12px Arial;line-height:normal;"},
    };
    // Expected pixel values trace from a 16px font when none is set: 1.5em gives 24px, 0.25in
    // gives 24px at 96px per inch, and 12pt gives 16px. With font-size 15px, 1.3em gives 19.5px.
    // In the two-rule case, 10pt gives 13.33px, then 1.5em of the 20px font gives 30px.
    for (const Case& c : cases)
        EXPECT_EQ(styleOf(QString::fromUtf8(c.css)), QString::fromUtf8(c.style)) << c.css;
}

TEST(StyleInliner, OnlyParagraphsDivisionsHeadingsAndSpansReceiveRules)
{
    PageBuilder b;
    b.style(QStringLiteral("* { color: red }"));
    const char* tags[] = {"html", "body", "p",  "div", "h1", "h2",    "h3", "h4",  "h5",
                          "h6",   "span", "td", "li",  "a",  "table", "h7", "font"};
    // Every element is top-level with the same id, so each is a sibling of the others and the
    // universal rule matches all of them.
    for (const char* tag : tags)
        b.add(QString::fromLatin1(tag), -1, {attr("id", "i")});
    QStringList expected;
    // Indices 2 to 10 are p, div, h1 to h6 and span in the tags array. html, body, td, li, a,
    // table, h7 and font get no change.
    for (int k = 2; k <= 10; ++k)
        expected << QStringLiteral("%1.style=color:red;").arg(k);
    EXPECT_EQ(changesOf(b.page), expected);
}

TEST(StyleInliner, OrderOfDeclarations)
{
    struct Case {
        const char* name;
        const char* css;
        const char* own;
        const char* style;
    } cases[] = {
        {"own style after the rules", "p { color: red; margin: 0 }", "color: blue", "color:red;margin:0;color:blue;"},
        {"important rule declarations last", "p { color: red !important; margin: 0 } .x { color: green }", nullptr,
         "margin:0;color:green;color:red!important;"},
        {"specificity, then order of creation", "p.x { a: 1 } .x { b: 2 } p { c: 3 } body p { d: 4 } .x { e: 5 }",
         nullptr, "c:3;d:4;b:2;e:5;a:1;"},
        {"once per matching selector of a rule", "p, .x, div { a: 1 }", nullptr, "a:1;a:1;"},
        {"display and unicode-bidi dropped from rules, kept in own style",
         "p { display: none; unicode-bidi: embed; color: red }", "display:block; unicode-bidi: bidi-override",
         "color:red;display:block;unicode-bidi:bidi-override;"},
        {"no rules: an empty style replaces none", "div { color: red }", nullptr, ""},
        {"own style as written, its family as the viewer matches it", "",
         "font-family: 'Times New Roman'; color: red !important", "font-family:Times New Roman;color:red!important;"},
        {"id and class match without regard to case", "#Main .X { a: 1 }", nullptr, "a:1;"},
        {"a rule with an invalid selector is dropped", "p, p::x::y { a: 1 } p:hover { b: 2 } p:first-line { c: 3 }",
         nullptr, ""},
    };
    // In the specificity case, p (0,0,1) gives c, body p (0,0,2) gives d, then .x (0,1,0) gives b
    // and later e, and p.x (0,1,1) gives a last. Among equal specificities the earlier-created
    // rule comes first.
    for (const Case& c : cases) {
        PageBuilder b;
        b.style(QString::fromUtf8(c.css));
        // The id is written in lower case, so the "#Main .X" case passes only if id and class
        // comparison ignores case.
        const int body = b.add(QStringLiteral("body"), -1, {attr("id", "main")});
        QList<PageAttribute> attributes{attr("class", "x")};
        if (c.own)
            attributes << attr("style", c.own);
        b.add(QStringLiteral("p"), body, attributes);
        const QStringList changes = changesOf(b.page);
        // Exactly one change for element 1 is expected in every case, including the case that
        // expects "1.style=" with an empty value.
        EXPECT_EQ(changes, QStringList{QStringLiteral("1.style=") + QString::fromUtf8(c.style)}) << c.name;
    }
}

TEST(StyleInliner, SelectorsMatchThroughTheTree)
{
    PageBuilder b;
    b.style(QStringLiteral(
        "div > p { a: child } div p { b: desc } h1 + p { c: adjacent } h1 ~ p { d: sibling }"
        "p:first-child { e: first } p:last-child { f: last } p:nth-child(2n+1) { g: odd } p:not(.n) { h: not }"
        "[title] { i: has } [lang|=en] { j: dash } [class~=n] { k: word } [title^=ab][title$=yz][title*=m] { l: ops }"
        "span:first-child { m: span }"));
    // The tree is div(0) holding h1(1), p1(2) and p2(3); p2 holds span(4), and span holds p3(5).
    const int div = b.add(QStringLiteral("div"));
    const int h1 = b.add(QStringLiteral("h1"), div);
    const int p1 = b.add(QStringLiteral("p"), div, {attr("class", "n o"), attr("lang", "en-GB")});
    const int p2 = b.add(QStringLiteral("p"), div, {attr("title", "abmyz")});
    const int span = b.add(QStringLiteral("span"), p2);
    const int p3 = b.add(QStringLiteral("p"), span);
    QString reason;
    std::map<int, QString> styles;
    for (const PageAttributeChange& c : InlineDocumentStyles(b.page, {}, &reason))
        styles[c.element] = c.value;
    EXPECT_EQ(styles[div], QString());
    EXPECT_EQ(styles[h1], QString());
    // p1 directly follows h1, so it gets adjacent. Its class "n o" makes :not(.n) fail and
    // [class~=n] match. It is the second child, so it is neither odd nor first nor last.
    EXPECT_EQ(styles[p1], QStringLiteral("a:child;b:desc;c:adjacent;d:sibling;j:dash;k:word;"));
    // p2 is the third child: it is odd and last, but not adjacent to h1. i (0,1,0) precedes f, g
    // and h (0,1,1), and l, with three attribute tests, comes last.
    EXPECT_EQ(styles[p2], QStringLiteral("a:child;b:desc;d:sibling;i:has;f:last;g:odd;h:not;l:ops;"));
    EXPECT_EQ(styles[span], QStringLiteral("m:span;"));
    // p3 is a descendant of the div but not its child, so it gets b and not a; as span's only
    // child it is first, last and odd.
    EXPECT_EQ(styles[p3], QStringLiteral("b:desc;e:first;f:last;g:odd;h:not;"));
}

TEST(StyleInliner, TableAttributesAndWidths)
{
    struct Case {
        const char* name;
        const char* css;
        QList<PageAttribute> table;
        QList<PageAttribute> cell;
        const char* changes;
    } cases[] = {
        {"nothing set", "", {}, {}, ""},
        {"attributes stay as written",
         "",
         {attr("cellspacing", "0"), attr("width", "50%"), attr("border", "1")},
         {},
         ""},
        {"spacing, padding and border from CSS",
         "table { border-spacing: 3px 5px; padding: 4px; border: 2px solid }",
         {},
         {},
         "0.cellspacing=5 0.cellpadding=4 0.border=2"},
        {"a border without style is none", "table { border-width: 2px }", {}, {}, ""},
        {"CSS spacing 0 and no border leave the attributes",
         "table { border-spacing: 0; border: none }",
         {attr("cellspacing", "4"), attr("border", "1")},
         {},
         ""},
        {"CSS over the attributes",
         "table { border-spacing: 1px; border: 3px solid }",
         {attr("cellspacing", "4"), attr("border", "1")},
         {},
         "0.cellspacing=1 0.border=3"},
        {"widths", "table { width: 50% } td { width: 2in }", {}, {}, "0.width=50% 1.width=192px"},
        {"width attributes act as style",
         "",
         {attr("width", "600")},
         {attr("width", "10.5%")},
         "0.width=600px 1.width=10%"},
        {"em widths follow the font size", "table { font-size: 20px; width: 10em }", {}, {}, "0.width=200px"},
        {"automatic width", "table { width: 50% } .a { width: auto }", {attr("class", "a")}, {}, ""},
    };
    for (const Case& c : cases) {
        PageBuilder b;
        b.style(QString::fromUtf8(c.css));
        // The table is element 0, the tr element 1 and the td element 2.
        const int table = b.add(QStringLiteral("table"), -1, c.table);
        const int tr = b.add(QStringLiteral("tr"), table);
        b.add(QStringLiteral("td"), tr, c.cell);
        QStringList changes = changesOf(b.page);
        // The td's changes are renumbered from 2 to 1 to match the case strings; tr never changes.
        changes.replaceInStrings(QStringLiteral("2."), QStringLiteral("1."));
        // Worked numbers: 2in gives 192px, 10em at 20px gives 200px, a width attribute of "600"
        // becomes "600px" and "10.5%" becomes "10%". border-spacing of 3px 5px gives cellspacing
        // 5.
        EXPECT_EQ(changes.join(u' '), QString::fromUtf8(c.changes)) << c.name;
    }
}

TEST(StyleInliner, StyleSheetsComeThroughTheLoaderInPageOrder)
{
    PageBuilder b;
    b.link(QStringLiteral("../Styles.css"));
    b.style(QStringLiteral("p { b: 2 }"));
    b.link(QStringLiteral("missing.css"));
    b.style(QStringLiteral("p { c: 3 }"), QStringLiteral("print"));
    b.style(QStringLiteral("p { d: 4 }"), QStringLiteral("all"));
    b.add(QStringLiteral("p"), -1, {attr("id", "x")});
    QStringList asked;
    // The loader records each request as "base|url". Sheets named in the page get an empty base.
    // An @import gets the name the loading sheet returned ("styles.css"), not the address it was
    // asked for.
    const StyleSheetLoader load = [&asked](const QString& url, const QString& base) {
        asked << base + u'|' + url;
        if (url == u"../Styles.css")
            return LoadedStyleSheet{true, QStringLiteral("styles.css"),
                                    QStringLiteral("@import 'more.css'; p { a: 1 }"), nullptr};
        if (url == u"more.css" && base == u"styles.css")
            return LoadedStyleSheet{true, QStringLiteral("more.css"), QStringLiteral("p { m: 0 }"), nullptr};
        // A default LoadedStyleSheet stands for a sheet that could not be loaded. changesOf still
        // requires an empty reason, so a missing sheet is skipped and does not fail the run.
        return LoadedStyleSheet();
    };
    // The imported rules (m) come before the importing sheet's own rule (a). The print-only sheet
    // (c) is absent, and the "all" sheet (d) is used.
    EXPECT_EQ(changesOf(b.page, load), QStringList{QStringLiteral("0.style=m:0;a:1;b:2;d:4;")});
    EXPECT_EQ(asked.join(u' '), QStringLiteral("|../Styles.css styles.css|more.css |missing.css"));
}

// A rule's url() addresses lead from its sheet's folder; copied into a page of
// another folder they are rewritten to lead from the page. The page's own rules
// and sheets beside the page keep theirs.
TEST(StyleInliner, AddressesFromASheetInAnotherFolderLeadFromThePage)
{
    PageBuilder b;
    b.page.address = QStringLiteral("html\\topics\\page.htm");
    b.link(QStringLiteral("../../css/main.css"));
    b.link(QStringLiteral("local.css"));
    b.style(QStringLiteral("p { list-style-image: url(bullet.gif) }"));
    b.add(QStringLiteral("p"));
    const StyleSheetLoader load = [](const QString& url, const QString&) {
        // This folder differs from the page's only in letter case, yet edge.png is left as
        // written, so the folder comparison ignores case.
        if (url == u"local.css")
            return LoadedStyleSheet{true, QStringLiteral("html\\Topics\\local.css"),
                                    QStringLiteral("p { border-image: url(edge.png) }"), nullptr};
        return LoadedStyleSheet{
            true, QStringLiteral("css\\main.css"),
            QStringLiteral("p { background: url(../images/bg.gif) no-repeat, url(\"http://x/y.gif\") }"), nullptr};
    };
    EXPECT_EQ(changesOf(b.page, load),
              QStringList{QStringLiteral("0.style=background:url('../../images/bg.gif') no-repeat, "
                                         "url('http://x/y.gif');border-image:url('edge.png');"
                                         "list-style-image:url('bullet.gif');")});
}

TEST(StyleInliner, StylesOverTheBoundsLeaveThePageAlone)
{
    PageBuilder b;
    QString css;
    // Each of the 50 passes adds one nine-part descendant selector and one two-part selector, all
    // matched against a p under 300 nested divs.
    for (int k = 0; k < 50; ++k)
        css += QStringLiteral("span div div div div div div div p { a: %1 } div p { b: %1 }").arg(k);
    b.style(css);
    int parent = -1;
    for (int k = 0; k < 300; ++k)
        parent = b.add(QStringLiteral("div"), parent);
    b.add(QStringLiteral("p"), parent);
    CssLimits limits;
    limits.maxMatchSteps = 100000;
    QString reason;
    // When a bound is exceeded the whole result is empty, so no element is partly rewritten.
    EXPECT_TRUE(InlineDocumentStyles(b.page, {}, &reason, limits).empty());
    EXPECT_TRUE(reason.contains(QStringLiteral("selector matching"))) << reason.toStdString();

    limits = CssLimits();
    // The assembled sheet text runs far past 100 characters, so this bound alone rejects the page.
    limits.maxStyleChars = 100;
    EXPECT_TRUE(InlineDocumentStyles(b.page, {}, &reason, limits).empty());
    EXPECT_FALSE(reason.isEmpty());

    // Within the default bounds the same deep page is rewritten.
    b.page.styles.clear();
    // The reason was non-empty from the last call and must be empty after this success, so
    // InlineDocumentStyles resets it.
    b.style(QStringLiteral("div div div div div div div div p { b: 1 }"));
    EXPECT_EQ(InlineDocumentStyles(b.page, {}, &reason).size(), 1u);
    EXPECT_TRUE(reason.isEmpty());
}
