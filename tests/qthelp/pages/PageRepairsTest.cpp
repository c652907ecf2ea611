// Repairs of pages that real help files need, in both modes, on a chmcmd-built
// help: style sheets that browsers do not apply are removed, a broken quote does
// not stop a page's repairs, references written in UTF-8 in a page of another
// encoding find their files, and url() from a sheet in another folder leads from
// the page.

#include "chm/CHMReader.h"
#include "qthelp/pages/PageStep.h"
#include "support/Chmcmd.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

class PageRepairsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TARVEL_NEED_TOOL("chmcmd");
        ChmcmdProject p;
        p.lcid = 0x0804;
        p.files = {
            {QStringLiteral("coUA.css"), "h1 { color: green }"},
            {QStringLiteral("htmlhelp.css"),
             "ul, ol { margin-top: -7em } h1 { font-size: 55%; margin-bottom: -2.2em }"},
            {QStringLiteral("IMEStart.htm"), "<title>Start</title>"},
            {QStringLiteral("images/imestatu.gif"), "GIF89a"},
            {QStringLiteral("images/imeselect.gif"), "GIF89a"},
            {QStringLiteral("bmp/Sys_btn.gif"), "GIF89a"},
            {QStringLiteral("css/main.css"), "p.note { background: url(../images/IMESTATU.gif) no-repeat }"},
            {QStringLiteral(u"数据/页面.html"), "<title>page</title>"},
        };
        const QString chm = BuildChm(p);
        ASSERT_FALSE(chm.isEmpty());
        ASSERT_TRUE(m_reader.OpenFile(chm));
        m_lower.setFileList(m_reader.Files());
        m_kept.setFileList(m_reader.Files());
    }

    // The page as the step writes it: rewrite is the default mode (names lower-cased,
    // inline styles), otherwise -norewrite.
    QString write(bool rewrite, const QString& chmPath, const QByteArray& page)
    {
        PageStepOptions options;
        options.rewrite = rewrite;
        PageStep step(m_reader, rewrite ? m_lower : m_kept, 936, options);
        const PageStepResult r = step.rewritePage(chmPath, page);
        EXPECT_TRUE(r.note.isEmpty()) << r.note.toStdString();
        return QString::fromUtf8(r.bytes);
    }

    TCHMReader m_reader;
    HelpNames m_lower{true};
    HelpNames m_kept{false};
};

} // namespace

// A disabled sheet (and one for print) is gone from the page in both modes, and
// its rules are not put inline: its lists and headings would overlap the text.
TEST_F(PageRepairsTest, StyleSheetsThatBrowsersDoNotApplyAreRemoved)
{
    const QByteArray page = "<html><head><style>@import url(coUA.css);</style>\r\n"
                            "<link disabled rel=\"stylesheet\" href=\"htmlhelp.css\">\r\n"
                            "<LINK REL=stylesheet HREF=\"coUA.css\" MEDIA=print></head>\r\n"
                            "<body><h1>Title</h1><ul><li>item</ul></body></html>";
    EXPECT_EQ(write(true, QStringLiteral("Page.htm"), page),
              QStringLiteral("<html><head><style>@import url(coua.css);</style>\r\n\r\n</head>\r\n"
                             "<body><h1 style=\"color:green;\">Title</h1><ul><li>item</ul></body></html>"));
    EXPECT_EQ(write(false, QStringLiteral("Page.htm"), page),
              QStringLiteral("<html><head><style>@import url(coUA.css);</style>\r\n\r\n</head>\r\n"
                             "<body><h1>Title</h1><ul><li>item</ul></body></html>"));
}

// Pages with a broken quote in a tag are rewritten like their siblings.
TEST_F(PageRepairsTest, ABrokenQuoteStopsNothing)
{
    const QByteArray chinese =
        "<style>p { color: red }</style><a href=\"IMEStart.htm\"><img src=\"images/IMESTATU.gif\">"
        "</a><img src=\"images/imewhatnew.gif\" alt=\"IMEWHATNEW width=\"44\" height=\"48\">"
        "<p class=x><img src=\"images/IMESELECT.gif\"></p>";
    EXPECT_EQ(write(true, QStringLiteral("Page.htm"), chinese),
              QStringLiteral("<style>p { color: red }</style><a href=\"imestart.htm\"><img "
                             "src=\"images/imestatu.gif\"></a><img src=\"images/imewhatnew.gif\" alt=\"IMEWHATNEW "
                             "width=\"44\" height=\"48\"><p class=x style=\"color:red;\"><img "
                             "src=\"images/imeselect.gif\"></p>"));
    const QByteArray japanese = "<IMG SRC=\"bmp/hint.gif\" ALT=\"\" BORDER=0\"><p><img src=\"bmp/sys_btn.gif\"></p>";
    EXPECT_EQ(write(false, QStringLiteral("Page.htm"), japanese),
              QStringLiteral("<IMG SRC=\"bmp/hint.gif\" ALT=\"\" BORDER=0\"><p><img src=\"bmp/Sys_btn.gif\"></p>"));
}

// A page that declares gb2312 may hold a reference in UTF-8 bytes: read as GBK it
// names no file, its bytes read as UTF-8 do. A reference in GBK bytes finds the
// file as it is.
TEST_F(PageRepairsTest, ReferencesInUtf8FindTheirFilesInAPageOfAnotherEncoding)
{
    const QByteArray utf8 = QStringLiteral(u"数据/页面.html").toUtf8();
    const QByteArray gbk("\xCA\xFD\xBE\xDD/\xD2\xB3\xC3\xE6.html");
    const QByteArray page = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                            "<a href=\""
                            + utf8 + "\">\xCA\xFD</a><a href=\"" + gbk + "#x\">b</a><a href=\"%E6%95%B0.html\">c</a>";
    for (const bool rewrite : {true, false})
        EXPECT_EQ(write(rewrite, QStringLiteral("index.html"), page),
                  QStringLiteral(u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                                 u"<a href=\"数据/页面.html\">数</a><a href=\"数据/页面.html#x\">b</a>"
                                 u"<a href=\"%E6%95%B0.html\">c</a>"))
            << rewrite;
}

// A rule from a sheet in another folder than the page's brings its url() along,
// rewritten to lead from the page to the same file.
TEST_F(PageRepairsTest, AddressesFromASheetInAnotherFolderLeadFromThePage)
{
    const QByteArray page = "<link rel=stylesheet href=\"../../css/main.css\"><p class=note>x</p>";
    EXPECT_EQ(write(true, QStringLiteral("html\\sub\\topic.htm"), page),
              QStringLiteral("<link rel=stylesheet href=\"../../css/main.css\">"
                             "<p class=note style=\"background:url('../../images/imestatu.gif') no-repeat;\">x</p>"));
}
