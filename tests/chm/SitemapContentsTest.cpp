// Contents sitemaps (.hhc) read into entry lines: levels, target kinds, decoding,
// merge references and hostile nesting.

#include "chm/SitemapParser.h"
#include "util/CodePages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarvel;

namespace {

// Folder against which merge references are resolved. "sub.chm" becomes "/help/dir/sub.chm" and
// "..\other\sub.chm" becomes "/help/other/sub.chm".
const QString kChmFile = QStringLiteral("/help/dir/main.chm");

QByteArray param(const QByteArray& name, const QByteArray& value)
{
    // The value goes in unescaped, so entities, percent escapes and raw line breaks reach the
    // parser exactly as written.
    return "<param name=\"" + name + "\" value=\"" + value + "\">";
}

// One contents entry as HTML Help Workshop writes it.
QByteArray entry(const QByteArray& name, const QByteArray& local = QByteArray(), const QByteArray& more = QByteArray())
{
    // A null name or local leaves its PARAM out altogether, unlike an empty value. The extra
    // markup in "more" comes after Local, so a later Name in it replaces the first one.
    QByteArray out = "<LI> <OBJECT type=\"text/sitemap\">\n";
    if (!name.isNull())
        out += "\t" + param("Name", name) + "\n";
    if (!local.isNull())
        out += "\t" + param("Local", local) + "\n";
    return out + more + "\t</OBJECT>\n";
}

QByteArray mergeEntry(const QByteArray& merge, const QByteArray& name = QByteArray())
{
    // A merge entry has no Local. Its optional Name comes before the Merge parameter.
    return entry(name, QByteArray(), param("Merge", merge));
}

QByteArray document(const QByteArray& body)
{
    // Wraps the body in a full HTML page, as a sitemap file would be. Tests that pass a bare body
    // show the parser needs none of this.
    return "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n<HTML><HEAD></HEAD><BODY>\n" + body + "</BODY></HTML>\n";
}

// The entries as contents lines in the context's code page.
std::vector<std::string> lines(const ContentsEntries& list, const HelpCodec& codec)
{
    // Each line is one TAB per level beyond the first, then name, target, image number and a final
    // kind field, all separated by TABs.
    std::vector<std::string> out;
    for (const ContentsEntry& entry : list)
        out.push_back(FormatContentsLine(entry, codec).toStdString());
    return out;
}

std::vector<std::string> parse(const QByteArray& body, const ContentsContext& context = {})
{
    // A fresh list per call, so cases never see each other's entries.
    ContentsEntries list;
    ParseContents(document(body), list, context);
    return lines(list, context.codec);
}

ContentsContext context(bool includeMerged = false)
{
    // Merged files are off by default, so a merge reference comes out as a line of its own unless
    // a test turns them on.
    ContentsContext c;
    c.chmFile = kChmFile;
    c.includeMerged = includeMerged;
    return c;
}

struct ContentsCase {
    const char* what;
    QByteArray body;
    std::vector<std::string> expected;
};

// Lets gtest print the case's description instead of its raw bytes when a case fails.
void PrintTo(const ContentsCase& c, std::ostream* os)
{
    *os << c.what;
}

class ContentsLines : public ::testing::TestWithParam<ContentsCase> {};

TEST_P(ContentsLines, Parse)
{
    const ContentsCase& c = GetParam();
    // Every table case runs with the default context: the default codec, kChmFile, and merged
    // files off.
    EXPECT_EQ(parse(c.body, context()), c.expected) << c.what;
}

// Levels are traced from nesting. In the first case A is inside one UL and gets no TAB, B inside
// two gets one, and C inside three gets two. Entries outside any UL get no TAB either.
const ContentsCase kContentsCases[] = {
    {"levels follow the nesting of UL",
     "<UL>" + entry("A", "a.htm") + "<UL>" + entry("B", "b.htm") + "<UL>" + entry("C", "c.htm") + "</UL></UL>"
         + entry("D", "d.htm") + "</UL>",
     {"A\ta.htm\t\t1", "\tB\tb.htm\t\t1", "\t\tC\tc.htm\t\t1", "D\td.htm\t\t1"}},
    {"entries outside any list get no indentation", entry("A", "a.htm"), {"A\ta.htm\t\t1"}},
    {"heading without target", "<UL>" + entry("Heading") + "</UL>", {"Heading\t\t\t0"}},
    {"entry without Name gives nothing", "<UL>" + entry(QByteArray(), "a.htm") + "</UL>", {}},
    {"folders with \\ and %20 decoded", "<UL>" + entry("A", "html/a%20b.htm") + "</UL>", {"A\thtml\\a b.htm\t\t1"}},
    {"local targets are percent-decoded twice", "<UL>" + entry("A", "a%2520b.htm") + "</UL>", {"A\ta b.htm\t\t1"}},
    {"topic of another help file",
     "<UL>" + entry("A", "other.chm::/topic.htm") + "</UL>",
     {"A\tother.chm::\\topic.htm\t\t2"}},
    {"http: keeps its / and is decoded once",
     "<UL>" + entry("W", "HTTP://example.org/a%2520b") + "</UL>",
     {"W\tHTTP://example.org/a%20b\t\t4"}},
    {"https: gets \\ and stays a web address",
     "<UL>" + entry("W", "https://example.org/a") + "</UL>",
     {"W\thttps:\\\\example.org\\a\t\t4"}},
    {"image number and window name",
     "<UL>" + entry("A", "a.htm", param("ImageNumber", "11") + param("WindowName", "main")) + "</UL>",
     {"A\ta.htm>main\t11\t1"}},
    {"entities in names",
     "<UL>" + entry("Fish &amp; Chips", "a.htm") + entry("x &notanentity; y") + entry("a&nbsp;b") + entry("&#65;&#x42;")
         + "</UL>",
     {"Fish & Chips\ta.htm\t\t1", "x &notanentity; y\t\t\t0", "a b\t\t\t0", "AB\t\t\t0"}},
    {"names are not percent-decoded", "<UL>" + entry("100%25", "a.htm") + "</UL>", {"100%25\ta.htm\t\t1"}},
    {"entities in targets", "<UL>" + entry("A", "a&amp;b.htm") + "</UL>", {"A\ta&b.htm\t\t1"}},
    {"line breaks and TABs in a name become blanks",
     "<UL>" + entry("a\r\nb&#9;c\td", "a.htm") + "</UL>",
     {"a b c d\ta.htm\t\t1"}},
    {"a stray /UL lowers the depth below zero",
     "</UL></UL><UL>" + entry("A", "a.htm") + "<UL>" + entry("B", "b.htm") + "<UL>" + entry("C", "c.htm") + "<UL>"
         + entry("D", "d.htm"),
     {"A\ta.htm\t\t1", "B\tb.htm\t\t1", "C\tc.htm\t\t1", "\tD\td.htm\t\t1"}},
    {"tag and parameter names ignore case",
     "<ul><object type=\"text/sitemap\"><PARAM NAME=\"name\" VALUE=\"A\"><param name=\"LOCAL\" value=\"a.htm\"></object></ul>",
     {"A\ta.htm\t\t1"}},
    {"a later parameter replaces an earlier one",
     "<UL>" + entry("A", "a.htm", param("Name", "B")) + "</UL>",
     {"B\ta.htm\t\t1"}},
    {"parameters need two attributes, the first keyed name",
     "<UL><LI><OBJECT><param name=\"Name\"><param value=\"Name\" name=\"X\"><param name=\"Name\" value=\"A\"></OBJECT></UL>",
     {"A\t\t\t0"}},
    {"OBJECT empties every field",
     "<UL><OBJECT>" + param("Name", "A") + param("Local", "a.htm") + "<OBJECT>" + param("Name", "B") + "</OBJECT></UL>",
     {"B\t\t\t0"}},
    {"an unquoted value ends before /",
     "<UL><OBJECT><param name=Name value=A><param name=Local value=html/a.htm></OBJECT></UL>",
     {"A\thtml\t\t1"}},
    {"one entry per OBJECT, whatever the end tags",
     "<UL>" + entry("A", "a.htm") + "</OBJECT></OBJECT>" + entry("B") + "</UL>",
     {"A\ta.htm\t\t1", "B\t\t\t0"}},
    {"markup that breaks off ends the list",
     "<UL>" + entry("A", "a.htm") + "<LI><OBJECT><param name=\"Name\" value=\"B",
     {"A\ta.htm\t\t1"}},
    {"merge reference with its file's full path",
     "<UL>" + mergeEntry("sub.chm::/sub.hhc") + "</UL>",
     {"/help/dir/sub.chm\t/help/dir/sub.chm\t0\t9"}},
    {"merge reference with a Name",
     "<UL><UL>" + mergeEntry("..\\other\\sub.chm::/sub.hhc", "Sub &amp; more") + "</UL></UL>",
     {"\tSub & more\t/help/other/sub.chm\t0\t9"}},
    {"merge reference without a file", "<UL>" + mergeEntry("::/sub.hhc") + "</UL>", {"unknown\t\t0\t9"}},
    {"merge reference without ::", "<UL>" + mergeEntry("sub.chm") + entry("A") + "</UL>", {"A\t\t\t0"}},
};

// One test per row of kContentsCases, named after its index in the table.
INSTANTIATE_TEST_SUITE_P(Table, ContentsLines, ::testing::ValuesIn(kContentsCases));

struct MergeCall {
    QString chm;
    QByteArray inner;
    int level;
};

TEST(SitemapContents, MergeReferencesAskTheLoader)
{
    std::vector<MergeCall> calls;
    ContentsContext c = context(true);
    bool available = true;
    // Captures "available" by reference, so changing it later changes what the same loader
    // answers. A true answer means the loader took over the reference and no line is made for it.
    c.loadMerged = [&](const QString& chm, const QByteArray& inner, int level, ContentsEntries&) {
        calls.push_back({chm, inner, level});
        return available;
    };
    // sub.chm sits inside one UL (level 1) and x.chm inside two (level 2). The orphan reference
    // has no file before "::".
    const QByteArray body = "<UL>" + mergeEntry("sub.chm::/help/sub.hhc") + "<UL>" + mergeEntry("x.chm::toc.hhc", "X")
                            + "</UL>" + mergeEntry("::/orphan.hhc") + "</UL>";

    // Handled by the loader: no line of their own. A reference without a file is never asked for.
    EXPECT_EQ(parse(body, c), std::vector<std::string>{"unknown\t\t0\t9"});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].chm, "/help/dir/sub.chm");
    // "/help/sub.hhc" loses its first character after "::" and its "/" becomes "\".
    EXPECT_EQ(calls[0].inner, "help\\sub.hhc");
    EXPECT_EQ(calls[0].level, 1);
    // The character after "::" is dropped whatever it is.
    EXPECT_EQ(calls[1].chm, "/help/dir/x.chm");
    // "toc.hhc" loses its "t" the same way.
    EXPECT_EQ(calls[1].inner, "oc.hhc");
    EXPECT_EQ(calls[1].level, 2);

    // Not available (missing, or too deep): the reference stays a type 9 line.
    available = false;
    // Each refused reference falls back to the line it gives when merged files are off. x.chm, one
    // level deeper, gets one TAB.
    EXPECT_EQ(parse(body, c), (std::vector<std::string>{"/help/dir/sub.chm\t/help/dir/sub.chm\t0\t9",
                                                        "\tX\t/help/dir/x.chm\t0\t9", "unknown\t\t0\t9"}));

    // Without merged files, or without a loader, every reference is a line.
    calls.clear();
    c.includeMerged = false;
    EXPECT_EQ(parse(body, c).size(), 3u);
    c.includeMerged = true;
    c.loadMerged = nullptr;
    EXPECT_EQ(parse(body, c).size(), 3u);
    // Neither setting calls the loader at all.
    EXPECT_TRUE(calls.empty());
}

// Merged files read in place by the same parser, as the container reader does it:
// their lines come at the place of the merge entry, below its level, with their
// path before their own topics.
TEST(SitemapContents, MergedContentsAreReadInPlace)
{
    // The merge entry sits inside two ULs, so the loader is asked with level 2.
    const QByteArray mainBody = "<UL>" + entry("A", "a.htm") + "<UL>" + mergeEntry("sub.chm::/sub.hhc") + "</UL>"
                                + entry("B", "b.htm") + "</UL>";
    const QByteArray subBody = "<UL>" + entry("S", "html/s.htm") + "<UL>" + entry("W", "http://example.org/")
                               + entry("O", "other.chm::/o.htm") + entry("H") + mergeEntry("deep.chm::/deep.hhc")
                               + "</UL></UL>";
    const QByteArray deepBody = "<UL>" + entry("D", "d.htm") + "</UL>";

    // Declared before it is assigned, so the lambda can capture itself by reference and hand
    // itself to the files it loads.
    MergedContentsLoader loader;
    loader = [&](const QString& chm, const QByteArray& inner, int level, ContentsEntries& list) {
        // Each merged file gets its own chmFile, so its merge references resolve against its own
        // folder. The passed level is the one its lines start below. The chm path as prefix turns
        // a local target into "path::\target".
        ContentsContext sub = context(true);
        sub.chmFile = chm;
        sub.level = level;
        sub.prefix = chm;
        sub.loadMerged = loader;
        if (chm.endsWith(u"/sub.chm") && inner == "sub.hhc")
            ParseContents(document(subBody), list, sub);
        else if (chm.endsWith(u"/deep.chm") && inner == "deep.hhc")
            ParseContents(document(deepBody), list, sub);
        else
            return false;
        return true;
    };
    ContentsContext c = context(true);
    c.loadMerged = loader;

    // Levels add up. The merge at level 2 plus S's own depth 1 gives level 3, two TABs, and W is
    // at 4, three TABs. deep.chm is asked with 2 + 2 = 4, so D is at 5, four TABs. Web and
    // other-help targets get no prefix.
    EXPECT_EQ(parse(mainBody, c), (std::vector<std::string>{
                                      "A\ta.htm\t\t1",
                                      "\t\tS\t/help/dir/sub.chm::\\html\\s.htm\t\t1",
                                      "\t\t\tW\thttp://example.org/\t\t4",
                                      "\t\t\tO\tother.chm::\\o.htm\t\t2",
                                      "\t\t\tH\t\t\t0",
                                      // A file merged from a merged file sits below that file's levels.
                                      "\t\t\t\tD\t/help/dir/deep.chm::\\d.htm\t\t1",
                                      "B\tb.htm\t\t1",
                                  }));
}

TEST(SitemapContents, TheHelpFilesCodePageCarriesNamesAndTargets)
{
    ContentsContext c = context();
    // UTF-8 codec: "&eacute;" comes out as the two UTF-8 bytes of that letter, raw multi-byte
    // names pass through unchanged, and each %XX escape gives one byte.
    c.codec = HelpCodec(kCodePageUtf8);
    // Escapes name bytes; a multi-byte character written as escapes comes out whole.
    const QByteArray body = "<UL>" + entry("Caf&eacute; \xE6\x97\xA5", "caf%C3%A9/%E6%97%A5.htm") + "</UL>";
    EXPECT_EQ(parse(body, c), std::vector<std::string>{"Caf\xC3\xA9 \xE6\x97\xA5\tcaf\xC3\xA9\\\xE6\x97\xA5.htm\t\t1"});

    // Without a codec Latin-1 is assumed.
    EXPECT_EQ(parse("<UL>" + entry("&eacute;", "%E9.htm") + "</UL>"), std::vector<std::string>{"\xE9\t\xE9.htm\t\t1"});
}

TEST(SitemapContents, DeepNestingIsBounded)
{
    // 100000 opening tags, followed by 1000 entries at that depth.
    const int depth = 100000;
    QByteArray body;
    for (int i = 0; i < depth; ++i)
        body += "<UL>";
    for (int i = 0; i < 1000; ++i)
        body += entry("A", "a.htm");
    for (int i = 0; i < depth; ++i)
        body += "</UL>";
    body += "<UL>" + entry("B", "b.htm") + "</UL>";

    ContentsEntries list;
    ParseContents(body, list, context());
    ASSERT_EQ(list.size(), 1001u);
    // Indentation stops at kMaxContentsIndent TABs, however deep the nesting.
    EXPECT_EQ(FormatContentsLine(list[0], HelpCodec()), QByteArray(kMaxContentsIndent, '\t') + "A\ta.htm\t\t1");
    // After all 100000 closing tags, B is back at level 1. The depth is still counted exactly even
    // though its indentation is capped.
    EXPECT_EQ(FormatContentsLine(list[1000], HelpCodec()), "B\tb.htm\t\t1");

    // The level handed to a merged file is bounded as well.
    int level = 0;
    ContentsContext c = context(true);
    // Adding the merge entry's depth to this level would overflow int without the cap.
    c.level = 1 << 30;
    c.loadMerged = [&level](const QString&, const QByteArray&, int l, ContentsEntries&) {
        level = l;
        return true;
    };
    ContentsEntries merged;
    ParseContents("<UL>" + mergeEntry("s.chm::/s.hhc") + "</UL>", merged, c);
    EXPECT_EQ(level, kMaxContentsIndent);
}

// Fields are not emptied at /OBJECT; repeated end tags after a huge name must not
// repeat it once per end tag.
TEST(SitemapContents, AnEscapedLineBreakInATargetNamesAStoredCharacter)
{
    // "%0D" names a CR of a stored file name; a line break written in the
    // sitemap is a blank, and the line format takes none.
    ContentsEntries list;
    // %0D and %0a are decoded into the stored target as CR and LF. A raw CR LF written in the
    // sitemap becomes one blank instead.
    ParseContents(
        document(entry("A", "Line%0DBreak.htm") + entry("B", "Line%0aFeed.htm") + entry("C", "Wrapped\r\nName.htm")),
        list, context());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].local, QStringLiteral("Line\rBreak.htm"));
    EXPECT_EQ(list[1].local, QStringLiteral("Line\nFeed.htm"));
    EXPECT_EQ(list[2].local, QStringLiteral("Wrapped Name.htm"));
    // The line format cannot hold a line break, so the CR is printed as a blank.
    EXPECT_EQ(FormatContentsLine(list[0], HelpCodec()), "A\tLine Break.htm\t\t1");
}

TEST(SitemapContents, RepeatedEndTagsDoNotRepeatHugeEntries)
{
    // One OBJECT with a 512 KiB name, followed by 100000 end tags.
    QByteArray body = "<OBJECT>" + param("Name", QByteArray(512 * 1024, 'n'));
    for (int i = 0; i < 100000; ++i)
        body += "</OBJECT>";
    ContentsEntries list;
    ParseContents(body, list, context());
    // A single entry with its full name: the end tags do not add it again.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name.size(), 512 * 1024);
}

} // namespace
