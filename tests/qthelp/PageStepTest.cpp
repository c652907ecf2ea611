// The page step on a chmcmd-built help: style sheets found for the style inliner
// (relative to the page or the importing sheet, without regard to case, ".css"
// only), style values and references repaired, the bound's log line.

#include "chm/CHMReader.h"
#include "qthelp/PageStep.h"
#include "support/Chmcmd.h"

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

// Gives googletest a printer for QString, so a failed EXPECT_EQ shows the two texts in quotes
// instead of raw object bytes.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Builds a small help with chmcmd, opens it and hands its file names to m_names; each test's
// PageStep then resolves addresses against those names, spelled the way the help stores them.
class PageStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No help can be built without chmcmd, so every test in this fixture is skipped rather
        // than failed.
        if (!chmcmdAvailable())
            GTEST_SKIP() << "chmcmd is not installed";
        ChmcmdProject p;
        // Styles.css mixes LF and CR LF and has no final line end. Import.CSS sits two levels
        // down, has an upper-case extension, opens with a byte-order mark and imports the root
        // sheet in lower case. Logo.gif is a file that is no style sheet.
        p.files = {
            {QStringLiteral("Styles.css"), "p { color: red }\nh1 { color: blue }\r\n\r\nb{}"},
            {QStringLiteral("Sub/Page.htm"), "<p>x</p>"},
            {QStringLiteral("Sub/Theme/Import.CSS"), "\xEF\xBB\xBF@import \"../../styles.css\";\r\ni { x: \xC3\xA9 }"},
            {QStringLiteral("Logo.gif"), "GIF89a"},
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
    // 1252 is the code page the step falls back on for text that carries no byte-order mark.
    PageStep step(m_reader, m_names, 1252, PageStepOptions());
    const QString page = QStringLiteral("Sub\\Page.htm");
    // url is written as the page or sheet has it. base is the importing sheet, or empty for the
    // page itself. address is the help's own spelling, with backslashes.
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
    // From Sub\Page.htm, "../STYLES.CSS" climbs to the root and matches Styles.css whatever the
    // case. From the base Sub\Theme\Import.CSS, "../Styles.css" lands in Sub and finds nothing.
    // The query "?v=2" is dropped and "%2E" reads as a dot.
    for (const Case& c : cases) {
        const HelpStyleSheet s = step.HtmlViewerGetURL(page, QString::fromUtf8(c.url), QString::fromUtf8(c.base));
        // A case expects a hit exactly when its expected address is not empty.
        EXPECT_EQ(s.found, *c.address != 0) << c.url;
        EXPECT_EQ(s.address, QString::fromUtf8(c.address)) << c.url;
    }
    // Lines end with CR LF; a byte-order mark decides the encoding, else the code page.
    EXPECT_EQ(step.HtmlViewerGetURL(page, QStringLiteral("../Styles.css"), QString()).text,
              QStringLiteral("p { color: red }\r\nh1 { color: blue }\r\n\r\nb{}\r\n"));
    // The byte-order mark is removed, and the text is read by it rather than by code page 1252. A
    // final CR LF is added.
    EXPECT_EQ(step.HtmlViewerGetURL(page, QStringLiteral("Theme/Import.css"), QString()).text,
              QString::fromUtf8("@import \"../../styles.css\";\r\ni { x: \xC3\xA9 }\r\n"));
}

TEST_F(PageStepTest, InlinedStylesAndReferencesAreSplicedIn)
{
    PageStepOptions options;
    QStringList asked;
    // The stub loads each linked sheet and records its address. It returns one style change per p
    // element and leaves the QString* argument alone.
    options.inlineStyles = [&asked](const PageDocument& page, const HelpStyleSheetLoader& load, QString*) {
        std::vector<PageAttributeChange> changes;
        for (const PageStyleSource& s : page.styles)
            if (s.isLink)
                asked << load(s.href, QString()).address;
        // A change names its element by index in page.elements, so i must follow the order the
        // parser produced.
        for (size_t i = 0; i < page.elements.size(); ++i)
            if (page.elements[i].tag == u"p")
                changes.push_back({static_cast<int>(i), QStringLiteral("style"),
                                   QStringLiteral("background:url('../LOGO.GIF');")});
        return changes;
    };
    PageStep step(m_reader, m_names, 1252, options);
    const QByteArray page = "<link rel=stylesheet href=\"../styles.CSS\"><p class=a>caf\xE9</p>"
                            "<img src=\"../logo.GIF\"><p>x</p>";
    // An empty note means the page stayed within its bounds and went through the whole step.
    const PageStepResult r = step.rewritePage(QStringLiteral("Sub\\Page.htm"), page);
    EXPECT_TRUE(r.note.isEmpty());
    EXPECT_EQ(asked, QStringList{QStringLiteral("Styles.css")});
    // href and src are respelled as the help's names. Each p gets the new style after its existing
    // attributes, and the 1252 byte is written as UTF-8.
    EXPECT_EQ(QString::fromUtf8(r.bytes),
              QString::fromUtf8("<link rel=stylesheet href=\"../Styles.css\">"
                                "<p class=a style=\"background:url('../Logo.gif');\">caf\xC3\xA9</p>"
                                "<img src=\"../Logo.gif\"><p style=\"background:url('../Logo.gif');\">x</p>"));

    // The style sheets of the help are repaired the same way.
    EXPECT_EQ(step.repairStyleSheet(QStringLiteral("Sub\\Theme\\Import.CSS"), "@import \"../../STYLES.css\";"),
              QByteArray("@import \"../../Styles.css\";"));
    // other.gif names no file in the help, so nothing is repaired. The sheet's bytes come back
    // unchanged, trailing byte included, with no re-encoding.
    const QByteArray untouched = "p { background: url(other.gif) }\xE9";
    EXPECT_EQ(step.repairStyleSheet(QStringLiteral("Styles.css"), untouched), untouched);
}

TEST_F(PageStepTest, APageBeyondTheBoundsIsWrittenTranscodedWithALogLine)
{
    PageStepOptions options;
    // The test page is over 64 characters (80 x's alone exceed it), so the size bound is hit.
    options.limits.maxChars = 64;
    bool inlinerCalled = false;
    options.inlineStyles = [&](const PageDocument&, const HelpStyleSheetLoader&, QString*) {
        inlinerCalled = true;
        return std::vector<PageAttributeChange>();
    };
    PageStep step(m_reader, m_names, 1252, options);
    const QByteArray page = "<meta charset=windows-1252><p>" + QByteArray(80, 'x') + "\xE9<img src=\"../LOGO.gif\">";
    const PageStepResult r = step.rewritePage(QStringLiteral("Sub\\Big.htm"), page);
    EXPECT_EQ(r.note, QStringLiteral("Page \"Sub\\Big.htm\" is too large to rewrite; written as it is, in UTF-8"));
    // Over the size bound the page is only transcoded: the meta charset becomes utf-8 and the text
    // becomes UTF-8. The miscased "LOGO.gif" stays and the inliner never runs.
    EXPECT_EQ(r.bytes, "<meta charset=utf-8><p>" + QByteArray(80, 'x') + "\xC3\xA9<img src=\"../LOGO.gif\">");
    EXPECT_FALSE(inlinerCalled);

    // The limits are reset so that only the depth bound can trip.
    options.limits = PageLimits();
    options.limits.maxDepth = 3;
    PageStep deep(m_reader, m_names, 1252, options);
    inlinerCalled = false;
    const PageStepResult d = deep.rewritePage(QStringLiteral("Sub\\Deep.htm"), "<div><div><div><div><img src=../LOGO.gif>");
    EXPECT_TRUE(d.note.contains(u"nested too deeply")) << d.note.toStdString();
    // Four nested divs exceed maxDepth 3, yet the reference is still repaired to Logo.gif. Only
    // the inliner is skipped. The page is all ASCII, so nothing else changes.
    EXPECT_EQ(d.bytes, QByteArray("<div><div><div><div><img src=../Logo.gif>"));
    EXPECT_FALSE(inlinerCalled);
}
