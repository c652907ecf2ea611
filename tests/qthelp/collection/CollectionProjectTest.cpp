// The collection project (.qhcp) byte for byte: the elements present exactly when
// their fields are filled, in their order, in the layout of the help project, and
// read back into the same settings.

#include "qthelp/collection/CollectionProject.h"
#include "qthelp/collection/CollectionProjectReader.h"

#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// The document with the lines between "<assistant>" and the four flags, the
// flags all "true", and the register lines.
QByteArray expected(const QByteArray& assistantLines, const QByteArray& registerLines)
{
    // The document opens with the UTF-8 byte-order mark. Every line ends with CR LF, and each
    // level of nesting indents two spaces.
    QByteArray out = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                     "<QHelpCollectionProject version=\"1.0\">\r\n"
                     "  <assistant>\r\n";
    out += assistantLines;
    out += "    <enableDocumentationManager>true</enableDocumentationManager>\r\n"
           "    <enableAddressBar>true</enableAddressBar>\r\n"
           "    <enableFilterFunctionality>true</enableFilterFunctionality>\r\n"
           "    <enableFullTextSearchFallback>true</enableFullTextSearchFallback>\r\n"
           "  </assistant>\r\n"
           "  <docFiles>\r\n";
    // An empty file list is written as a self-closing register element, not as an empty pair.
    out += registerLines.isEmpty() ? QByteArray("    <register/>\r\n")
                                   : "    <register>\r\n" + registerLines + "    </register>\r\n";
    out += "  </docFiles>\r\n"
           "</QHelpCollectionProject>\r\n";
    return out;
}

} // namespace

TEST(CollectionProjectTest, WritesExactlyTheFilledElementsInTheirLayout)
{
    struct Case {
        const char* name;
        CollectionSettings settings;
        QStringList files;
        QByteArray assistantLines;
        QByteArray registerLines;
    };
    // All four XML specials in a text are escaped: & < " >.
    CollectionSettings ampersand;
    ampersand.edTitle = QStringLiteral("Tom & Jerry <\"docs\">");
    // An about text alone writes aboutDialog with just its file. An icon alone writes only
    // applicationIcon. The icon also goes into aboutDialog only when both are set.
    CollectionSettings aboutWithoutIcon;
    aboutWithoutIcon.edAboutDialogText = QStringLiteral("about.txt");
    CollectionSettings iconWithoutAbout;
    iconWithoutAbout.edIcon = QStringLiteral("icons/app.png");
    CollectionSettings everything;
    everything.edTitle = QStringLiteral("T");
    everything.edIcon = QStringLiteral("i.png");
    everything.edAboutMenuText = QStringLiteral("About T");
    everything.edAboutDialogText = QStringLiteral("../about.txt");
    everything.edStartPageUrl = QStringLiteral("qthelp://org.t/doc/index.htm");
    everything.edHomePageUrl = QStringLiteral("qthelp://org.t/doc/home.htm");
    // Surrounding spaces are written as typed, not trimmed.
    everything.edCacheDirectory = QStringLiteral(" cache ");

    // Empty list lines are dropped, as the "an empty list line" case shows. Elements follow a
    // fixed order: title, applicationIcon, cacheDirectory, startPage, homePage, aboutMenuText,
    // aboutDialog.
    const Case cases[] = {
        {"defaults with one entry", {}, {"a.qch"}, "", "      <file>a.qch</file>\r\n"},
        {"an ampersand in the title",
         ampersand,
         {"a.qch"},
         "    <title>Tom &amp; Jerry &lt;&quot;docs&quot;&gt;</title>\r\n",
         "      <file>a.qch</file>\r\n"},
        {"about text without icon",
         aboutWithoutIcon,
         {"a.qch"},
         "    <aboutDialog>\r\n      <file>about.txt</file>\r\n    </aboutDialog>\r\n",
         "      <file>a.qch</file>\r\n"},
        {"icon without about text",
         iconWithoutAbout,
         {"a.qch"},
         "    <applicationIcon>icons/app.png</applicationIcon>\r\n",
         "      <file>a.qch</file>\r\n"},
        {"an empty list line",
         {},
         {"a.qch", "", "sub/b.qch"},
         "",
         "      <file>a.qch</file>\r\n      <file>sub/b.qch</file>\r\n"},
        {"no entries", {}, {}, "", ""},
        {"every field, in document order, texts as typed",
         everything,
         {"/abs/x.qch", "./rel/y.qch"},
         "    <title>T</title>\r\n"
         "    <applicationIcon>i.png</applicationIcon>\r\n"
         "    <cacheDirectory> cache </cacheDirectory>\r\n"
         "    <startPage>qthelp://org.t/doc/index.htm</startPage>\r\n"
         "    <homePage>qthelp://org.t/doc/home.htm</homePage>\r\n"
         "    <aboutMenuText>\r\n      <text>About T</text>\r\n    </aboutMenuText>\r\n"
         "    <aboutDialog>\r\n      <file>../about.txt</file>\r\n      <icon>i.png</icon>\r\n    </aboutDialog>\r\n",
         "      <file>/abs/x.qch</file>\r\n      <file>./rel/y.qch</file>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bytes are compared as std::string so that a failure prints both documents.
        EXPECT_EQ(CollectionProject(c.settings, c.files).toBytes().toStdString(),
                  expected(c.assistantLines, c.registerLines).toStdString());
    }
}

// The flags default to true. Only the two set false here change in the output, and all four are
// still written in their order.
TEST(CollectionProjectTest, FlagsAreWrittenAsTheyAreSet)
{
    CollectionSettings s;
    s.cbEnableDocumentationManager = false;
    s.cbEnableFullTextSearchFallback = false;
    const QByteArray bytes = CollectionProject(s, {}).toBytes();
    EXPECT_TRUE(bytes.contains("    <enableDocumentationManager>false</enableDocumentationManager>\r\n"
                               "    <enableAddressBar>true</enableAddressBar>\r\n"
                               "    <enableFilterFunctionality>true</enableFilterFunctionality>\r\n"
                               "    <enableFullTextSearchFallback>false</enableFullTextSearchFallback>\r\n"));
}

// CR LF, CR and LF each end a line. A final line end adds no empty entry, but an empty line
// between two entries stays, as "". Empty text gives no entries.
TEST(CollectionProjectTest, FileListLinesEndAtCrLfCrOrLf)
{
    EXPECT_EQ(SplitFileList(QStringLiteral("a.qch\r\nb.qch\r\n")), QStringList({"a.qch", "b.qch"}));
    EXPECT_EQ(SplitFileList(QStringLiteral("a\rb\nc")), QStringList({"a", "b", "c"}));
    EXPECT_EQ(SplitFileList(QStringLiteral("a\r\n\r\nb")), QStringList({"a", "", "b"}));
    EXPECT_EQ(SplitFileList(QString()), QStringList());
}

// A trailing .qhc becomes .qhcp; otherwise .qhcp is appended. The dot in the directory name
// "out.d" is not taken for a suffix.
TEST(CollectionProjectTest, TheProjectLiesBesideTheCollectionUnderItsName)
{
    EXPECT_EQ(CollectionProjectPath(QStringLiteral("/out/help.qhc")), QStringLiteral("/out/help.qhcp"));
    EXPECT_EQ(CollectionProjectPath(QStringLiteral("/out.d/help")), QStringLiteral("/out.d/help.qhcp"));
}

// Escaped characters including the apostrophe, non-ASCII text, padding spaces and two false flags
// must all survive a save and a load.
TEST(CollectionProjectTest, WhatIsWrittenReadsBackUnchanged)
{
    QTemporaryDir dir;
    CollectionSettings written;
    written.edTitle = QStringLiteral("Tom & Jerry's <help> \"1\"");
    written.edIcon = QStringLiteral("i.png");
    written.edAboutMenuText = QStringLiteral("Über");
    written.edAboutDialogText = QStringLiteral("about.txt");
    written.edStartPageUrl = QStringLiteral("qthelp://a/b/c.htm");
    written.edHomePageUrl = QStringLiteral("qthelp://a/b/d.htm");
    written.edCacheDirectory = QStringLiteral("  spaced  ");
    written.cbEnableAddressBar = false;
    written.cbEnableFilterFunctionality = false;
    const QString qhc = dir.filePath(QStringLiteral("c.qhc"));
    // The project is saved at CollectionProjectPath(qhc), so the load through the .qhc path finds
    // it.
    ASSERT_TRUE(CollectionProject(written, {"a.qch"}).save(CollectionProjectPath(qhc)));

    CollectionSettings read;
    QString error;
    ASSERT_TRUE(LoadCollectionProject(qhc, read, &error)) << error.toStdString();
    EXPECT_EQ(read.edTitle, written.edTitle);
    EXPECT_EQ(read.edIcon, written.edIcon);
    EXPECT_EQ(read.edAboutMenuText, written.edAboutMenuText);
    EXPECT_EQ(read.edAboutDialogText, written.edAboutDialogText);
    EXPECT_EQ(read.edStartPageUrl, written.edStartPageUrl);
    EXPECT_EQ(read.edHomePageUrl, written.edHomePageUrl);
    EXPECT_EQ(read.edCacheDirectory, written.edCacheDirectory);
    EXPECT_TRUE(read.cbEnableDocumentationManager);
    EXPECT_FALSE(read.cbEnableAddressBar);
    EXPECT_FALSE(read.cbEnableFilterFunctionality);
    EXPECT_TRUE(read.cbEnableFullTextSearchFallback);
}
