// References in pages and style sheets resolve in the Qt help file as Qt
// Assistant resolves them (exactly), in both modes, for a chmcmd-built help whose
// pages name files in another letter case than stored, a page in a folder too.

#include "qthelp/pages/PageReader.h"
#include "support/Chmcmd.h"
#include "support/QchFile.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// The index is encoded in windows-1252, as its meta tag declares, so the test can check its
// conversion to UTF-8. It names each stored file in a letter case other than the project's: a
// style sheet, a page in a folder with an anchor, an image, a script and a style url(). The
// external link and Missing.htm must pass through unchanged.
const QByteArray kIndex =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\r\n"
    "<link rel=\"stylesheet\" href=\"styles/MAIN.CSS\"></head>\r\n"
    "<body><h1>Caf\xE9</h1>\r\n"
    "<a href=\"SUB/page.HTM#Part\">Sub page</a> <img src=\"images/logo.GIF\">\r\n"
    "<script src=\"scripts/GLOSSARY.JS\"></script>\r\n"
    "<a href=\"http://Example.COM/X.htm\">out</a> <a href=\"Missing.htm\">none</a>\r\n"
    "<p style=\"background: url(IMAGES/Back.gif)\">Styled</p>\r\n"
    "</body></html>\r\n";

// The sub page reaches the same files through ../ in yet other cases. These include an unquoted
// background attribute and a reference inside a comment that must not be counted.
const QByteArray kSubPage =
    "<html><head><style>p { background: url(../IMAGES/BACK.GIF) }</style></head>\r\n"
    "<body><a name=\"Part\"></a><a href=\"../INDEX.HTM#Top\">Back</a>\r\n"
    "<!-- <a href=\"../INDEX.HTM\"> stays in a comment -->\r\n"
    "<table background=../images/back.gif><tr><td><img src='../Images/LOGO.gif' alt=Logo></td></tr></table>\r\n"
    "</body></html>\r\n";

// This is the sub page as -norewrite must leave it: each reference takes the stored name's case,
// and the comment stays untouched.
const QByteArray kSubPageKeptCase =
    "<html><head><style>p { background: url(../Images/Back.GIF) }</style></head>\r\n"
    "<body><a name=\"Part\"></a><a href=\"../Index.htm#Top\">Back</a>\r\n"
    "<!-- <a href=\"../INDEX.HTM\"> stays in a comment -->\r\n"
    "<table background=../Images/Back.GIF><tr><td><img src='../Images/Logo.GIF' alt=Logo></td></tr></table>\r\n"
    "</body></html>\r\n";

// Builds the help with chmcmd from files whose stored names mix case. The caller treats an empty
// path as a failed build.
QString buildHelp()
{
    ChmcmdProject p;
    p.title = QStringLiteral("Mixed case");
    p.defaultTopic = QStringLiteral("Index.htm");
    p.files = {
        {QStringLiteral("Index.htm"), kIndex},
        {QStringLiteral("Sub/Page.HTM"), kSubPage},
        {QStringLiteral("Images/Logo.GIF"), "GIF89a logo"},
        {QStringLiteral("Images/Back.GIF"), "GIF89a back"},
        {QStringLiteral("Scripts/Glossary.js"), "var glossary = 1;\r\n"},
        {QStringLiteral("Styles/Main.css"), "body { background: url(../images/BACK.gif) }\r\n"},
    };
    return BuildChm(p);
}

// Every address a page names (href, src, background, url()), as written.
QStringList referencesOf(const QString& text)
{
    // Attribute values come from the page reader's elements, so references inside comments are not
    // collected.
    QStringList refs;
    const PageReading page = ReadPage(text);
    for (const PageElement& e : page.document.elements)
        for (const char* name : {"href", "src", "background"})
            if (e.hasAttribute(QLatin1String(name)))
                refs << e.attribute(QLatin1String(name));
    // url() values come from the raw text, which also covers style sheets; url( '../a.gif' )
    // captures ../a.gif.
    static const QRegularExpression url(QStringLiteral("url\\(\\s*['\"]?([^'\")\\s]+)"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (auto it = url.globalMatch(text); it.hasNext();)
        refs << it.next().captured(1);
    return refs;
}

} // namespace

TEST(PageReferencesEndToEnd, EveryReferenceToAStoredFileResolvesExactly)
{
    TARVEL_NEED_GENERATOR();
    TARVEL_NEED_TOOL("chmcmd");
    const QString chm = buildHelp();
    ASSERT_FALSE(chm.isEmpty());
    QTemporaryDir dir;
    // The default mode lower-cases stored names and references (index.htm, sub/page.htm).
    // -norewrite keeps the stored names and changes only the references.
    for (const bool rewrite : {true, false}) {
        SCOPED_TRACE(rewrite ? "default mode" : "-norewrite");
        const QString qch = dir.filePath(rewrite ? QStringLiteral("lower.qch") : QStringLiteral("kept.qch"));
        QStringList args = {chm, QStringLiteral("-o"), qch};
        if (!rewrite)
            args << QStringLiteral("-norewrite");
        const TarvelRunner::Result r = TarvelRunner().run(args);
        ASSERT_EQ(r.exitCode, 0) << r.describe();
        QchFile file;
        ASSERT_TRUE(file.read(qch)) << file.error().toStdString();

        int resolved = 0;
        for (const QchFile::File& f : file.files) {
            const QString ext = QFileInfo(f.name).suffix().toLower();
            if (ext != u"htm" && ext != u"css")
                continue;
            const QString text = QString::fromUtf8(f.data);
            EXPECT_EQ(text.toUtf8(), f.data) << f.name.toStdString() << " is UTF-8";
            const QUrl page(QStringLiteral("qthelp://ns/doc/") + f.name);
            for (const QString& ref : referencesOf(text)) {
                const QUrl target = page.resolved(QUrl(ref));
                // External links leave the qthelp scheme or the host and are skipped.
                if (target.scheme() != u"qthelp" || target.host() != u"ns")
                    continue;
                const QString name = target.path().mid(5); // after "/doc/"
                // A reference counts only when some stored file matches it ignoring case, which
                // excludes Missing.htm. It must then be found with exactly the case written.
                bool namesStored = false;
                for (const QchFile::File& g : file.files)
                    namesStored = namesStored || g.name.compare(name, Qt::CaseInsensitive) == 0;
                if (!namesStored)
                    continue;
                EXPECT_NE(file.findFile(name), nullptr) << f.name.toStdString() << ": " << ref.toStdString();
                ++resolved;
            }
        }
        // Index: 5 references (page, image, script, style sheet, style url); the
        // sub page: 4; the style sheet: 1.
        EXPECT_EQ(resolved, 10);

        const QchFile::File* index = file.findFile(rewrite ? QStringLiteral("index.htm") : QStringLiteral("Index.htm"));
        ASSERT_NE(index, nullptr);
        const QString indexText = QString::fromUtf8(index->data);
        // The é now appears as UTF-8 bytes, and the charset declaration was changed to match.
        EXPECT_TRUE(indexText.contains(QString::fromUtf8("<h1>Caf\xC3\xA9</h1>")));
        EXPECT_TRUE(indexText.contains(u"charset=utf-8"));
        EXPECT_TRUE(indexText.contains(u"href=\"http://Example.COM/X.htm\""));
        EXPECT_TRUE(indexText.contains(u"href=\"Missing.htm\""));
        EXPECT_TRUE(indexText.contains(rewrite ? u"href=\"sub/page.htm#Part\"" : u"href=\"Sub/Page.HTM#Part\""));
        if (!rewrite) {
            // Without rewriting the references are the only change.
            const QchFile::File* sub = file.findFile(QStringLiteral("Sub/Page.HTM"));
            ASSERT_NE(sub, nullptr);
            EXPECT_EQ(sub->data, kSubPageKeptCase);
        }
    }
}
