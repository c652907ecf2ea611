// The pieces of a Zeal docset: its names, the paths and rows of its search
// index, its contents page, Info.plist and meta.json.

#include "qthelp/output/DocsetTarget.h"
#include "support/DocsetFiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace tarvel;
using tarvel::test::ReadInfoPlist;

namespace {

// The project has a fixed namespace and folder and lowercases names. Contents, keywords and files
// are added in the order given, and the docset rows follow that order.
HelpProject ProjectOf(const std::vector<ProjectContentsEntry>& contents, const std::vector<ProjectKeyword>& keywords,
                      const QStringList& files)
{
    HelpProject project({QStringLiteral("org.example.help"), QStringLiteral("doc"), {}, {}}, HelpNames(true));
    for (const ProjectContentsEntry& entry : contents)
        project.addContentsEntry(entry);
    for (const ProjectKeyword& keyword : keywords)
        project.addKeyword(keyword);
    for (const QString& file : files)
        project.addFile(file);
    return project;
}

// Joins type, name and path with "|" so whole rows can be compared as strings.
QString Row(const DocsetEntry& e)
{
    return e.type + u'|' + e.name + u'|' + e.path;
}

} // namespace

// The name is the lowercased namespace, then "_", then the title with runs of other characters
// turned into "-". A hash is appended when the title lost non-ASCII letters or gave nothing. The
// family keeps only letters and digits, at most 16 ("averylongtitleof"). Without ASCII title
// letters, the family is the namespace's last part, lowercased.
TEST(Docset, NamesAreAsciiShortAndTellHelpsApart)
{
    struct Case {
        const char* nameSpace;
        const char* title;
        const char* name; // a "*" stands for the eight hex digits of the hash
        const char* family;
    } cases[] = {
        {"org.example.help", "Example Help 2.0", "org.example.help_example-help-2-0", "examplehelp20"},
        {"org.example.help", "A very long title of many words", "org.example.help_a-very-long-title-of-many-words",
         "averylongtitleof"},
        {"org.example.help", "Supercalifragilisticexpialidocious",
         "org.example.help_supercalifragilisticexpialidocious", "supercalifragili"},
        {"org.example.help", "\u65E5\u672C\u8A9E\u30D8\u30EB\u30D7", "org.example.help_*", "help"},
        {"org.example.help", "R\u00E9sum\u00E9 guide", "org.example.help_r-sum-guide_*", "rsumguide"},
        {"org.example.MyTool", "", "org.example.mytool_*", "mytool"},
    };
    for (const Case& c : cases) {
        const DocsetNames names = MakeDocsetNames(QString::fromUtf8(c.nameSpace), QString::fromUtf8(c.title));
        QString expected = QString::fromUtf8(c.name);
        if (expected.endsWith(u'*')) {
            // Stops here, since splicing the hash into a name of the wrong length would hide the
            // real difference.
            ASSERT_EQ(names.name.size(), expected.size() - 1 + 8) << names.name.toStdString();
            expected = expected.chopped(1) + names.name.right(8);
        }
        EXPECT_EQ(names.name, expected) << c.title;
        EXPECT_EQ(names.family, QString::fromUtf8(c.family)) << c.title;
        for (const QChar ch : names.name + names.family)
            EXPECT_TRUE(ch.unicode() < 0x80 && !ch.isUpper() && !ch.isSpace()) << names.name.toStdString();
    }
    // Two titles in another script under one namespace are two docsets.
    EXPECT_NE(MakeDocsetNames(QStringLiteral("org.x"), QStringLiteral("\u4E2D\u6587")).name,
              MakeDocsetNames(QStringLiteral("org.x"), QStringLiteral("\u65E5\u672C")).name);
}

TEST(Docset, PathsEncodeWhatWouldEndAFileNameAndKeepTheAnchor)
{
    struct Case {
        const char* ref;
        const char* path;
    } cases[] = {
        {"html/a.htm", "html/a.htm"},
        {"html/a.htm#Section 2", "html/a.htm#Section 2"},
        {"100%.htm#x", "100%25.htm#x"},
        {"what?.htm", "what%3F.htm"},
        {"r\u00E9sum\u00E9 1.htm", "r\u00E9sum\u00E9 1.htm"},
    };
    // Only "%" and "?" are escaped; blanks, non-ASCII letters and the "#" anchor stay.
    for (const Case& c : cases)
        EXPECT_EQ(DocsetPath(QString::fromUtf8(c.ref)), QString::fromUtf8(c.path)) << c.ref;
    EXPECT_EQ(DocsetContentsPageName({QStringLiteral("a.htm")}), QStringLiteral("tarvel-contents.html"));
    // A name already used by a file, in any case, is skipped: "tarvel-contents" and "-2" are
    // taken, so "-3" is chosen.
    EXPECT_EQ(
        DocsetContentsPageName({QStringLiteral("Tarvel-Contents.HTML"), QStringLiteral("tarvel-contents-2.html")}),
        QStringLiteral("tarvel-contents-3.html"));
}

// Contents entries and keywords that lead to a file become rows; a title that
// repeats is named with its parent's; identifiers and missing pages stay out.
TEST(Docset, TheIndexHoldsGuidesAndKeywordsThatLeadToPages)
{
    // Dropped from the index are "gone.htm" (not a project file), the entry with no page and the
    // identifier keyword (first field true). "b1.htm#top" stays because its file b1.htm is listed.
    // The nested "Overview"s are named after their parents, while the top-level one has no parent
    // and stays bare.
    const HelpProject project = ProjectOf(
        {
            {0, "a.htm", "Chapter A"},
            {1, "a1.htm", "Overview"},
            {0, "b.htm", "Chapter B"},
            {1, "b1.htm#top", "Overview"},
            {1, "gone.htm", "Missing page"},
            {1, "", "Heading without a page"},
            {0, "c.htm", "Overview"},
            {0, "a.htm", "Pages & links"},
        },
        {
            {false, "options", "a.htm"},
            {false, "options; log file", "b.htm#log"},
            {true, "IDH_OPTIONS", "a.htm"},
            {false, "gone", "gone.htm"},
            {false, "named with id", "c.htm", "IDH_C"},
        },
        {"a.htm", "a1.htm", "b.htm", "b1.htm", "c.htm"});
    QStringList rows;
    for (const DocsetEntry& e : DocsetEntries(project))
        rows << Row(e);
    EXPECT_EQ(rows, QStringList({
                        "Guide|Chapter A|a.htm",
                        "Guide|Chapter A \u203A Overview|a1.htm",
                        "Guide|Chapter B|b.htm",
                        "Guide|Chapter B \u203A Overview|b1.htm#top",
                        "Guide|Overview|c.htm",
                        "Guide|Pages & links|a.htm",
                        "Keyword|options|a.htm",
                        "Keyword|options; log file|b.htm#log",
                        "Keyword|named with id|c.htm",
                    }));

    QTemporaryDir dir;
    const QString index = dir.filePath(QStringLiteral("docSet.dsidx"));
    std::vector<DocsetEntry> entries = DocsetEntries(project);
    // The first row is repeated to check that the index stores it only once.
    entries.push_back(entries.front()); // a row given twice is stored once
    OutputCounts counts;
    QString why;
    ASSERT_TRUE(WriteDocsetIndex(index, entries, &counts, &why)) << why.toStdString();
    // The counts are 6 guides and 3 keywords, so the repeated row is not counted.
    EXPECT_EQ(counts.contents, 6);
    EXPECT_EQ(counts.keywords, 3);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(index.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // Reading back by id checks that rows keep the order they were given in.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT type, name, path FROM searchIndex ORDER BY id", -1, &st, nullptr),
              SQLITE_OK);
    QStringList stored;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList columns;
        for (int c = 0; c < 3; ++c)
            columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        stored << columns.join(u'|');
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(stored, rows);
    // An index that cannot be written says why.
    EXPECT_FALSE(WriteDocsetIndex(dir.filePath(QStringLiteral("no/such/folder/x.dsidx")), entries, &counts, &why));
    EXPECT_FALSE(why.isEmpty());
}

// The contents page is well-formed, its lists nest as the tree does (also
// where the tree skips a level), and the default topic is its first link.
TEST(Docset, TheContentsPageNestsTheTree)
{
    // "B heading" has no page, and its child jumps from level 0 to 2. The anchor holds a blank, a
    // title holds "<b>", and "c%.htm" is no project file.
    const std::vector<ProjectContentsEntry> contents = {
        {0, "a.htm", "A"},   {1, "a1.htm", "A1"},  {2, "a11.htm#x y", "A11 <b>"},
        {1, "a2.htm", "A2"}, {0, "", "B heading"}, {2, "b11.htm", "B11"},
        {0, "c%.htm", "C"},
    };
    const HelpProject project = ProjectOf(contents, {}, {"a.htm", "a1.htm", "a11.htm", "a2.htm", "b11.htm"});
    const QByteArray page = DocsetContentsPage(project);
    QXmlStreamReader xml(page);
    int lists = 0;
    QStringList seen; // depth, text, href
    QString href;
    bool inItem = false;
    // Depth is the number of open lists minus one. An item's text is recorded with the last href
    // seen, which is then cleared, so an item without a link shows an empty href.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"ul")
            ++lists;
        else if (xml.isEndElement() && xml.name() == u"ul")
            --lists;
        else if (xml.isStartElement() && xml.name() == u"li")
            inItem = true;
        else if (xml.isStartElement() && xml.name() == u"a")
            href = xml.attributes().value(QStringLiteral("href")).toString();
        else if (xml.isCharacters() && inItem && !xml.isWhitespace()) {
            seen << QStringLiteral("%1 %2 %3").arg(lists - 1).arg(xml.text().trimmed().toString(), href);
            href.clear();
            inItem = false;
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString() << "\n" << page.toStdString();
    // In hrefs, the blank becomes %20 and "%" becomes %25. "<b>" comes back as text, and "c%.htm"
    // is kept here although the index leaves it out.
    EXPECT_EQ(seen, QStringList({"0 A a.htm", "1 A1 a1.htm", "2 A11 <b> a11.htm#x%20y", "1 A2 a2.htm", "0 B heading ",
                                 "2 B11 b11.htm", "0 C c%25.htm"}));
    // The first link, before the lists, opens the first page (no default topic here).
    EXPECT_LT(page.indexOf("<a href=\"a.htm\""), page.indexOf("<ul>"));
}

TEST(Docset, InfoPlistAndMetaJsonNameTheDocset)
{
    const DocsetNames names{QStringLiteral("org.example_help"), QStringLiteral("help")};
    // The title mixes markup characters, CJK letters and a control character.
    const QString title = QStringLiteral("Help <&> \u65E5\u672C\x01");
    QString error;
    const QMap<QString, QString> values =
        ReadInfoPlist(DocsetInfoPlist(names, title, QStringLiteral("tarvel-contents.html")), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // After parsing, CFBundleName keeps "<&>" and the CJK letters but has lost the \x01.
    EXPECT_EQ(values.value(QStringLiteral("CFBundleName")), QStringLiteral("Help <&> \u65E5\u672C"));
    EXPECT_EQ(values.value(QStringLiteral("DocSetPlatformFamily")), QStringLiteral("help"));
    EXPECT_EQ(values.value(QStringLiteral("dashIndexFilePath")), QStringLiteral("tarvel-contents.html"));
    EXPECT_EQ(values.value(QStringLiteral("isJavaScriptEnabled")), QStringLiteral("false"));
    EXPECT_NE(values.value(QStringLiteral("DashDocSetFamily")), QStringLiteral("cheatsheet"));

    const QJsonObject meta = QJsonDocument::fromJson(DocsetMetaJson(names, title)).object();
    EXPECT_EQ(meta.value(QStringLiteral("name")).toString(), names.name);
    // meta.json gives back the title whole, control character included.
    EXPECT_EQ(meta.value(QStringLiteral("title")).toString(), title);
}
