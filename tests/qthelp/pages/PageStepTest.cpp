// The page step on a chmcmd-built help: style sheets found for the style inliner
// (relative to the page or the importing sheet, without regard to case, ".css"
// only), style values and references repaired, the bound's log line.

#include "chm/CHMReader.h"
#include "qthelp/pages/PageStep.h"
#include "support/Chmcmd.h"
#include "support/TestSupport.h"
#include "util/CodePages.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

class PageStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TARVEL_NEED_TOOL("chmcmd");
        ChmcmdProject p;
        p.files = {
            {QStringLiteral("Styles.css"), "p { color: red }\nh1 { color: blue }\r\n\r\nb{}"},
            {QStringLiteral("Sub/Page.htm"), "<p>x</p>"},
            {QStringLiteral("Sub/Theme/Import.CSS"), "\xEF\xBB\xBF@import \"../../styles.css\";\r\ni { x: \xC3\xA9 }"},
            {QStringLiteral("Logo.gif"), "GIF89a"},
            {QStringLiteral("Sub/Nav.htm"), "<html><head><TITLE>\n Navigation &amp; more</TITLE></head></html>"},
            {QStringLiteral("Topics/One.htm"), "<title>One</title>"},
            {QStringLiteral("Topics/Two.htm"), "<title>Two</title>"},
            {QStringLiteral("Topics/Three.htm"), "<p>no title</p>"},
        };
        const QString chm = BuildChm(p);
        ASSERT_FALSE(chm.isEmpty());
        ASSERT_TRUE(m_reader.OpenFile(chm));
        m_names.setFileList(m_reader.Files());
    }

    TCHMReader m_reader;
    HelpNames m_names{false};
};

} // namespace

TEST_F(PageStepTest, StyleSheetsRelativeToThePageOrTheImportingSheet)
{
    PageStep step(m_reader, m_names, 1252, PageStepOptions());
    const QString page = QStringLiteral("Sub\\Page.htm");
    struct Case {
        const char* url;
        const char* base;
        const char* address; // empty: not found
    } cases[] = {
        {"../STYLES.CSS", "", "Styles.css"},
        {"theme/import.css?v=2", "", "Sub\\Theme\\Import.CSS"},
        {"Theme/Import%2Ecss", "", "Sub\\Theme\\Import.CSS"},
        {"Theme%2FImport.css", "", ""}, // an escaped "/" separates no levels
        {"../../styles.css", "Sub\\Theme\\Import.CSS", "Styles.css"},
        {"../Styles.css", "Sub\\Theme\\Import.CSS", ""},
        {"/Styles.css", "", "Styles.css"},
        {"styles.css", "", ""},
        {"../Logo.gif", "", ""},
        {"http://host/Styles.css", "", ""},
    };
    for (const Case& c : cases) {
        const HelpStyleSheet s = step.HtmlViewerGetURL(page, QString::fromUtf8(c.url), QString::fromUtf8(c.base));
        EXPECT_EQ(s.found, *c.address != 0) << c.url;
        EXPECT_EQ(s.address, QString::fromUtf8(c.address)) << c.url;
    }
    // Lines end with CR LF; a byte-order mark decides the encoding, else the code page.
    EXPECT_EQ(step.HtmlViewerGetURL(page, QStringLiteral("../Styles.css"), QString()).text,
              QStringLiteral("p { color: red }\r\nh1 { color: blue }\r\n\r\nb{}\r\n"));
    EXPECT_EQ(step.HtmlViewerGetURL(page, QStringLiteral("Theme/Import.css"), QString()).text,
              QString::fromUtf8("@import \"../../styles.css\";\r\ni { x: \xC3\xA9 }\r\n"));
}

// Of stored names equal but for case, a reference in yet another case finds
// the first in list order, whether that one has capitals or not; an exact name
// finds itself.
TEST(PageStepNames, AReferenceInAnyCaseFindsTheFirstNameOfThatSpelling)
{
    TStringList files;
    for (const char* name : {"One.css", "one.css", "two.css", "TWO.css", "Three.CSS", "four.css", "Four.css"})
        files.Add(QString::fromLatin1(name));
    const HelpNames names(false);
    const PageStep step([](const QString& path) { return path.toUtf8(); }, files, QStringLiteral("h.chm"), names, 1252,
                        PageStepOptions());
    const struct {
        const char* url;
        const char* address; // empty: not found
    } cases[] = {
        {"ONE.CSS", "One.css"},     {"one.css", "one.css"},   {"Two.CSS", "two.css"},   {"TWO.css", "TWO.css"},
        {"three.css", "Three.CSS"}, {"FOUR.CSS", "four.css"}, {"Four.css", "Four.css"}, {"five.css", ""},
    };
    for (const auto& c : cases) {
        const HelpStyleSheet s = step.HtmlViewerGetURL(QStringLiteral("p.htm"), QString::fromUtf8(c.url), QString());
        EXPECT_EQ(s.address, QString::fromUtf8(c.address)) << c.url;
    }
}

TEST_F(PageStepTest, InlinedStylesAndReferencesAreSplicedIn)
{
    PageStepOptions options;
    QStringList asked;
    options.inlineStyles = [&asked](const PageDocument& page, const HelpStyleSheetLoader& load, QString*) {
        std::vector<PageAttributeChange> changes;
        for (const PageStyleSource& s : page.styles)
            if (s.isLink)
                asked << load(s.href, QString()).address;
        for (size_t i = 0; i < page.elements.size(); ++i)
            if (page.elements[i].tag == u"p")
                changes.push_back(
                    {static_cast<int>(i), QStringLiteral("style"), QStringLiteral("background:url('../LOGO.GIF');")});
        return changes;
    };
    PageStep step(m_reader, m_names, 1252, options);
    const QByteArray page = "<link rel=stylesheet href=\"../styles.CSS\"><p class=a>caf\xE9</p>"
                            "<img src=\"../logo.GIF\"><p>x</p>";
    const PageStepResult r = step.rewritePage(QStringLiteral("Sub\\Page.htm"), page);
    EXPECT_TRUE(r.note.isEmpty());
    EXPECT_EQ(asked, QStringList{QStringLiteral("Styles.css")});
    EXPECT_EQ(QString::fromUtf8(r.bytes),
              QString::fromUtf8("<link rel=stylesheet href=\"../Styles.css\">"
                                "<p class=a style=\"background:url('../Logo.gif');\">caf\xC3\xA9</p>"
                                "<img src=\"../Logo.gif\"><p style=\"background:url('../Logo.gif');\">x</p>"));

    // The style sheets of the help are repaired the same way.
    EXPECT_EQ(step.repairStyleSheet(QStringLiteral("Sub\\Theme\\Import.CSS"), "@import \"../../STYLES.css\";"),
              QByteArray("@charset \"utf-8\";\n@import \"../../Styles.css\";"));
}

// Every style sheet is written in UTF-8, the encoding of the pages a browser reads
// it with, and says so: decoded by byte-order mark, else by its own "@charset",
// else in the help's code page; also when nothing else in it changes. Its lengths
// in points become pixels.
TEST_F(PageStepTest, StyleSheetsBecomeUtf8AndSaySo)
{
    const QString gothic = QStringLiteral(u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF"); // ＭＳ Ｐゴシック
    const QByteArray shiftJis = EncodeCodePage(gothic, 932);
    ASSERT_EQ(DecodeCodePage(shiftJis, 932), gothic);
    const QByteArray utf8 = gothic.toUtf8();
    QByteArray utf16("\xFF\xFE");
    const QString utf16Text = QStringLiteral("p { font-family: \"") + gothic + QStringLiteral("\" }");
    utf16.append(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    struct Case {
        int codePage;
        QByteArray sheet;
        QByteArray written;
    } cases[] = {
        {932, "p { font-family:\"" + shiftJis + "\"; font-size: 10pt }\r\n",
         "@charset \"utf-8\";\r\np { font-family:\"" + utf8 + "\"; font-size: 13.33px }\r\n"},
        {1252, "@charset \"Shift_JIS\";\np { font-family:\"" + shiftJis + "\" }",
         "@charset \"utf-8\";\np { font-family:\"" + utf8 + "\" }"},
        {932, "\xEF\xBB\xBFp { font-family:\"" + utf8 + "\" }",
         "@charset \"utf-8\";\np { font-family:\"" + utf8 + "\" }"},
        {1252, utf16, "@charset \"utf-8\";\np { font-family: \"" + utf8 + "\" }"},
        {1252, "p { background: url(other.gif) }\xE9", "@charset \"utf-8\";\np { background: url(other.gif) }\xC3\xA9"},
        {1252, "@charset \"windows-1252\"; b { margin: 3pt 0 }", "@charset \"utf-8\"; b { margin: 4px 0 }"},
    };
    for (const Case& c : cases) {
        PageStep step(m_reader, m_names, c.codePage, PageStepOptions());
        EXPECT_EQ(step.repairStyleSheet(QStringLiteral("Styles.css"), c.sheet), c.written) << c.sheet.toStdString();
    }
    // The inliner reads a sheet in the same order.
    EXPECT_EQ(DecodeStyleSheet("@charset \"Shift_JIS\"; p { font-family:\"" + shiftJis + "\" }", 1252),
              QStringLiteral("@charset \"Shift_JIS\"; p { font-family:\"") + gothic + QStringLiteral("\" }\r\n"));
    EXPECT_EQ(DecodeStyleSheet("p { font-family:\"" + shiftJis + "\" }", 932),
              QStringLiteral("p { font-family:\"") + gothic + QStringLiteral("\" }\r\n"));
}

// A page beyond the reader's bounds is read tag by tag: its references are
// repaired, it has no inline styles, and a line says so.
TEST_F(PageStepTest, APageBeyondTheBoundsIsWrittenTranscodedWithALogLine)
{
    PageStepOptions options;
    options.limits.maxChars = 64;
    bool inlinerCalled = false;
    options.inlineStyles = [&](const PageDocument&, const HelpStyleSheetLoader&, QString*) {
        inlinerCalled = true;
        return std::vector<PageAttributeChange>();
    };
    PageStep step(m_reader, m_names, 1252, options);
    const QByteArray page = "<meta charset=windows-1252><p>" + QByteArray(80, 'x') + "\xE9<img src=\"../LOGO.gif\">";
    const PageStepResult r = step.rewritePage(QStringLiteral("Sub\\Big.htm"), page);
    EXPECT_EQ(r.note, QStringLiteral("Page \"Sub\\Big.htm\" is too large to rewrite; written with its references "
                                     "repaired, without inline styles"));
    EXPECT_EQ(r.bytes, "<meta charset=utf-8><p>" + QByteArray(80, 'x') + "\xC3\xA9<img src=\"../Logo.gif\">");
    EXPECT_FALSE(inlinerCalled);
    options.limits = PageLimits();
    options.limits.maxMarkup = 2;
    PageStep many(m_reader, m_names, 1252, options);
    const PageStepResult m = many.rewritePage(QStringLiteral("Sub\\Many.htm"), "<p>a<p>b<a href=\"NAV.HTM\">n</a>");
    EXPECT_EQ(m.note, QStringLiteral("Page \"Sub\\Many.htm\" has too many tags to rewrite; written with its "
                                     "references repaired, without inline styles"));
    EXPECT_EQ(m.bytes, QByteArray("<p>a<p>b<a href=\"Nav.htm\">n</a>"));
    EXPECT_FALSE(inlinerCalled);

    options.limits = PageLimits();
    options.limits.maxDepth = 3;
    PageStep deep(m_reader, m_names, 1252, options);
    inlinerCalled = false;
    const PageStepResult d =
        deep.rewritePage(QStringLiteral("Sub\\Deep.htm"), "<div><div><div><div><img src=../LOGO.gif>");
    EXPECT_TRUE(d.note.contains(u"nested too deeply")) << d.note.toStdString();
    EXPECT_EQ(d.bytes, QByteArray("<div><div><div><div><img src=../Logo.gif>"));
    EXPECT_FALSE(inlinerCalled);
}

// A frameset page is written as a page of links to its frames' documents, titled
// with their titles, the NOFRAMES content after them; both modes do it.
TEST_F(PageStepTest, AFramesetBecomesAPageOfTitledLinks)
{
    for (const bool rewrite : {true, false}) {
        PageStepOptions options;
        options.rewrite = rewrite;
        PageStep step(m_reader, m_names, 1252, options);
        const QByteArray withNoFrames =
            "<html><head><title>Fr\xE4mes</title></head>\r\n<frameset cols=\"20%,*\">"
            "<frame name=nav src=\"NAV.htm#top\"><frameset rows=\"*,*\"><frame src=\"page.htm\" title=\"Main\">"
            "<frame name=\"gone\" src=\"gone.htm\"></frameset>"
            "<noframes><body><p>Read <a href=\"../LOGO.GIF\">this</a></p></body></noframes></frameset></html>";
        const PageStepResult r = step.rewritePage(QStringLiteral("Sub\\Frames.htm"), withNoFrames);
        EXPECT_TRUE(r.note.isEmpty());
        EXPECT_EQ(QString::fromUtf8(r.bytes),
                  QString::fromUtf8("<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" "
                                    "content=\"text/html; charset=utf-8\"><title>Fr\xC3\xA4mes</title></head>\n<body>\n"
                                    "<ul class=\"frames\">\n"
                                    "<li><a href=\"Nav.htm#top\">Navigation &amp; more</a></li>\n"
                                    "<li><a href=\"Page.htm\">Main</a></li>\n"
                                    "<li><a href=\"gone.htm\">gone</a></li>\n"
                                    "</ul>\n<p>Read <a href=\"../Logo.gif\">this</a></p>\n</body></html>\n"))
            << rewrite;
        EXPECT_EQ(step.deadLinks(), 1);

        const QByteArray plain = "<frameset rows=\"50,*\"><frame src=\"ms-its:x.chm::/a.htm\"></frameset>";
        EXPECT_EQ(QString::fromUtf8(step.rewritePage(QStringLiteral("Top.htm"), plain).bytes),
                  QString::fromUtf8("<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" "
                                    "content=\"text/html; charset=utf-8\"><title></title></head>\n<body>\n"
                                    "<ul class=\"frames\">\n"
                                    "<li><a href=\"ms-its:x.chm::/a.htm\">ms-its:x.chm::/a.htm</a></li>\n"
                                    "</ul>\n\n</body></html>\n"));
        // A link into another help file is no dead link: it is counted by that file.
        EXPECT_EQ(step.deadLinks(), 1);
        EXPECT_EQ(step.linksIntoOtherHelps(), (std::vector<std::pair<QString, qint64>>{{QStringLiteral("x.chm"), 1}}));

        // A frameset inside NOFRAMES or an iframe in a body is no frameset page.
        const QByteArray body = "<body><iframe src=\"Nav.htm\"></iframe></body>";
        EXPECT_EQ(step.rewritePage(QStringLiteral("Sub\\In.htm"), body).bytes, body);
    }
}

namespace {

const char kControlClass[] = "classid=\"clsid:ADB880A6-D8FF-11CF-9377-00AA003B7A11\"";

QByteArray control(const char* id, const char* attributes, const QByteArray& params)
{
    return QByteArray("<OBJECT id=") + id + " type=\"application/x-oleobject\" " + kControlClass + attributes + ">"
           + params + "</OBJECT>";
}

QByteArray param(const char* name, const char* value)
{
    return QByteArray("<PARAM name=\"") + name + "\" value=\"" + value + "\">";
}

} // namespace

// Help controls: links that click them point at their one topic or at a page of
// their topics that the step adds, named after the list and shared by every
// control with the same list;
// a control the viewer shows (with a Button or Text face) becomes a list in
// place, a control without a face stays as it is; links to a control that leads
// to no topic lose their address, and the control is counted; controls with
// other commands and their links stay; both modes do it.
TEST_F(PageStepTest, HelpControlLinksLeadToTheirTopics)
{
    for (const bool rewrite : {true, false}) {
        PageStepOptions options;
        options.rewrite = rewrite;
        options.inlineStyles = nullptr;
        options.associativeKeywords = {
            {QStringLiteral("first"), {QStringLiteral("Topics/One.htm"), QStringLiteral("topics\\two.htm")}},
            {QStringLiteral("second"), {QStringLiteral("/Topics/Three.htm"), QStringLiteral("TOPICS/ONE.HTM")}},
        };
        options.indexKeywords = {{QStringLiteral("nav"), {QStringLiteral("Sub\\Nav.htm#top")}}};
        PageStep step(m_reader, m_names, 1252, options);

        const QByteArray hidden =
            "<div style=\"Display: None\">"
            + control("hhobj_1", "",
                      param("Command", "ALink,MENU") + param("Item1", "Other.CHM") + param("Item2", "first; Second"))
            + control("hhobj_2", "", param("Command", "KLink") + param("Item1", "") + param("Item2", "NAV"))
            + control("hhobj_5", "", param("Command", "KLink") + param("Item2", "nothing"))
            + control("hhobj_6", "", param("Command", "Shortcut") + param("Item1", ",notepad.exe,")) + "</div>";
        const QByteArray visible =
            control("hhobj_3", " width=100 height=20",
                    param("Command", "Related Topics") + param("Button", "Text:See also")
                        + param("Item1", "Nav page;nav.htm") + param("Item2", "The one;../Topics/ONE.htm"));
        const QByteArray faceless = control("hhobj_4", "",
                                            param("Command", "Related Topics") + param("Item1", "Nav page;nav.htm")
                                                + param("Item2", "The one;../Topics/ONE.htm"));
        const QByteArray links =
            "<p><a href=\"JavaScript:HHObj_1.Click()\">A</a> <a href='javascript:hhobj_2.click();'>K</a>"
            " <a href=\"javascript:hhobj_3.Click()\">R</a> <a class=x  href=\"javascript:hhobj_5.Click()\">N</a>"
            " <a href=\"javascript:hhobj_6.Click()\">S</a></p>";
        const QByteArray page =
            "<link rel=\"stylesheet\" href=\"../STYLES.css\">" + links + hidden + visible + faceless;
        const PageStepResult r = step.rewritePage(QStringLiteral("Sub\\Help.htm"), page);

        // The list pages are named after their lists, at the help's top.
        ASSERT_EQ(r.addedPages.size(), 2u);
        const QString list1 = r.addedPages[0].chmPath;
        const QString list3 = r.addedPages[1].chmPath;
        const QRegularExpression listName(QStringLiteral("^topics-[0-9a-f]{16}\\.htm$"));
        EXPECT_TRUE(listName.match(list1).hasMatch()) << list1.toStdString();
        EXPECT_TRUE(listName.match(list3).hasMatch()) << list3.toStdString();
        const QByteArray expectedLinks = "<p><a href=\"../" + list1.toUtf8()
                                         + "\">A</a> <a href='Nav.htm#top'>K</a> <a href=\"../" + list3.toUtf8()
                                         + "\">R</a> <a class=x>N</a> <a href=\"javascript:hhobj_6.Click()\">S</a></p>";
        const QByteArray expected = "<link rel=\"stylesheet\" href=\"../Styles.css\">" + expectedLinks + hidden
                                    + "<p class=\"topics\">See also</p><ul class=\"topics\">"
                                      "<li><a href=\"Nav.htm\">Nav page</a></li>"
                                      "<li><a href=\"../Topics/One.htm\">The one</a></li></ul>"
                                    + faceless;
        EXPECT_EQ(QString::fromUtf8(r.bytes), QString::fromUtf8(expected)) << rewrite;
        EXPECT_EQ(step.deadLinks(), 0);
        EXPECT_EQ(step.controlsWithoutTopic(), 1); // the KLink that leads nowhere

        EXPECT_EQ(QString::fromUtf8(r.addedPages[0].bytes),
                  QStringLiteral("<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" "
                                 "content=\"text/html; charset=utf-8\"><title>Topics</title>"
                                 "<link rel=\"stylesheet\" href=\"Styles.css\"></head>\n<body>\n"
                                 "<h1>Topics</h1>\n<ul class=\"topics\">\n"
                                 "<li><a href=\"Topics/One.htm\">One</a></li>\n"
                                 "<li><a href=\"Topics/Two.htm\">Two</a></li>\n"
                                 "<li><a href=\"Topics/Three.htm\">Three.htm</a></li>\n"
                                 "</ul>\n</body></html>\n"));
        const QString list = QString::fromUtf8(r.addedPages[1].bytes);
        EXPECT_TRUE(list.contains(u"<title>See also</title>")) << list.toStdString();
        EXPECT_TRUE(list.contains(
            u"<li><a href=\"Sub/Nav.htm\">Nav page</a></li>\n<li><a href=\"Topics/One.htm\">The one</a></li>"));

        // A page without help controls, or with a visible control that no link
        // clicks, gets no added page; a caption names the list page.
        EXPECT_TRUE(step.rewritePage(QStringLiteral("Sub\\Page.htm"), "<p>x</p>").addedPages.empty());
        EXPECT_TRUE(step.rewritePage(QStringLiteral("Sub\\Page.htm"), visible).addedPages.empty());
        const PageStepResult captioned = step.rewritePage(
            QStringLiteral("Sub\\Page.htm"),
            "<a href=javascript:k.click()>k</a>"
                + control("k", "", param("Command", "ALink") + param("Item1", "See also") + param("Item2", "first")));
        ASSERT_EQ(captioned.addedPages.size(), 1u);
        EXPECT_TRUE(QString::fromUtf8(captioned.addedPages[0].bytes).contains(u"<title>See also</title>"));
        // Controls with the same list share its page, from any folder.
        const PageStepResult again = step.rewritePage(QStringLiteral("Sub\\Help.htm"), page);
        EXPECT_TRUE(again.addedPages.empty());
        EXPECT_EQ(again.bytes, r.bytes);
        const PageStepResult elsewhere = step.rewritePage(
            QStringLiteral("Topics\\Deep\\Four.htm"), "<link rel=stylesheet href=../../styles.css>" + links + hidden);
        EXPECT_TRUE(elsewhere.addedPages.empty());
        EXPECT_TRUE(elsewhere.bytes.contains("<p><a href=\"../../" + list1.toUtf8() + "\">A</a>"))
            << elsewhere.bytes.constData();
        EXPECT_EQ(step.controlsWithoutTopic(), 3);
    }
}
