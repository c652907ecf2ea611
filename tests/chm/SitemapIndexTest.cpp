// Index sitemaps (.hhk) read into targets with their keywords.

#include "chm/SitemapParser.h"
#include "util/CodePages.h"
#include "support/CostGrowth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarvel;

namespace {

QByteArray param(const QByteArray& name, const QByteArray& value)
{
    return "<param name=\"" + name + "\" value=\"" + value + "\">";
}

// An index entry: a keyword and the targets it leads to; further Name parameters
// are the titles of those targets.
QByteArray entry(const QByteArray& keyword, const std::vector<QByteArray>& locals,
                 const QByteArray& title = QByteArray())
{
    // The first Name is the keyword. For each target, an optional title Name comes before its
    // Local.
    QByteArray out = "<LI> <OBJECT type=\"text/sitemap\">\n\t" + param("Name", keyword) + "\n";
    for (const QByteArray& local : locals) {
        if (!title.isNull())
            out += "\t" + param("Name", title) + "\n";
        out += "\t" + param("Local", local) + "\n";
    }
    return out + "\t</OBJECT>\n";
}

// "target: keyword | keyword", TABs shown as " > ".
std::vector<std::string> render(const TIndexList& list)
{
    // Renders each target followed by its keywords in order. A composed keyword keeps a TAB
    // between parent and child, shown here as " > ".
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) {
        std::string line = list[i].toStdString() + ":";
        const TAnsiStringList& keywords = list.Objects(i);
        for (int k = 0; k < keywords.Count(); ++k)
            line += (k ? " | " : " ") + QByteArray(keywords[k]).replace('\t', " > ").toStdString();
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> parse(const QByteArray& body)
{
    TIndexList list;
    // The default codec, so keywords and parents compare as Latin-1 text.
    ParseIndex("<HTML><BODY>" + body + "</BODY></HTML>", list, HelpCodec());
    return render(list);
}

struct IndexCase {
    const char* what;
    QByteArray body;
    std::vector<std::string> expected;
};

void PrintTo(const IndexCase& c, std::ostream* os)
{
    *os << c.what;
}

class IndexTargets : public ::testing::TestWithParam<IndexCase> {};

TEST_P(IndexTargets, Parse)
{
    const IndexCase& c = GetParam();
    // Each table row runs on its own fresh list.
    EXPECT_EQ(parse(c.body), c.expected) << c.what;
}

// Keywords inside a second UL are filed as "parent TAB child", unless the child equals the parent
// ignoring case. Targets merge ignoring case and keep their first spelling; keywords merge only
// when identical. In the first case, "Options" under "Print" gives "Print\tOptions", and the later
// top-level "Options" is added to the same target beside it.
const IndexCase kIndexCases[] = {
    {"second-level keywords are filed under their parent",
     "<UL>" + entry("Print", {"print.htm"}) + "<UL>" + entry("Options", {"opt.htm"}) + "</UL>"
         + entry("Options", {"opt.htm"}) + "</UL>",
     {"print.htm: Print", "opt.htm: Print > Options | Options"}},
    {"a child named like its parent stays alone",
     "<UL>" + entry("Print", {"print.htm"}) + "<UL>" + entry("PRINT", {"p2.htm"}) + "</UL></UL>",
     {"print.htm: Print", "p2.htm: PRINT"}},
    {"the parent lasts for all its children and ends with the next top-level entry",
     "<UL>" + entry("Print", {}) + "<UL>" + entry("A", {"a.htm"}) + entry("B", {"b.htm"}) + "</UL>" + entry("Save", {})
         + "<UL>" + entry("C", {"c.htm"}) + "</UL></UL>",
     {"a.htm: Print > A", "b.htm: Print > B", "c.htm: Save > C"}},
    {"a keyword with several targets, titles ignored",
     "<UL>" + entry("Kw", {"a.htm", "b.htm"}, "Topic title") + "</UL>",
     {"a.htm: Kw", "b.htm: Kw"}},
    {"a composed keyword keeps its parent for every target",
     "<UL>" + entry("P", {}) + "<UL>" + entry("K", {"a.htm", "b.htm"}) + "</UL></UL>",
     {"a.htm: P > K", "b.htm: P > K"}},
    {"target paths are one without regard to case, keywords only when exactly the same",
     "<UL>" + entry("Kw", {"A.htm"}) + entry("KW", {"a.htm"}) + entry("Other", {"a.HTM"}) + entry("Kw", {"a.htm"})
         + "</UL>",
     {"A.htm: Kw | KW | Other"}},
    {"anchors tell targets apart by their exact text",
     "<UL>" + entry("-a option", {"opt.htm#a"}) + entry("-A option", {"opt.htm#A"}) + entry("-a option", {"OPT.htm#a"})
         + entry("-A option", {"opt.htm#a"}) + "</UL>",
     {"opt.htm#a: -a option | -A option", "opt.htm#A: -A option"}},
    {"target paths are cleaned",
     "<UL>" + entry("K", {".\\html\\a.htm", "./html/b.htm", "/html/c.htm", "\\d.htm", "html/e%20f.htm"}) + "</UL>",
     {"html\\a.htm: K", "html\\b.htm: K", "html\\c.htm: K", "d.htm: K", "html\\e f.htm: K"}},
    {"a target that is nothing after cleaning is skipped",
     "<UL>" + entry("K", {".\\", "a.htm"}) + "</UL>",
     {"a.htm: K"}},
    {"a Local before the Name files nothing",
     "<UL><LI><OBJECT>" + param("Local", "a.htm") + param("Name", "K") + "</OBJECT></UL>",
     {}},
    {"entities in keywords are decoded once",
     "<UL>" + entry("Fish &amp; Chips", {"f.htm"}) + entry("&amp;lt;a&amp;gt;", {"a.htm"}) + "<UL>"
         + entry("href", {"h.htm"}) + "</UL></UL>",
     {"f.htm: Fish & Chips", "a.htm: &lt;a&gt;", "h.htm: &lt;a&gt; > href"}},
    {"entities in targets stay", "<UL>" + entry("K", {"a&amp;b.htm"}) + "</UL>", {"a&amp;b.htm: K"}},
    {"a stray /UL makes entries top-level",
     "</UL><UL>" + entry("Top", {"t.htm"}) + "<UL>" + entry("Sub", {"s.htm"}) + "</UL></UL>",
     {"t.htm: Top", "s.htm: Sub"}},
    {"a second-level entry without a parent is filed alone",
     "<UL><UL>" + entry("Orphan", {"o.htm"}) + "</UL></UL>",
     {"o.htm: Orphan"}},
    {"a keyword with a TAB is not composed again",
     "<UL>" + entry("P", {}) + "<UL>" + entry("a&#9;b", {"x.htm"}) + "</UL></UL>",
     {"x.htm: a > b"}},
};

// One test per row of kIndexCases.
INSTANTIATE_TEST_SUITE_P(Table, IndexTargets, ::testing::ValuesIn(kIndexCases));

TEST(SitemapIndex, TwoIndexFilesMergeIntoOneList)
{
    TIndexList list;
    // An empty codec argument, the same as the default.
    ParseIndex("<UL>" + entry("Alpha", {"a.htm"}) + entry("Beta", {"b.htm"}) + "</UL>", list, {});
    ParseIndex("<UL>" + entry("alpha", {"A.HTM"}) + entry("Gamma", {"a.htm", "c.htm"}) + "</UL>", list, {});
    // The list carries over between calls. "A.HTM" joins "a.htm", and "alpha" stays separate from
    // "Alpha".
    EXPECT_EQ(render(list), (std::vector<std::string>{"a.htm: Alpha | alpha | Gamma", "b.htm: Beta", "c.htm: Gamma"}));
}

TEST(SitemapIndex, ParentAndChildCompareAsTextOfTheCodePage)
{
    const HelpCodec utf8(kCodePageUtf8);
    TIndexList list;
    // Under UTF-8 the child's bytes read as the parent's word with its letter case swapped, so it
    // is filed alone. The entity &Eacute; is turned into UTF-8 bytes before being composed.
    ParseIndex("<UL>" + entry("\xC3\x89t\xC3\xA9", {}) + "<UL>" + entry("\xC3\xA9T\xC3\x89", {"e.htm"})
                   + entry("&Eacute;x", {"x.htm"}) + "</UL></UL>",
               list, utf8);
    EXPECT_EQ(render(list),
              (std::vector<std::string>{"e.htm: \xC3\xA9T\xC3\x89", "x.htm: \xC3\x89t\xC3\xA9 > \xC3\x89x"}));
}

// Lookups of targets and keywords must not walk the lists for every parameter.
TEST(SitemapIndex, LargeIndexesStayLinear)
{
    // One keyword leading to n targets, and n keywords leading to one target.
    const auto index = [](qsizetype n) {
        // One entry "Huge" left open by cutting off its closing tag, so n Locals can be added to
        // it.
        QByteArray body = "<UL>" + entry("Huge", {});
        body.chop(QByteArray("\t</OBJECT>\n").size());
        for (qsizetype i = 0; i < n; ++i)
            body += param("Local", "t" + QByteArray::number(i) + ".htm");
        body += "</OBJECT>";
        // n keywords, each leading to t0.htm.
        for (qsizetype i = 0; i < n; ++i)
            body += entry("k" + QByteArray::number(i), {"t0.htm"});
        return body + "</UL>";
    };
    const auto parse = [](const QByteArray& body) {
        TIndexList list;
        ParseIndex(body, list, {});
        return list;
    };
    // 1000 targets in all. t0.htm holds "Huge" plus k0 to k999, 1001 keywords. Every other target
    // holds only "Huge".
    const TIndexList list = parse(index(1000));
    ASSERT_EQ(list.Count(), 1000);
    EXPECT_EQ(list.Objects(0).Count(), 1001);
    EXPECT_EQ(list.Objects(999).Count(), 1);
    // The helper receives the same builder and parser, with 2000 as its size argument.
    EXPECT_TRUE(test::GrowsLinearly(2000, index, parse));
}

TEST(SitemapIndex, HugeParentsAreShortenedInTheirChildren)
{
    const QByteArray huge(100000, 'p');
    // A 100000-byte top-level keyword with 1000 distinct children, all leading to c.htm.
    QByteArray body = "<UL>" + entry(huge, {"top.htm"}) + "<UL>";
    for (int i = 0; i < 1000; ++i)
        body += entry("c" + QByteArray::number(i), {"c.htm"});
    body += "</UL></UL>";
    TIndexList list;
    ParseIndex(body, list, {});
    ASSERT_EQ(list.Count(), 2);
    // The parent's own entry keeps its full 100000 bytes.
    EXPECT_EQ(list.Objects(0)[0], huge);
    ASSERT_EQ(list.Objects(1).Count(), 1000);
    // Inside the composed keyword only the first 1024 bytes of the parent are kept, then the TAB
    // and the child.
    EXPECT_EQ(list.Objects(1)[0], QByteArray(1024, 'p') + "\tc0");
}

} // namespace
