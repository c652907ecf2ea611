// The page reader (elements, tree, attributes, style sources, bounds), the
// reference repair and the splicing writer, on pages in memory.

#include "qthelp/pages/PageReader.h"
#include "qthelp/pages/PageDrawingRepairs.h"
#include "qthelp/pages/PageReferences.h"
#include "qthelp/pages/PageWriter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tarvel;
using tarvel::test::u8;

namespace {

// Every element as "tag>parent tag" ("-" at the top), in document order.
QString treeOf(const PageDocument& d)
{
    QStringList parts;
    // parent indexes d.elements and is negative for an element at the top; tags come out
    // lower-cased, as "<P CLASS=x>" giving "p" shows.
    for (const PageElement& e : d.elements)
        parts << e.tag + u'>' + (e.parent < 0 ? QStringLiteral("-") : d.elements[e.parent].tag);
    return parts.join(u' ');
}

// Holds the file list the reference repairs look names up in, with backslash separators; lowercase
// picks the mode where repaired references take lower-cased names instead of the stored spelling.
// Two names carry multi-byte UTF-8 sequences, one of them four bytes long.
HelpNames helpNames(bool lowercase)
{
    HelpNames names(lowercase);
    TStringList files;
    for (const char* p : {"index.htm", "Sub\\Page.htm", "local\\Procedure.gif", "Glossary.js", "My Files\\A b.htm",
                          "Bilder\\\xC3\x84rger.gif",
                          "Bilder\\\xF0\x9F\x98\x80"
                          "Face.gif",
                          "Styles\\Main.css", "notes.txt"})
        files.Add(u8(p));
    names.setFileList(files);
    return names;
}

} // namespace

TEST(PageReader, BuildsTheTreeWithImpliedEnds)
{
    // An open p is closed by the next p or by a div, even from inside a span: "<p>a<span><div>"
    // puts the div at the top. A heading closes an open heading, and li, dt, dd, td, tr, th and
    // option close an open sibling. An end tag closes the open elements inside it, so "</div>"
    // closes span and b, and an end tag with nothing to close ("</i>") is dropped. Script and
    // style contents, comments, the doctype and processing instructions make no elements, and a
    // "<" followed by a space is text.
    struct Case {
        const char* page;
        const char* tree;
    } cases[] = {
        {"<p>a<p>b", "p>- p>-"},
        {"<P CLASS=x>a</P><Div>b</DIV>", "p>- div>-"},
        {"<ul><li>a<li>b<ul><li>c</ul><li>d</ul>", "ul>- li>ul li>ul ul>li li>ul li>ul"},
        {"<table><tr><td>a<td>b<tr><th>c</table><p>d", "table>- tr>table td>tr td>tr tr>table th>tr p>-"},
        {"<table><tr><td><table><tr><td>x</table><td>y</table>",
         "table>- tr>table td>tr table>td tr>table td>tr td>tr"},
        {"<dl><dt>a<dd>b<dt>c</dl>", "dl>- dt>dl dd>dl dt>dl"},
        {"<select><option>a<option>b<optgroup><option>c</select>",
         "select>- option>select option>select optgroup>select option>optgroup"},
        {"<div><img src=x><br/>t<hr>u<span>v</span></div>", "div>- img>div br>div hr>div span>div"},
        {"<div><span><b>x</div><p>y", "div>- span>div b>span p>-"},
        {"<p>a<div>b</div>", "p>- div>-"},
        {"<p>a<span><div>b</div></span>", "p>- span>p div>-"},
        {"<h1>a<h2>b</h2>", "h1>- h2>-"},
        {"<script>if (a<b && c>d) x='<p>';</script><p>e", "script>- p>-"},
        {"<style>p > a { color: red }</style><b>x</i>y</b>", "style>- b>-"},
        {"<!DOCTYPE html><!-- <p> --><?xml x?><html><body><p>t</body></html>", "html>- body>html p>body"},
        {"1 < 2 and 3 > 2<p>x", "p>-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(treeOf(ReadPage(u8(c.page)).document), u8(c.tree)) << c.page;
}

TEST(PageReader, SiblingsAndTagRanges)
{
    // siblingIndex counts from 1 among the parent's children or among the top-level elements: the
    // third li has 3, and the ul, alone at the top, has 1. previousSibling and nextSibling are
    // element indexes, -1 where there is none.
    const QString page = u8("<ul>\n <li class=\"a\">one</li>\n <LI id=b>two\n <li>three</ul>");
    const PageReading r = ReadPage(page);
    ASSERT_EQ(r.document.elements.size(), 4u);
    const auto& e = r.document.elements;
    EXPECT_EQ(e[1].previousSibling, -1);
    EXPECT_EQ(e[1].nextSibling, 2);
    EXPECT_EQ(e[2].previousSibling, 1);
    EXPECT_EQ(e[3].siblingIndex, 3);
    EXPECT_EQ(e[0].siblingIndex, 1);
    // tagBegin and tagEnd are offsets into the page text, with tagEnd past the ">", so mid() gives
    // back the start tag with its original case and quotes.
    EXPECT_EQ(page.mid(e[1].tagBegin, e[1].tagEnd - e[1].tagBegin), u8("<li class=\"a\">"));
    EXPECT_EQ(page.mid(e[2].tagBegin, e[2].tagEnd - e[2].tagBegin), u8("<LI id=b>"));
}

TEST(PageReader, AttributesAreDecodedAndTheFirstOfARepeatedNameCounts)
{
    // Values are decoded: "&amp;" and numeric references, decimal and hex, give "a.htm?x=1&y=23",
    // and "&lt;" and "&quot;" are decoded too. The unknown "&bogus;" and an "&nbsp" without its
    // semicolon stay as written. Names match regardless of case, so "href" finds HREF, and the
    // first href wins although the second is still counted among the four attributes.
    const PageReading r =
        ReadPage(u8("<a HREF='a.htm?x=1&amp;y=&#50;&#x33;' title=\"&lt;&quot;&bogus;&nbsp\" href=b.htm nowrap>"));
    ASSERT_EQ(r.document.elements.size(), 1u);
    const PageElement& a = r.document.elements[0];
    EXPECT_EQ(a.attribute(QStringLiteral("href")), u8("a.htm?x=1&y=23"));
    EXPECT_EQ(a.attribute(QStringLiteral("title")), u8("<\"&bogus;&nbsp"));
    EXPECT_TRUE(a.hasAttribute(QStringLiteral("nowrap")));
    EXPECT_EQ(a.attributes.size(), 4);
}

// Style sheets that browsers do not apply (disabled, alternate, for other media
// than screens) are no style sources; they are kept as ranges to remove.
TEST(PageReader, StyleSourcesInPageOrder)
{
    // Of the eight tags that name a sheet, three are style sources: the screen style, the link
    // whose media list includes screen, and the empty "not print" style. The print link, the
    // alternate sheet, both disabled ones and the speech style become ranges to remove; the icon
    // link is neither.
    const QString page = u8("<head><link rel=\"stylesheet\" href=\"A.css\" media=print>"
                            "<style media=\"screen\">p { color: red }</style>"
                            "<link rel=\"alternate stylesheet\" href=\"alt.css\">"
                            "<link REL=StyleSheet href=\"../b.css\" media=\"screen and (min-width: 10px), print\">"
                            "<style disabled>h1 { font-size: 55% }</STYLE >"
                            "<link disabled rel=\"stylesheet\" href=\"htmlhelp.css\">"
                            "<style media=\"not print\"></style><style media=\"speech\">x</style><link rel=icon href=i>"
                            "</head>");
    const PageReading r = ReadPage(page);
    ASSERT_EQ(r.document.styles.size(), 3u);
    EXPECT_FALSE(r.document.styles[0].isLink);
    EXPECT_EQ(r.document.styles[0].text, u8("p { color: red }"));
    EXPECT_EQ(r.document.styles[0].media, u8("screen"));
    EXPECT_TRUE(r.document.styles[1].isLink);
    EXPECT_EQ(r.document.styles[1].href, u8("../b.css"));
    EXPECT_EQ(r.document.styles[2].text, QString());
    // Each range spans the whole element, its end tag included for a style element, even "</STYLE
    // >" with its space.
    QStringList removed;
    for (const auto& [begin, end] : r.unappliedStyles)
        removed << page.mid(begin, end - begin);
    EXPECT_EQ(removed, (QStringList{u8("<link rel=\"stylesheet\" href=\"A.css\" media=print>"),
                                    u8("<link rel=\"alternate stylesheet\" href=\"alt.css\">"),
                                    u8("<style disabled>h1 { font-size: 55% }</STYLE >"),
                                    u8("<link disabled rel=\"stylesheet\" href=\"htmlhelp.css\">"),
                                    u8("<style media=\"speech\">x</style>")}));
}

// Attribute values are read as a browser reads them: a quoted value ends at its
// closing quote and what follows is more attributes; a quote inside a name or an
// unquoted value is a character. A broken quote costs no tag after it.
TEST(PageReader, BrokenQuotesAreReadAsBrowsersReadThem)
{
    // In the first case the alt value ends at the quote before 44, so 44 with its quote is read as
    // a name with an empty value and height=48 as an attribute; the a tag after it is still found.
    // A page that ends inside an open quote gives no element. In the script case the quoted "<p"
    // is script text and "</script foo>" still ends the script. "<!-->" and "<!--->" are empty
    // comments and "</ x>" makes no element, so only b, i and u remain.
    struct Case {
        const char* page;
        const char* attributes; // of the first element, "name=value" joined by "|"
        int elements;
    } cases[] = {
        {"<img src=\"images/imewhatnew.gif\" alt=\"IMEWHATNEW width=\"44\" height=\"48\"><a href=\"IMEStart.htm\">",
         "src=images/imewhatnew.gif|alt=IMEWHATNEW width=|44\"=|height=48", 2},
        {"<IMG SRC=\"bmp/hint.gif\" ALT=\"\" BORDER=0\"><p><img src=\"bmp/sys_btn.gif\">",
         "src=bmp/hint.gif|alt=|border=0\"", 3},
        {"<a title='it\"s' href=x.htm>", "title=it\"s|href=x.htm", 1},
        {"<a href=\"a>b.htm\"class=x/>", "href=a>b.htm|class=x/", 1},
        {"<p =x a = 'b' c>", "=x=|a=b|c=", 1},
        {"<p a=\"unclosed><b>after</b>", "", 0}, // the page ends inside the tag
        {"<script>if (a < b) s = '<p class=\"x>';</script foo><i>", "", 2},
        {"<!-- a <p> --><!--><b><!---><i><!DOCTYPE x><?php ?></ x><u>", "", 3},
    };
    for (const Case& c : cases) {
        const PageReading r = ReadPage(u8(c.page));
        EXPECT_EQ(int(r.document.elements.size()), c.elements) << c.page;
        if (r.document.elements.empty() || !*c.attributes)
            continue;
        QStringList attributes;
        for (const PageAttribute& a : r.document.elements[0].attributes)
            attributes << a.name + u'=' + a.value;
        EXPECT_EQ(attributes.join(u'|'), u8(c.attributes)) << c.page;
    }
    // The references after a broken quote are repaired.
    const QString page = u8("<img src=\"images/IMEWHATNEW.gif\" alt=\"IMEWHATNEW width=\"44\" height=\"48\">"
                            "<a href=\"INDEX.htm\">home</a>");
    // An empty base means a page in the top folder. With lower-cased names INDEX.htm becomes
    // index.htm, while the image, naming no listed file, keeps its spelling.
    EXPECT_EQ(ApplyTextEdits(page, RepairPageReferences(helpNames(true), {}, ReadPage(page))),
              u8("<img src=\"images/IMEWHATNEW.gif\" alt=\"IMEWHATNEW width=\"44\" height=\"48\">"
                 "<a href=\"index.htm\">home</a>"));
}

TEST(PageReader, BoundsTheWork)
{
    // 10000 nested divs exceed the depth bound; the reader reports TooDeep yet keeps every
    // element, so references can still be repaired.
    QString nested;
    for (int i = 0; i < 10000; ++i)
        nested += u8("<div>");
    const PageReading deep = ReadPage(nested);
    EXPECT_EQ(deep.bound, PageBound::TooDeep);
    EXPECT_EQ(deep.document.elements.size(), 10000u); // still read for the references

    // Unclosed b tags stay open, one inside another, so 20000 of them also reach TooDeep.
    QString unclosed;
    for (int i = 0; i < 20000; ++i)
        unclosed += u8("<b class=x>t");
    EXPECT_EQ(ReadPage(unclosed).bound, PageBound::TooDeep);

    // maxChars and maxMarkup are set low to reach the other bounds: 101 characters exceed 100, six
    // start tags exceed five markup items, and five stay within.
    PageLimits small;
    small.maxChars = 100;
    small.maxMarkup = 5;
    EXPECT_EQ(ReadPage(QString(101, u'x'), small).bound, PageBound::TooLarge);
    EXPECT_EQ(ReadPage(u8("<p><p><p><p><p><p>"), small).bound, PageBound::TooManyTags);
    EXPECT_EQ(ReadPage(u8("<p><p><p><p><p>"), small).bound, PageBound::Within);
    // Every "<" counts, before and after text beyond ASCII, in long and short runs.
    const QString wide = u8("中文 é <b>") + QString(30, u'x') + u8("<i>é</i>中<u>");
    // wide holds four "<" (those of <b>, <i>, </i> and <u>). "</u>" makes five, the limit, and a
    // further "<br>" makes six, so end tags count as markup. Only b, i and u are elements, and
    // tagBegin is a QString index, so it equals indexOf past the characters beyond ASCII.
    EXPECT_EQ(ReadPage(wide + u8("</u>"), small).bound, PageBound::Within);
    EXPECT_EQ(ReadPage(wide + u8("</u><br>"), small).bound, PageBound::TooManyTags);
    const PageReading read = ReadPage(wide + u8("</u>"), small);
    ASSERT_EQ(read.document.elements.size(), 3u);
    EXPECT_EQ(read.document.elements[1].tag, u"i");
    EXPECT_EQ(read.document.elements[1].tagBegin, wide.indexOf(u"<i>"));
}

TEST(PageReferences, StoredSpellingInBothModes)
{
    // base holds the page's folder levels. Only the path takes the stored spelling; the query,
    // fragment, surrounding spaces and escapes stay as written. An escape keeps its escaped form
    // while its character takes the stored case: "%49" decodes to I, and the stored i gives "%69".
    // Backslashes become slashes once a listed file is found. The cases also show NOTES.TXT left
    // as written although notes.txt is listed.
    struct Case {
        QStringList base;
        const char* written;
        const char* keptCase;  // -norewrite
        const char* lowerCase; // names lower-cased
    } cases[] = {
        {{}, "INDEX.HTM#Sect", "index.htm#Sect", "index.htm#Sect"},
        {{"html"}, "../local/PROCEDURE.GIF", "../local/Procedure.gif", "../local/procedure.gif"},
        {{}, "glossary.js", "Glossary.js", "glossary.js"},
        {{}, "SUB\\PAGE.HTM", "Sub/Page.htm", "sub/page.htm"},
        {{"Sub"}, "../../../Index.htm", "../../../index.htm", "../../../index.htm"},
        {{"Sub"}, "./page.HTM?q=A#B", "./Page.htm?q=A#B", "./page.htm?q=A#B"},
        {{}, "/sub/page.htm", "/Sub/Page.htm", "/sub/page.htm"},
        {{}, "my%20files/a%20B.htm?Q=1#X", "My%20Files/A%20b.htm?Q=1#X", "my%20files/a%20b.htm?Q=1#X"},
        {{}, "%49ndex.htm", "%69ndex.htm", "%69ndex.htm"},
        {{}, "bilder/%C3%84rger.GIF", "Bilder/%C3%84rger.gif", "bilder/%C3%84rger.gif"},
        // A character beyond the first plane: four escaped bytes, a surrogate pair.
        {{}, "bilder/%F0%9F%98%80FACE.GIF", "Bilder/%F0%9F%98%80Face.gif", "bilder/%F0%9F%98%80face.gif"},
        {{}, " Index.htm ", " index.htm ", " index.htm "},
        // Levels that lead nowhere keep their spelling; the ones that name the file take the stored one.
        {{}, "SUB/../Index.HTM", "SUB/../index.htm", "SUB/../index.htm"},
        {{"Sub"}, "../sub/PAGE.HTM", "../Sub/Page.htm", "../sub/page.htm"},
        {{}, "sub//PAGE.HTM#A", "Sub//Page.htm#A", "sub//page.htm#A"},
        // Named files spelt right, and references that name no listed file, stay.
        {{}, "index.htm", "index.htm", "index.htm"},
        {{}, "Missing.htm", "Missing.htm", "Missing.htm"},
        {{}, "NOTES.TXT", "NOTES.TXT", "NOTES.TXT"},
        {{"Sub"}, "Index.htm", "Index.htm", "Index.htm"},
        // References with a scheme or to another host are never touched.
        {{}, "http://Example.COM/Index.htm", "http://Example.COM/Index.htm", "http://Example.COM/Index.htm"},
        {{}, "//Index.htm", "//Index.htm", "//Index.htm"},
        {{}, "mailto:Index.htm", "mailto:Index.htm", "mailto:Index.htm"},
        {{}, "javascript:Index.htm", "javascript:Index.htm", "javascript:Index.htm"},
        {{}, "ms-its:Help.chm::/Index.htm", "ms-its:Help.chm::/Index.htm", "ms-its:Help.chm::/Index.htm"},
        {{}, "#Top", "#Top", "#Top"},
        {{}, "", "", ""},
    };
    // Both modes read the same list; the lowercase one writes every repaired path in lower case,
    // including the folder levels it matched ("SUB\\PAGE.HTM" gives "sub/page.htm").
    const HelpNames kept = helpNames(false);
    const HelpNames lower = helpNames(true);
    for (const Case& c : cases) {
        EXPECT_EQ(RepairReference(kept, c.base, u8(c.written)), u8(c.keptCase)) << c.written;
        EXPECT_EQ(RepairReference(lower, c.base, u8(c.written)), u8(c.lowerCase)) << c.written;
    }
}

TEST(PageReferences, StyleSheetAddresses)
{
    // In style text only url() and @import addresses are repaired, keeping the url keyword's case,
    // inner spaces and quotes. Addresses inside comments and quoted content values are not. The
    // last rule shows that an address with a backslash, one with a scheme and one naming no listed
    // file are not changed either.
    const HelpNames names = helpNames(false);
    const QString css = u8("@import \"STYLES/MAIN.CSS\";\n@import url('styles/main.css') print;\n"
                           "p { background: url(LOCAL/procedure.gif) } /* url(local/procedure.gif) */\n"
                           "q { content: \"url(local/procedure.gif)\"; background: URL( \"Local/Procedure.GIF\" ) }\n"
                           "r { background: url(local\\procedure.gif) url(http://x/Local.gif) url(Missing.gif) }");
    const QString expected =
        u8("@import \"Styles/Main.css\";\n@import url('Styles/Main.css') print;\n"
           "p { background: url(local/Procedure.gif) } /* url(local/procedure.gif) */\n"
           "q { content: \"url(local/procedure.gif)\"; background: URL( \"local/Procedure.gif\" ) }\n"
           "r { background: url(local\\procedure.gif) url(http://x/Local.gif) url(Missing.gif) }");
    EXPECT_EQ(ApplyTextEdits(css, RepairStyleReferences(names, {}, css)), expected);
}

TEST(PageReferences, PageAttributesStyleAttributesAndStyleElements)
{
    // With base Sub and lower-cased names, the repaired places are the link and script addresses,
    // url() in the style element and in a style attribute, the body's background, an a's href and
    // an img's src. title, alt and form action stay, and so does "../LOCAL/x.gif", which names no
    // listed file. The "&amp;" in the last href is kept as written.
    const HelpNames names = helpNames(true);
    const QString page =
        u8("<html><head><link rel=stylesheet href=\"../STYLES/main.css\">"
           "<script src='../Glossary.JS'></script>"
           "<style>td { background: url(../LOCAL/x.gif) url(../Local/Procedure.GIF) }</style></head>"
           "<body background=../LOCAL/PROCEDURE.GIF><a href=\"Page.htm#Part\" title=\"Page.htm\">x</a>"
           "<p style=\"background:url('../local/Procedure.gif')\">"
           "<img src=\"../INDEX.HTM\" alt=\"../INDEX.HTM\"><a href=\"../My Files/A B.htm?a=1&amp;b=2\">"
           "<form action=\"../INDEX.HTM\"></form></body></html>");
    const PageReading r = ReadPage(page);
    const QString out = ApplyTextEdits(page, RepairPageReferences(names, {u8("Sub")}, r));
    const QString expected =
        u8("<html><head><link rel=stylesheet href=\"../styles/main.css\">"
           "<script src='../glossary.js'></script>"
           "<style>td { background: url(../LOCAL/x.gif) url(../local/procedure.gif) }</style></head>"
           "<body background=../local/procedure.gif><a href=\"page.htm#Part\" title=\"Page.htm\">x</a>"
           "<p style=\"background:url('../local/procedure.gif')\">"
           "<img src=\"../index.htm\" alt=\"../INDEX.HTM\"><a href=\"../my files/a b.htm?a=1&amp;b=2\">"
           "<form action=\"../INDEX.HTM\"></form></body></html>");
    EXPECT_EQ(out, expected);
}

// Links by address into this help file become relative links with the stored
// spelling; links into other help files stay and, with links to files the help
// lacks, are counted as leading nowhere.
TEST(PageReferences, LinksByAddressIntoThisHelpAndLinksThatLeadNowhere)
{
    const HelpNames names = helpNames(false);
    // The help's name is matched regardless of case and of any folder before it, after ms-its:,
    // mk:@MSITStore: or its:, and the path after "::" may use either slash. From base Sub,
    // "/Sub/page.htm" becomes "Page.htm" and "/index.htm" becomes "../index.htm". An address into
    // this help that names no listed file is still made relative and is counted dead, as is a
    // relative link to a missing file. An address without "::" stays.
    struct Case {
        const char* href;
        const char* expected;
        bool dead;
    } cases[] = {
        {"ms-its:Help.chm::/index.htm", "../index.htm", false},
        {"MS-ITS:HELP.CHM::/Sub/page.htm#Top", "Page.htm#Top", false},
        {"mk:@MSITStore:C:\\Docs\\help.chm::/My%20Files/A%20b.htm", "../My%20Files/A%20b.htm", false},
        {"its:help.chm::\\sub\\Page.htm?q=1", "Page.htm?q=1", false},
        {"ms-its:help.chm::/gone.htm", "../gone.htm", true},
        {"ms-its:other.chm::/index.htm", "ms-its:other.chm::/index.htm", false},
        {"ms-its:help.chm", "ms-its:help.chm", false},
        {"../Missing.htm#x", "../Missing.htm#x", true},
        {"#local", "#local", false},
        {"javascript:hhobj_1.Click()", "javascript:hhobj_1.Click()", false},
        {"http://example.org/x.htm", "http://example.org/x.htm", false},
    };
    for (const Case& c : cases) {
        const QString page = u8("<p><a href=\"") + u8(c.href) + u8("\">x</a></p>");
        int dead = -1;
        // dead starts at -1, so the check also shows that a count of zero is written.
        const QString out =
            ApplyTextEdits(page, RepairPageReferences(names, {u8("Sub")}, ReadPage(page), u8("help.chm"), &dead));
        EXPECT_EQ(out, u8("<p><a href=\"") + u8(c.expected) + u8("\">x</a></p>")) << c.href;
        EXPECT_EQ(dead, c.dead ? 1 : 0) << c.href;
    }
    // Without the help file's name every address stays; frames count as links, images do not.
    // Links into other help files are counted by the book, by file.
    const QString page =
        u8("<frameset><frame src=\"ms-its:help.chm::/index.htm\"><frame src=none.htm></frameset>"
           "<img src=none.gif><img src=\"ms-its:other.chm::/x.gif\"><a href=\"its:Other.CHM::x.htm\">");
    // A default book carries no help name, so the addresses into help.chm stay. Of none.htm and
    // none.gif, only the frame's none.htm counts as dead. unknownHelps counts one link per help:
    // help.chm from the frame, and Other.CHM, in its link's spelling, from the a. The image into
    // other.chm adds nothing.
    int dead = -1;
    const HelpAddressBook book;
    EXPECT_EQ(ApplyTextEdits(page, RepairPageReferences(names, {}, ReadPage(page), book, &dead)), page);
    EXPECT_EQ(dead, 1);
    EXPECT_EQ(book.unknownHelps(),
              (std::vector<std::pair<QString, qint64>>{{u8("help.chm"), 1}, {u8("Other.CHM"), 1}}));
}

// An address of a style sheet rewritten to lead from a page in another folder.
TEST(PageReferences, AddressesOfASheetLeadFromThePage)
{
    struct Case {
        // The written address is resolved from the sheet's folder and written again from the
        // page's. For example, "../images/bg.gif" from css names images/bg.gif, which from
        // html/sub is "../../images/bg.gif". Folders compare regardless of case, so "Css" and
        // "css" count as one. A level taken from the sheet's folder is escaped: "a b%" gives "a
        // b%25", with the space kept. Absolute, scheme, fragment and above-the-top addresses stay.
        QStringList sheet; // folder levels of the sheet
        QStringList page;  // and of the page
        const char* written;
        const char* rebased;
    } cases[] = {
        {{"css"}, {}, "../images/bg.gif", "images/bg.gif"},
        {{"css"}, {"html", "sub"}, "../images/bg.gif?v=1#x", "../../images/bg.gif?v=1#x"},
        {{"Css"}, {"css"}, "bg.gif", "bg.gif"}, // the same folder
        {{"css", "theme"}, {"css"}, "img/a%20b.gif", "theme/img/a%20b.gif"},
        {{"css"}, {"html"}, "./bg.gif", "../css/bg.gif"},
        {{"a b%"}, {}, "x.gif", "a b%25/x.gif"},
        {{"css"}, {"html"}, "/top.gif", "/top.gif"},
        {{"css"}, {"html"}, "http://example.com/x.gif", "http://example.com/x.gif"},
        {{"css"}, {"html"}, "#frag", "#frag"},
        {{}, {"html"}, "../../above.gif", "../../above.gif"}, // above the top: left
    };
    for (const Case& c : cases)
        EXPECT_EQ(RebaseReference(c.sheet, c.page, u8(c.written)), u8(c.rebased)) << c.written;
}

// A page too large for the reader is repaired tag by tag, as any other.
TEST(PageReferences, TagByTagRepairsLikeTheReader)
{
    // RepairPageTagByTag must give the same text and dead count as the reader's path. In both, the
    // disabled link and the print style are removed, gone.htm is the one dead link, and the broken
    // quote in the img's alt does not stop the repairs of the tags after it.
    const HelpNames names = helpNames(true);
    const QString page =
        u8("<html><head><link rel=stylesheet href=\"../STYLES/main.css\"><link disabled rel=stylesheet href=x.css>"
           "<style>td { background: url(../Local/Procedure.GIF) }</style><style media=print>p{}</style></head>"
           "<body background=../LOCAL/PROCEDURE.GIF><a href=\"Page.htm#Part\" title=\"Page.htm\">x</a>"
           "<img src=\"../x.gif\" alt=\"IMEWHATNEW width=\"44\" height=\"48\"><a href=gone.htm>"
           "<p style=\"background:url('../local/Procedure.gif')\"><a href='../My Files/A B.htm'></body></html>");
    int deadRead = -1;
    int deadTagByTag = -1;
    const QString read = ApplyTextEdits(page, RepairPageReferences(names, {u8("Sub")}, ReadPage(page), {}, &deadRead));
    const ReferenceRepair repair{names, {u8("Sub")}, {}, {}};
    EXPECT_EQ(RepairPageTagByTag(repair, page, &deadTagByTag), read);
    EXPECT_EQ(deadTagByTag, deadRead);
    EXPECT_EQ(deadRead, 1);
    EXPECT_TRUE(read.contains(u8("<head><link rel=stylesheet href=\"../styles/main.css\"><style>td")));
    EXPECT_TRUE(read.contains(u8("</style></head><body")));
    EXPECT_TRUE(read.contains(u8("<a href='../my files/a b.htm'>")));
    // A page that needs no repair is not copied.
    EXPECT_TRUE(RepairPageTagByTag(repair, u8("<p><a href=\"../index.htm\">x</a>")).isNull());

    // The repairs of what Assistant draws unlike a browser that need no tree too.
    const QString drawn = page + u8("<style><!-- p { font-size: 9pt } --></style><font size=+1 style=\"margin:3pt\">");
    // The drawing repairs' edits are added to the reference edits before a single ApplyTextEdits
    // call. The comment markers leave the style element, 9pt becomes 12px (9 × 4 / 3), 3pt becomes
    // 4px and size=+1 becomes 4. With its two further arguments set, the tag-by-tag path gives the
    // same text.
    const PageReading reading = ReadPage(drawn);
    std::vector<PageTextEdit> edits = RepairPageReferences(names, {u8("Sub")}, reading);
    const std::vector<PageTextEdit> drawing = PageDrawingRepairs(reading, true);
    edits.insert(edits.end(), drawing.begin(), drawing.end());
    const QString byReader = ApplyTextEdits(drawn, edits);
    EXPECT_TRUE(byReader.endsWith(u8("<style> p { font-size: 12px } </style><font size=4 style=\"margin:4px\">")));
    EXPECT_EQ(RepairPageTagByTag(repair, drawn, nullptr, true, true), byReader);
}

// The writer changes only what it was asked to, inside the start tags, and the
// rest of the page stays exactly as written: read the result back and compare
// every stretch between tags, and every tag that was not changed.
TEST(PageWriter, SplicesOnlyChangedStartTags)
{
    // The page holds what a splice must leave alone: a doctype, a comment and a script string that
    // look like tags, CRLF line ends, a non-ASCII character and an entity in text, mixed-case
    // names with spaces around "=", and self-closing forms.
    const QString page = u8("<!DOCTYPE html>\r\n<html><head><!-- <p style=x> -->\r\n"
                            "<script>var s = '<p class=\"a\">' + (1 < 2);</script></head>\n"
                            "<body>  <P Class = 'intro'   STYLE=\"color:red\">Caf\xC3\xA9 &amp; <b>bold</b></P>\n"
                            "<table border=0><tr><td nowrap>cell<td width=10/>x</table>\n"
                            "<p>plain</p><br/><div id=d>d</div>\n"
                            "<img src=\"Index.htm\" /></body></html>\n");
    const PageReading r = ReadPage(page);
    // Returns the index of the nth element with that tag, counting from 0, or -1.
    auto indexOf = [&](const char* tag, int nth) {
        for (size_t i = 0; i < r.document.elements.size(); ++i)
            if (r.document.elements[i].tag == QLatin1String(tag) && nth-- == 0)
                return static_cast<int>(i);
        return -1;
    };
    const int intro = indexOf("p", 0);
    const int table = indexOf("table", 0);
    const int td1 = indexOf("td", 0);
    const int td2 = indexOf("td", 1);
    const int plain = indexOf("p", 1);
    const int img = indexOf("img", 0);
    // Each change names an element index, an attribute and the value to write. Per expectedTags, a
    // changed value replaces the old one in place, keeping the name's case and the spacing before
    // it, and is written in double quotes with inner ones as "&quot;". A new attribute goes after
    // the last one and before any "/>", and a value equal to the present one leaves the tag as
    // written.
    const std::vector<PageAttributeChange> changes = {
        {intro, u8("style"), u8("font-family:'A \"B\"';color:red;")},
        {table, u8("cellspacing"), u8("2")},
        {table, u8("border"), u8("0")}, // unchanged: stays as written
        {td1, u8("nowrap"), u8("nowrap")},
        {td2, u8("width"), u8("10px")},
        {plain, u8("style"), u8("")}, // on an element without attributes, nothing
        {img, u8("style"), u8("")},   // an element with attributes gets it, empty
    };
    // A repair inside a value that a change replaces gives way to the change.
    const qsizetype color = page.indexOf(u8("color:red"));
    // The third argument lists text edits as begin, end and replacement; this one covers "color"
    // inside the intro's style value, which the change replaces, so "COLOR" never appears.
    const QString out = SplicePage(r, changes, {{color, color + 5, u8("COLOR")}});

    const QString expectedTags[] = {
        u8("<P Class = 'intro'   STYLE=\"font-family:'A &quot;B&quot;';color:red;\">"),
        u8("<table border=0 cellspacing=\"2\">"),
        u8("<td nowrap=\"nowrap\">"),
        u8("<td width=\"10px\">"), // "/" belonged to the unquoted value
        u8("<img src=\"Index.htm\" style=\"\" />"),
    };
    // Reading the result back must give as many elements, so splicing adds and loses no tag.
    const PageReading back = ReadPage(out);
    ASSERT_EQ(back.document.elements.size(), r.document.elements.size());
    int changed = 0;
    for (size_t i = 0; i < r.document.elements.size(); ++i) {
        const PageElement& a = r.document.elements[i];
        const PageElement& b = back.document.elements[i];
        EXPECT_EQ(a.tag, b.tag);
        const QString before = page.mid(a.tagBegin, a.tagEnd - a.tagBegin);
        const QString after = out.mid(b.tagBegin, b.tagEnd - b.tagBegin);
        const int n = static_cast<int>(i);
        // expectedTags is consumed in document order, the order in which intro, table, td1, td2
        // and img stand in the page.
        if (n == intro || n == table || n == td1 || n == td2 || n == img)
            EXPECT_EQ(after, expectedTags[changed++]) << before.toStdString();
        else
            EXPECT_EQ(after, before);
        // The text between this tag and the next is untouched.
        const qsizetype aNext = i + 1 < r.document.elements.size() ? r.document.elements[i + 1].tagBegin : page.size();
        // The stretch after each tag, up to the next start tag or the end of the page, must match
        // the source exactly, whether the tag changed or not.
        const qsizetype bNext =
            i + 1 < back.document.elements.size() ? back.document.elements[i + 1].tagBegin : out.size();
        EXPECT_EQ(out.mid(b.tagEnd, bNext - b.tagEnd), page.mid(a.tagEnd, aNext - a.tagEnd));
    }
    EXPECT_EQ(changed, 5);
    // The doctype and line end before the first element are untouched too.
    EXPECT_EQ(out.left(r.document.elements[0].tagBegin), page.left(r.document.elements[0].tagBegin));
    // Read back, the style value decodes "&quot;" to the quotes it was given.
    EXPECT_EQ(back.document.elements[static_cast<size_t>(intro)].attribute(u8("style")),
              u8("font-family:'A \"B\"';color:red;"));
}
