// Repairs of what Qt Assistant draws unlike a browser, in both modes: lengths in
// points, comment-wrapped style rules, relative <font size> values, the body's
// background. Pages of a chmcmd-built help, one construct each.

#include "chm/CHMReader.h"
#include "qthelp/pages/PageDrawingRepairs.h"
#include "qthelp/pages/PageStep.h"
#include "support/Chmcmd.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// A 1 by 1 GIF of one colour, #000080 (dark blue), as a word processor's page
// background.
const QByteArray kDarkBlueGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x80\x00\x00\x00"
                              "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
                              35);

class PageDrawingRepairsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TARVEL_NEED_TOOL("chmcmd");
        ChmcmdProject p;
        p.files = {
            {QStringLiteral("x_files/image001.gif"), kDarkBlueGif},
            {QStringLiteral("x_files/broken.gif"), "GIF89a"},
            {QStringLiteral("theme.css"), "body { background: #e6e6fa; margin: 10px 20px }"},
            {QStringLiteral("child.css"), "body > p { margin-left: 2em } body { background-color: #e6e6fa }"},
        };
        const QString chm = BuildChm(p);
        ASSERT_FALSE(chm.isEmpty());
        ASSERT_TRUE(m_reader.OpenFile(chm));
        m_names.setFileList(m_reader.Files());
    }

    // The page as the step writes it: rewrite is the default mode (inline styles),
    // otherwise -norewrite.
    QString write(bool rewrite, const QString& chmPath, const QByteArray& page)
    {
        PageStepOptions options;
        options.rewrite = rewrite;
        PageStep step(m_reader, m_names, 1252, options);
        const PageStepResult r = step.rewritePage(chmPath, page);
        EXPECT_TRUE(r.note.isEmpty()) << r.note.toStdString();
        return QString::fromUtf8(r.bytes);
    }

    TCHMReader m_reader;
    HelpNames m_names{false};
};

} // namespace

TEST(StyleTextRepairs, PointsBecomePixelsAndCommentMarkersGo)
{
    struct Case {
        const char* css;
        bool markers;
        const char* repaired;
    } cases[] = {
        {"p { font-size: 10pt }", false, "p { font-size: 13.33px }"},
        {"p{font-size:12pt;margin:0pt 1.5PT -3pt .75pt}", false, "p{font-size:16px;margin:0px 2px -4px 1px}"},
        {"p { font: bold 9pt/12pt Arial }", false, "p { font: bold 12px/16px Arial }"},
        {"td { border: 1pt solid; line-height: 115% }", false, "td { border: 1.33px solid; line-height: 115% }"},
        {"p { font-size: 1e1pt }", false, "p { font-size: 13.33px }"},
        // Strings, comments, addresses, names and other units stay as written.
        {"p { content: \"10pt\" } /* 10pt */ i { background: url(x10pt.gif) }", false,
         "p { content: \"10pt\" } /* 10pt */ i { background: url(x10pt.gif) }"},
        {".a10pt, #b10pt, #10pt { width: 10pts; margin: 2em 10px; f: url( 3pt.gif ) }", false,
         ".a10pt, #b10pt, #10pt { width: 10pts; margin: 2em 10px; f: url( 3pt.gif ) }"},
        // In an HTML page's style element the comment markers go; strings keep them.
        {"<!--\np.MsoNormal { color: white }\n-->", true, "\np.MsoNormal { color: white }\n"},
        {"<!-- p { content: '<!--' } -->", true, " p { content: '<!--' } "},
        {"<!--\np { color: white }\n-->", false, "<!--\np { color: white }\n-->"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RepairStyleText(QString::fromUtf8(c.css), c.markers), QString::fromUtf8(c.repaired)) << c.css;
}

TEST(AbsoluteFontSize, RelativeSizesAsBrowsersComputeThem)
{
    const std::pair<const char*, const char*> cases[] = {
        {"+1", "4"},    {"-1", "2"},    {" +2 ", "5"},  {"+9", "7"},    {"-5", "1"},
        {"+0", "3"},    {"+1.5", "4"}, // the digits before the point
        {"3", nullptr}, {"7", nullptr}, {"+", nullptr}, {"x", nullptr}, {"", nullptr},
    };
    for (const auto& [value, size] : cases) {
        const QString written = AbsoluteFontSize(QString::fromLatin1(value));
        if (size)
            EXPECT_EQ(written, QString::fromLatin1(size)) << value;
        else
            EXPECT_TRUE(written.isNull()) << value;
    }
}

// A word processor's page: a dark image as the body's background and white text
// in a comment-wrapped sheet. Assistant paints no body background but a wrapper's
// colour (the image's mean colour beneath it), so the white text shows in both
// modes; the sheet's rules apply in both.
TEST_F(PageDrawingRepairsTest, WhiteTextOnADarkBodyImage)
{
    const QByteArray page = "<html><head><style>\n<!--\np.MsoNormal { color: white; font-size: 12.0pt }\n-->\n"
                            "</style></head>\n<body background=\"x_files/image001.gif\" lang=EN-US>\n"
                            "<p class=MsoNormal>Text</p>\n</body>\n</html>";
    const QString wrapper = QStringLiteral("<div style=\"background-image:url('x_files/image001.gif');"
                                           "background-color:#000080;padding:0 8px 0 8px;\">");
    EXPECT_EQ(
        write(false, QStringLiteral("page.htm"), page),
        QStringLiteral(
            "<html><head><style>\n\np.MsoNormal { color: white; font-size: 16px }\n\n</style></head>\n"
            "<body background=\"x_files/image001.gif\" lang=EN-US style=\"margin-left:0!important;margin-right:0!important\">")
            + wrapper + QStringLiteral("\n<p class=MsoNormal>Text</p>\n</div></body>\n</html>"));
    EXPECT_EQ(
        write(true, QStringLiteral("page.htm"), page),
        QStringLiteral(
            "<html><head><style>\n\np.MsoNormal { color: white; font-size: 16px }\n\n</style></head>\n"
            "<body background=\"x_files/image001.gif\" lang=EN-US style=\"margin-left:0!important;margin-right:0!important\">")
            + wrapper
            + QStringLiteral("\n<p class=MsoNormal style=\"color:white;font-size:16px;\">Text</p>\n"
                             "</div></body>\n</html>"));
    // In an XHTML page the markers are real comments: they stay.
    const QString xhtml = write(false, QStringLiteral("page.xhtml"), page);
    EXPECT_TRUE(xhtml.contains(QStringLiteral("<!--\np.MsoNormal"))) << xhtml.toStdString();
}

// The body's background from each source, the body's side margins from each
// source into the wrapper's padding (the top and bottom ones stay, so that a
// first paragraph's margin still collapses with them); no wrapper where rules select the body's children,
// where the margin is not known in pixels, or where nothing stands for the image.
TEST_F(PageDrawingRepairsTest, TheBodyBackgroundIsCarriedByAWrapper)
{
    struct Case {
        const char* name;
        const char* head;
        const char* body;    // the body's start tag
        const char* wrapper; // empty: none
    } cases[] = {
        {"bgcolor", "", "<body bgcolor=\"#FFFFCC\">", "background-color:#FFFFCC;padding:0 8px 0 8px;"},
        {"bgcolor without #", "", "<body bgcolor=ffffcc topmargin=0 leftmargin=4>",
         "background-color:#ffffcc;padding:0 8px 0 4px;"},
        {"marginwidth", "", "<body bgcolor=navy marginwidth=3 marginheight=2>",
         "background-color:navy;padding:0 3px 0 3px;"},
        {"own style", "", "<body style=\"background: #ddeeff; margin: 6pt\">",
         "background: #ddeeff;padding:0 8px 0 8px;"},
        {"sheet", "<link rel=stylesheet href=theme.css>", "<body>", "background: #e6e6fa;padding:0 20px 0 20px;"},
        {"sheet over attribute", "<style>body { background-color: transparent }</style>", "<body bgcolor=red>", ""},
        {"child selectors", "<link rel=stylesheet href=child.css>", "<body bgcolor=red>", ""},
        {"top margin in em", "<style>body { margin-top: 2em; margin-left: 0 }</style>", "<body bgcolor=red>",
         "background-color:red;padding:0 8px 0 0px;"},
        {"side margin in em", "<style>body { margin: 1em }</style>", "<body bgcolor=red>", ""},
        {"image without colour", "", "<body background=\"x_files/broken.gif\">", ""},
        {"no background", "<style>body { margin: 0 }</style>", "<body>", ""},
        // White is what Assistant shows pages on.
        {"white", "<style>body { background: #FFFFFF; margin: 8px }</style>", "<body bgcolor=navy>", ""},
        {"white attribute", "", "<body bgcolor=White>", ""},
        {"white over an image", "<style>body { background-color: #fff }</style>",
         "<body background='x_files/image001.gif'>",
         "background-image:url('x_files/image001.gif');background-color: #fff;padding:0 8px 0 8px;"},
    };
    for (const Case& c : cases) {
        const QByteArray page = QByteArray("<html><head>") + c.head + "</head>" + c.body + "<p>x</p></body></html>";
        for (const bool rewrite : {false, true}) {
            const QString written = write(rewrite, QStringLiteral("page.htm"), page);
            const qsizetype open = written.indexOf(QStringLiteral("<div style=\""));
            if (!*c.wrapper) {
                EXPECT_EQ(open, -1) << c.name << ": " << written.toStdString();
                continue;
            }
            ASSERT_GE(open, 0) << c.name;
            const qsizetype close = written.indexOf(u'"', open + 12);
            EXPECT_EQ(written.mid(open + 12, close - open - 12), QString::fromUtf8(c.wrapper)) << c.name;
            EXPECT_TRUE(written.endsWith(QStringLiteral("<p>x</p></div></body></html>"))) << written.toStdString();
            EXPECT_TRUE(written.contains(QStringLiteral("margin-right:0!important\">"))) << written.toStdString();
        }
    }
}

// <font size="+1"> is drawn larger, as in a browser; lengths in points in style
// attributes become pixels, also in the values the inliner writes.
TEST_F(PageDrawingRepairsTest, RelativeFontSizesAndPointsInStyleAttributes)
{
    const QByteArray page = "<style>h2 { font-size: 14pt }</style><p><font size=\"+1\">big</font> "
                            "<font SIZE=-2>small</font> <font size=5>five</font></p>"
                            "<div style=\"margin-left:.5in;font-size:9pt\">x</div><h2>T</h2>";
    EXPECT_EQ(write(false, QStringLiteral("page.htm"), page),
              QStringLiteral("<style>h2 { font-size: 18.67px }</style><p><font size=\"4\">big</font> "
                             "<font SIZE=1>small</font> <font size=5>five</font></p>"
                             "<div style=\"margin-left:.5in;font-size:12px\">x</div><h2>T</h2>"));
    EXPECT_EQ(write(true, QStringLiteral("page.htm"), page),
              QStringLiteral("<style>h2 { font-size: 18.67px }</style><p><font size=\"4\">big</font> "
                             "<font SIZE=1>small</font> <font size=5>five</font></p>"
                             "<div style=\"margin-left:.5in;font-size:12px;\">x</div>"
                             "<h2 style=\"font-size:18.67px;\">T</h2>"));
}
