/*
 * Checks the bytes QtHelpProjectBytes writes for a HelpProject, mostly as whole documents built by
 * fileOf from their lines or by withBody around the toc, keywords and files groups. Each project
 * is set up with a head and a HelpNames naming rule, then given contents from a tree, index
 * keywords, identifiers or files. The expectations show how headings, untitled entries, keyword
 * levels and identifiers become sections and keyword rows. One test checks that saving into a
 * folder that does not exist fails with an error message.
 */
#include "qthelp/project/HelpProject.h"
#include "qthelp/output/QtHelpProjectWriter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tarvel;
using tarvel::test::u8;

namespace {

// The document as the file holds it: BOM, then every line followed by CR LF.
QByteArray fileOf(std::initializer_list<const char*> lines)
{
    QByteArray out("\xEF\xBB\xBF");
    for (const char* line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

// One contents entry: level is its depth from 0, type its kind, and target its raw reference.
struct Entry {
    int level;
    const char* text;
    qint32 type;
    const char* target;
};

// Builds the tree level by level; each entry is at most one level below the one before.
void fillTree(TZvVTree& tree, std::initializer_list<Entry> entries)
{
    PVirtualNode previous = nullptr;
    for (const Entry& e : entries) {
        PVirtualNode parent = previous;
        // Climbs from the previous node to the nearest node above the new entry's level; passing a
        // top-level node gives null, which makes the new entry top-level.
        while (parent && tree.GetNodeLevel(parent) >= e.level)
            parent = parent->Parent() == tree.RootNode() ? nullptr : parent->Parent();
        PVirtualNode node = tree.AddChild(parent);
        tree.ValidateNode(node, false);
        TZvNodeData* d = tree.GetNodeData(node);
        d->Text = u8(e.text);
        d->DataType = e.type;
        d->DataString = u8(e.target);
        previous = node;
    }
}

// An empty filter name means no custom filter, as HeadWithoutCustomFilter expects, while a name
// made only of blanks still writes one.
QtHelpProjectHead head(const char* filterName = "", QStringList attributes = {})
{
    return QtHelpProjectHead{QStringLiteral("org.example.help"), QStringLiteral("doc"), u8(filterName),
                             std::move(attributes)};
}

// A document with the default head (no custom filter, no filter attributes)
// and the given lines inside "toc", "keywords" and "files".
QByteArray withBody(std::initializer_list<const char*> toc, std::initializer_list<const char*> keywords,
                    std::initializer_list<const char*> files = {})
{
    // These head lines match what head() writes with no filter name and no attributes, so only the
    // three groups differ between tests.
    QByteArray out("\xEF\xBB\xBF");
    auto line = [&](const QByteArray& l) { out += l + "\r\n"; };
    line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    line("<QtHelpProject version=\"1.0\">");
    line("  <namespace>org.example.help</namespace>");
    line("  <virtualFolder>doc</virtualFolder>");
    line("  <filterSection>");
    auto group = [&](const QByteArray& name, std::initializer_list<const char*> inner) {
        // An empty group is written as a self-closing element, the form the writer uses for an
        // empty toc, keywords or files section.
        if (inner.size() == 0) {
            line("    <" + name + "/>");
            return;
        }
        line("    <" + name + ">");
        for (const char* l : inner)
            line(l);
        line("    </" + name + ">");
    };
    group("toc", toc);
    group("keywords", keywords);
    group("files", files);
    line("  </filterSection>");
    line("</QtHelpProject>");
    return out;
}

} // namespace

TEST(QtHelpProject, HeadWithoutCustomFilter)
{
    // Without a filter name the attributes appear only inside filterSection, each in its own
    // element, ahead of the three empty groups.
    HelpProject project(head("", {QStringLiteral("qt"), QStringLiteral("6.4")}), HelpNames());
    EXPECT_EQ(QtHelpProjectBytes(project), fileOf({
                                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                               "<QtHelpProject version=\"1.0\">",
                                               "  <namespace>org.example.help</namespace>",
                                               "  <virtualFolder>doc</virtualFolder>",
                                               "  <filterSection>",
                                               "    <filterAttribute>qt</filterAttribute>",
                                               "    <filterAttribute>6.4</filterAttribute>",
                                               "    <toc/>",
                                               "    <keywords/>",
                                               "    <files/>",
                                               "  </filterSection>",
                                               "</QtHelpProject>",
                                           }));
}

TEST(QtHelpProject, HeadWithCustomFilter)
{
    // With a filter name, a customFilter element before filterSection repeats the attributes; &,
    // quotes and < are escaped in the name and in the attributes.
    HelpProject withAttributes(head("My & \"Filter\"", {QStringLiteral("a<b"), QStringLiteral("c")}), HelpNames());
    EXPECT_EQ(QtHelpProjectBytes(withAttributes), fileOf({
                                                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                                      "<QtHelpProject version=\"1.0\">",
                                                      "  <namespace>org.example.help</namespace>",
                                                      "  <virtualFolder>doc</virtualFolder>",
                                                      "  <customFilter name=\"My &amp; &quot;Filter&quot;\">",
                                                      "    <filterAttribute>a&lt;b</filterAttribute>",
                                                      "    <filterAttribute>c</filterAttribute>",
                                                      "  </customFilter>",
                                                      "  <filterSection>",
                                                      "    <filterAttribute>a&lt;b</filterAttribute>",
                                                      "    <filterAttribute>c</filterAttribute>",
                                                      "    <toc/>",
                                                      "    <keywords/>",
                                                      "    <files/>",
                                                      "  </filterSection>",
                                                      "</QtHelpProject>",
                                                  }));

    // A name of blanks counts as a name; with no attributes the element is empty;
    // an empty virtual folder is written as it is.
    HelpProject blankName(QtHelpProjectHead{QStringLiteral("ns"), QString(), QStringLiteral(" "), {}}, HelpNames());
    EXPECT_EQ(QtHelpProjectBytes(blankName), fileOf({
                                                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                                 "<QtHelpProject version=\"1.0\">",
                                                 "  <namespace>ns</namespace>",
                                                 "  <virtualFolder/>",
                                                 "  <customFilter name=\" \"/>",
                                                 "  <filterSection>",
                                                 "    <toc/>",
                                                 "    <keywords/>",
                                                 "    <files/>",
                                                 "  </filterSection>",
                                                 "</QtHelpProject>",
                                             }));
}

TEST(QtHelpProject, OneTopLevelNodeNeedsNoWrapper)
{
    TZvVTree tree;
    fillTree(tree, {
                       {0, "Start", kDataTopic, "Start.htm"},
                       {1, "Child \"one\" & more", kDataTopic, "Sub\\One.htm#Part"},
                   });
    // HelpNames(true) lower-cases the path and turns backslashes into slashes but keeps the case
    // of the fragment; a single top-level node is itself the outermost section, so the title and
    // default topic passed here are not written.
    HelpProject project(head(), HelpNames(true));
    project.addContents(tree, QStringLiteral("Title"), QStringLiteral("Start.htm"));
    EXPECT_EQ(QtHelpProjectBytes(project),
              withBody(
                  {
                      "      <section ref=\"start.htm\" title=\"Start\">",
                      "        <section ref=\"sub/one.htm#Part\" title=\"Child &quot;one&quot; &amp; more\"/>",
                      "      </section>",
                  },
                  {}));
}

TEST(QtHelpProject, SeveralTopLevelNodesGoIntoTheTitleSection)
{
    TZvVTree tree;
    fillTree(tree, {
                       {0, "A", kDataTopic, "a.htm"},
                       {0, "B", kDataTopic, "b.htm"},
                       {1, "B1", kDataTopic, "b1.htm"},
                       {0, "C", kDataTopic, "c.htm"},
                   });
    HelpNames names(false);
    TStringList files;
    files.Add(QStringLiteral("HTML\\Welcome.htm"));
    names.setFileList(files);
    HelpProject project(head(), names);
    // With several top-level nodes, a section named by the project title wraps them. Its ref is
    // the default topic matched against the file list, so html\welcome.htm is written as the
    // listed HTML/Welcome.htm, and the apostrophe is escaped as &apos;.
    project.addContents(tree, u8("Tom & Jerry's \"Guide\""), QStringLiteral("html\\welcome.htm"));
    EXPECT_EQ(QtHelpProjectBytes(project),
              withBody(
                  {
                      "      <section ref=\"HTML/Welcome.htm\" title=\"Tom &amp; Jerry&apos;s &quot;Guide&quot;\">",
                      "        <section ref=\"a.htm\" title=\"A\"/>",
                      "        <section ref=\"b.htm\" title=\"B\">",
                      "          <section ref=\"b1.htm\" title=\"B1\"/>",
                      "        </section>",
                      "        <section ref=\"c.htm\" title=\"C\"/>",
                      "      </section>",
                  },
                  {}));
}

TEST(QtHelpProject, TheTitleSectionOpensTheFirstPageWithoutADefaultTopic)
{
    TZvVTree tree;
    fillTree(tree, {
                       {0, "Heading", kDataHeading, ""},
                       {1, "First", kDataTopic, "first.htm"},
                       {0, "Second", kDataTopic, "second.htm"},
                   });
    HelpNames names(false);
    TStringList files;
    files.Add(QStringLiteral("first.htm"));
    files.Add(QStringLiteral("second.htm"));
    names.setFileList(files);
    HelpProject project(head(), names);
    // With no default topic, the wrapper opens the first page in tree order, first.htm, which the
    // leading heading also takes from its child.
    project.addContents(tree, QStringLiteral("T"), QString());
    EXPECT_EQ(QtHelpProjectBytes(project), withBody(
                                               {
                                                   "      <section ref=\"first.htm\" title=\"T\">",
                                                   "        <section ref=\"first.htm\" title=\"Heading\">",
                                                   "          <section ref=\"first.htm\" title=\"First\"/>",
                                                   "        </section>",
                                                   "        <section ref=\"second.htm\" title=\"Second\"/>",
                                                   "      </section>",
                                               },
                                               {}));
}

TEST(QtHelpProject, HeadingsTakeTheNextTarget)
{
    TZvVTree tree;
    // The own target of Book is ignored: both headings take the target of the next topic, Page,
    // anchor included; the other-help entry keeps its reference, with the backslash after '#'
    // turned into a slash.
    fillTree(tree, {
                       {0, "Book", kDataHeading, "ignored.htm"},
                       {1, "Chapter", kDataHeading, ""},
                       {2, "Page", kDataTopic, "Deep\\Page.htm#Anchor"},
                       {2, "Other", kDataOtherHelp, "other.chm#:\\x.htm"},
                       {1, "Sibling", kDataTopic, "s.htm"},
                   });
    HelpProject project(head(), HelpNames(true));
    project.addContents(tree, QStringLiteral("T"), QStringLiteral("s.htm"));
    EXPECT_EQ(QtHelpProjectBytes(project), withBody(
                                               {
                                                   "      <section ref=\"deep/page.htm#Anchor\" title=\"Book\">",
                                                   "        <section ref=\"deep/page.htm#Anchor\" title=\"Chapter\">",
                                                   "          <section ref=\"deep/page.htm#Anchor\" title=\"Page\"/>",
                                                   "          <section ref=\"other.chm#:/x.htm\" title=\"Other\"/>",
                                                   "        </section>",
                                                   "        <section ref=\"s.htm\" title=\"Sibling\"/>",
                                                   "      </section>",
                                               },
                                               {}));

    // Only a tree that was never pruned can end in a heading: it gets no target.
    TZvVTree unpruned;
    fillTree(unpruned, {{0, "Page", kDataTopic, "p.htm"}, {0, "Empty", kDataHeading, ""}});
    HelpProject second(head(), HelpNames());
    second.addContents(unpruned, QStringLiteral("T"), QStringLiteral("p.htm"));
    // The missing target is written as an empty ref attribute, not left out.
    EXPECT_EQ(QtHelpProjectBytes(second), withBody(
                                              {
                                                  "      <section ref=\"p.htm\" title=\"T\">",
                                                  "        <section ref=\"p.htm\" title=\"Page\"/>",
                                                  "        <section ref=\"\" title=\"Empty\"/>",
                                                  "      </section>",
                                              },
                                              {}));

    TZvVTree empty;
    HelpProject third(head(), HelpNames());
    // An empty tree writes no section at all, not even the title section, so the toc group stays
    // empty.
    third.addContents(empty, QStringLiteral("T"), QStringLiteral("p.htm"));
    EXPECT_EQ(QtHelpProjectBytes(third), withBody({}, {}));
}

TEST(QtHelpProject, IndexKeywordsWithParents)
{
    auto keywords = [](std::initializer_list<const char*> list) {
        TAnsiStringList l;
        for (const char* k : list)
            l.Add(QByteArray(k));
        return l;
    };
    TIndexList index;
    // Each target's keywords are written in order. A tab marks a second-level keyword, written as
    // the parent, "; " and the child, and the parent keyword is written once per target before its
    // first child.
    index.AddObject("Parent.htm", keywords({"Parent", "Parent\tChild"}));
    // A parent whose second-level keywords lead to one page gets one entry there.
    index.AddObject("Two.htm", keywords({"Group\tFirst", "Group\tSecond", "Other\tThird", "group\tFourth"}));
    // A parent that leads to several pages gets an entry for each.
    index.AddObject("Three.htm", keywords({"Group\tFifth"}));
    // The keyword of the parent itself after its second-level keyword.
    index.AddObject("Late.htm", keywords({"Late\tChild", "Late"}));
    // The same target twice. Parents match by exact case, so GROUP and group stay apart, and a
    // keyword that already holds "; " is taken whole as a parent, giving group; third before
    // group; third; x.
    index.AddObject("Case.htm", keywords({"GROUP\tThird"}));
    index.AddObject("Case.htm", keywords({"group; third\tx"}));
    // Another spelling of a target already listed: the same reference.
    index.AddObject("./two.htm", keywords({"Group\tFirst", "Group\tSixth"}));
    // The %20 in the target is decoded and the name lower-cased, giving latin1 page.htm. The
    // output also shows that ./two.htm resolved to two.htm, that its repeated Group; First was
    // dropped and that Group was not written again for it.
    index.AddObject("Latin1%20Page.htm", keywords({"Caf\xE9"}));

    // The keyword bytes are in the help file's code page (Latin-1 here); the
    // codec turns them into text.
    HelpNames names(true);
    TStringList files;
    for (const char* f : {"Parent.htm", "Two.htm", "Three.htm", "Late.htm", "Case.htm", "Latin1 Page.htm"})
        files.Add(u8(f));
    names.setFileList(files);
    HelpProject project(head(), names);
    project.addIndexKeywords(index, HelpCodec());
    // Rows come out in the order of the index objects, not grouped by target: Group; Sixth for
    // two.htm follows the rows of case.htm.
    EXPECT_EQ(QtHelpProjectBytes(project),
              withBody({}, {
                               "      <keyword name=\"Parent\" ref=\"parent.htm\"/>",
                               "      <keyword name=\"Parent; Child\" ref=\"parent.htm\"/>",
                               "      <keyword name=\"Group\" ref=\"two.htm\"/>",
                               "      <keyword name=\"Group; First\" ref=\"two.htm\"/>",
                               "      <keyword name=\"Group; Second\" ref=\"two.htm\"/>",
                               "      <keyword name=\"Other\" ref=\"two.htm\"/>",
                               "      <keyword name=\"Other; Third\" ref=\"two.htm\"/>",
                               "      <keyword name=\"group\" ref=\"two.htm\"/>",
                               "      <keyword name=\"group; Fourth\" ref=\"two.htm\"/>",
                               "      <keyword name=\"Group\" ref=\"three.htm\"/>",
                               "      <keyword name=\"Group; Fifth\" ref=\"three.htm\"/>",
                               "      <keyword name=\"Late\" ref=\"late.htm\"/>",
                               "      <keyword name=\"Late; Child\" ref=\"late.htm\"/>",
                               "      <keyword name=\"GROUP\" ref=\"case.htm\"/>",
                               "      <keyword name=\"GROUP; Third\" ref=\"case.htm\"/>",
                               "      <keyword name=\"group; third\" ref=\"case.htm\"/>",
                               "      <keyword name=\"group; third; x\" ref=\"case.htm\"/>",
                               "      <keyword name=\"Group; Sixth\" ref=\"two.htm\"/>",
                               "      <keyword name=\"Caf\xC3\xA9\" ref=\"latin1 page.htm\"/>",
                           }));
}

TEST(QtHelpProject, IdentifiersFromAssociativeKeywords)
{
    const QString longPath = QString(300, u'p');
    TStringList lines;
    lines.Add(QStringLiteral("$TOPICID_Intro\tIntro.htm"));
    lines.Add(QStringLiteral("$topicid_Hidden\tHidden.htm"));
    lines.Add(QStringLiteral("no tab here"));
    lines.Add(QStringLiteral("IDH_LONG\t") + longPath);
    lines.Add(QStringLiteral("IDH_X\tHtml\\X.htm#Top\tmore"));
    lines.Add(QStringLiteral("$topicid\tShort.htm"));

    HelpProject project(head(), HelpNames(true));
    // A line without a tab is skipped, and so is the one starting with a lower-case $topicid_,
    // while $TOPICID_Intro and a bare $topicid are kept. The 300-character path is cut to 255
    // characters, and only the first tab splits, so the second tab and "more" stay in the ref
    // after a fragment whose case is kept.
    project.addIdentifiers(lines);
    const QByteArray cut = QString(255, u'p').toUtf8();
    const QByteArray longLine = "      <keyword id=\"IDH_LONG\" ref=\"" + cut + "\"/>";
    // With neither index keywords nor placeIdentifiers, each row has an id and no name.
    EXPECT_EQ(QtHelpProjectBytes(project),
              withBody({}, {
                               "      <keyword id=\"$TOPICID_Intro\" ref=\"intro.htm\"/>",
                               longLine.constData(),
                               "      <keyword id=\"IDH_X\" ref=\"html/x.htm#Top\tmore\"/>",
                               "      <keyword id=\"$topicid\" ref=\"short.htm\"/>",
                           }));
}

TEST(QtHelpProject, FilesInTheOrderAdded)
{
    HelpNames names(true);
    HelpProject project(head(), names);
    // Each path goes through fileRule first. #SYSTEM and toc.hhc are not listed; the others are
    // written lower-cased, with slashes and with & escaped, in the order added.
    for (const char* path : {"Index.htm", "#SYSTEM", "HTML\\Sub\\A&B.htm", "toc.hhc"}) {
        const ProjectFile f = project.names().fileRule(u8(path));
        if (f.listed)
            project.addFile(f.fileText);
    }
    EXPECT_EQ(QtHelpProjectBytes(project), withBody({}, {},
                                                    {
                                                        "      <file>index.htm</file>",
                                                        "      <file>html/sub/a&amp;b.htm</file>",
                                                    }));
}

TEST(QtHelpProject, SavesTheDocument)
{
    HelpProject project(head(), HelpNames());
    QString error;
    // A folder that does not exist makes the save fail and fills in the error text.
    EXPECT_FALSE(SaveQtHelpProject(project, QStringLiteral("/nonexistent-folder/x.qhp"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// Qt's help engine stops reading the contents at the first entry without a
// title: such an entry gets the name of the file it opens, or "Untitled".
TEST(QtHelpProject, EntriesWithoutATitleGetTheirFilesName)
{
    TZvVTree tree;
    fillTree(
        tree,
        {{0, "", kDataTopic, "html\\Intro.htm#top"}, {0, "  ", kDataHeading, ""}, {1, "Next", kDataTopic, "b.htm"}});
    HelpNames names(true);
    HelpProject project(head(), names);
    // The expected titles show that entries with no title, or only blanks, are named after a file,
    // lower-cased and without folder or fragment, while Next keeps its own title.
    project.addContents(tree, QString(), QStringLiteral("b.htm"));
    std::vector<QString> titles;
    for (const ProjectContentsEntry& e : project.contents())
        titles.push_back(e.title);
    EXPECT_EQ(titles, (std::vector<QString>{QStringLiteral("intro.htm"), QStringLiteral("intro.htm"),
                                            QStringLiteral("b.htm"), QStringLiteral("Next")}));
}

TEST(QtHelpProject, IdentifiersRideOnNamedRows)
{
    // An identifier takes a keyword row of its reference that serves no other
    // identifier; without one it gets a row of its own named with its page's
    // title, or the file's name. No row is left without a name, and an
    // identifier given twice is written once.
    TIndexList index;
    TAnsiStringList two;
    two.Add("One");
    two.Add("Two");
    // a.htm gets two keyword rows and b.htm one, whose reference carries an anchor.
    index.AddObject("a.htm", std::move(two));
    TAnsiStringList anchored;
    anchored.Add("Anchored");
    index.AddObject("b.htm#part", std::move(anchored));
    TStringList lines;
    // IDH_1 is given for two targets; only its first line, for a.htm, is written.
    for (const char* line : {"IDH_1\ta.htm", "IDH_2\ta.htm", "IDH_3\ta.htm", "IDH_1\tb.htm", "IDH_B\tb.htm",
                             "IDH_C\tc.htm", "IDH_D\td.htm"})
        lines.Add(QString::fromLatin1(line));
    HelpProject project(head(), HelpNames(true));
    project.addIndexKeywords(index, HelpCodec());
    project.addIdentifiers(lines);
    // The rows of a.htm go to IDH_1 and IDH_2 in turn, so IDH_3 gets a row of its own named a.htm,
    // since the lambda gives no title. IDH_B cannot use Anchored because b.htm#part is another
    // reference, so its row takes the page title with its blanks and line break collapsed: Page B.
    project.placeIdentifiers([](const QString& file) {
        return file == u"b.htm" ? QStringLiteral(" Page\n B ") : file == u"c.htm" ? QStringLiteral("C") : QString();
    });
    // Rows already in the index keep their place; the rows made for identifiers follow in the
    // order of the lines.
    EXPECT_EQ(QtHelpProjectBytes(project),
              withBody({}, {
                               "      <keyword name=\"One\" id=\"IDH_1\" ref=\"a.htm\"/>",
                               "      <keyword name=\"Two\" id=\"IDH_2\" ref=\"a.htm\"/>",
                               "      <keyword name=\"Anchored\" ref=\"b.htm#part\"/>",
                               "      <keyword name=\"a.htm\" id=\"IDH_3\" ref=\"a.htm\"/>",
                               "      <keyword name=\"Page B\" id=\"IDH_B\" ref=\"b.htm\"/>",
                               "      <keyword name=\"C\" id=\"IDH_C\" ref=\"c.htm\"/>",
                               "      <keyword name=\"d.htm\" id=\"IDH_D\" ref=\"d.htm\"/>",
                           }));
}
