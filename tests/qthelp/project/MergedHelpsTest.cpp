// The folders of merged helps and the places of their targets: names made from
// their files and made unique, targets by reference or by file name, a help's
// own paths below its folder, addresses into the master at the top.

#include "qthelp/project/ExtractionPlan.h"
#include "qthelp/project/MergedHelps.h"

#include "support/ChmWriter.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

TEST(MergedHelps, FolderNamesComeFromTheFilesAndAreMadeUnique)
{
    const struct {
        const char* file;
        const char* folder;
    } names[] = {
        {"Tutorial.chm", "Tutorial"}, {"my help.chm", "my_help"},
        {"a%b#c?.chm", "a_b_c_"},     {"チュートリアル.chm", "チュートリアル"},
        {".chm", "merged"},           {"..x.chm", "x"},
        {"v1.2.chm", "v1.2"},
    };
    for (const auto& n : names)
        EXPECT_EQ(MergedHelpFolderName(u8(n.file)), u8(n.folder)) << n.file;

    // Four merged helps: one named like a folder of the master, two alike but for
    // case, one named like a file of the master's top (which takes no folder's name).
    QTemporaryDir dir;
    MergedHelpFiles found;
    for (const char* file : {"tutorial.chm", "Other.chm", "other.chm", "readme.chm"}) {
        const QString path = dir.filePath(QString::fromLatin1(file));
        writeFile(path, WriteChm({{"a.htm", "<p>a</p>"}}));
        auto reader = std::make_unique<TCHMReader>();
        ASSERT_TRUE(reader->OpenFile(path));
        found.push_back({dir.filePath(QString::fromLatin1(file).toUpper()), path, std::move(reader)});
    }
    TStringList master;
    master.AddObject(QStringLiteral("TUTORIAL\\notes.htm"), 1);
    master.AddObject(QStringLiteral("index.htm"), 1);
    master.AddObject(QStringLiteral("readme"), 1);
    MergedHelps merged;
    merged.take(std::move(found), master);
    ASSERT_EQ(merged.size(), 4);
    QStringList folders;
    for (int i = 0; i < merged.size(); ++i)
        folders << merged.at(i).folder;
    EXPECT_EQ(folders, (QStringList{"tutorial-2", "Other", "other-2", "readme-2"}));
    // The combined list: the master's files, then each help's below its folder.
    const TStringList all = merged.combinedFiles(master);
    QStringList combined;
    for (const auto& e : all.entries())
        combined << e.text;
    EXPECT_EQ(combined.mid(0, 4), (QStringList{"TUTORIAL\\notes.htm", "index.htm", "readme", "tutorial-2\\a.htm"}));
    EXPECT_EQ(combined.size(), 3 + 4 * merged.at(0).reader->Files().Count());
}

TEST(MergedHelps, TargetsArePlacedByReferenceOrFileName)
{
    QTemporaryDir dir;
    MergedHelpFiles found;
    const QString path = dir.filePath(QStringLiteral("sub.chm"));
    writeFile(path, WriteChm({{"a.htm", "<p>a</p>"}}));
    auto reader = std::make_unique<TCHMReader>();
    ASSERT_TRUE(reader->OpenFile(path));
    found.push_back({QStringLiteral("/help/Alias.CHM"), path, std::move(reader)});
    MergedHelps merged;
    merged.take(std::move(found), TStringList());
    ASSERT_EQ(merged.at(0).fileNames, (QStringList{"Alias.CHM", "sub.chm"}));
    const struct {
        int help; // 0: the master, 1: the merged help
        const char* target;
        const char* placed;
    } cases[] = {
        {0, "/help/Alias.CHM::\\html\\a.htm#x", "sub\\html\\a.htm#x"}, // its own entry, by reference
        {0, "alias.chm::/a.htm", "sub\\a.htm"},                        // by file name, any case
        {0, "C:\\docs\\SUB.CHM::a.htm", "sub\\a.htm"},                 // by the name on disk
        {0, "master.chm::/m.htm", "m.htm"},                            // into the master: its top
        {0, "other.chm::/o.htm", "other.chm::/o.htm"},                 // into a help not merged: as it is
        {0, "page.htm", "page.htm"},                                   // the master's own
        {1, "page.htm", "sub\\page.htm"},                              // the merged help's own
        {1, "\\dir\\page.htm", "sub\\dir\\page.htm"},
        {1, "MASTER.CHM::/m.htm", "m.htm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(merged.placeInHelp(c.help, u8(c.target), QStringLiteral("master.chm")), u8(c.placed)) << c.target;
    EXPECT_TRUE(merged.placeTarget(QStringLiteral("page.htm")).isNull());
    EXPECT_TRUE(merged.placeTarget(QStringLiteral("::/page.htm")).isNull());
}

// Files of several helps in one plan: each help's files in the order their bytes
// lie, the helps in the order given, below their folders; a name two would share
// goes to the first.
TEST(MergedHelps, OnePlanNamesEachFilesHelp)
{
    TStringList master;
    master.AddObject(QStringLiteral("b.htm"), 10);
    master.AddObject(QStringLiteral("a.htm"), 20);
    master.AddObject(QStringLiteral("sub\\x.htm"), 5);
    TStringList sub;
    sub.AddObject(QStringLiteral("x.htm"), 7);
    sub.AddObject(QStringLiteral("y.htm"), 8);
    HelpNames names(true);
    const auto position = [](const QString& path) { return std::pair<qint64, qint64>(1, path == u"a.htm" ? 0 : 1); };
    const ExtractionPlan plan = PlanExtraction(
        std::vector<PlannedHelp>{{&master, QString(), position, {}}, {&sub, QStringLiteral("Sub"), {}, {}}}, names);
    QStringList got;
    for (const PlannedFile& f : plan.files)
        got << QStringLiteral("%1 %2 %3 %4")
                   .arg(f.help)
                   .arg(f.chmPath, f.file.fileText, f.refused.isEmpty() ? "" : "refused");
    EXPECT_EQ(got, (QStringList{"0 a.htm a.htm ", "0 b.htm b.htm ", "0 sub\\x.htm sub/x.htm ",
                                "1 x.htm sub/x.htm refused", "1 y.htm sub/y.htm "}));
    EXPECT_EQ(plan.fileCount, 4);
    EXPECT_EQ(plan.byteCount, 43);
}

// A merged help's index and identifiers go into the master's project with their
// targets placed; a keyword of both helps that leads to one page is one row.
TEST(MergedHelps, IndexAndIdentifiersOfAMergedHelpArePlaced)
{
    HelpNames names(true);
    TStringList files;
    for (const char* f : {"intro.htm", "Sub\\Page.htm"})
        files.AddObject(u8(f), 1);
    names.setFileList(files);
    HelpProject project(QtHelpProjectHead{}, names);
    const auto place = [](const QString& target) {
        return target.contains(QLatin1String("::")) ? target.mid(target.indexOf(QLatin1String("::")) + 3)
                                                    : QStringLiteral("Sub\\") + target;
    };
    TIndexList master;
    TAnsiStringList common;
    common.Add("Common");
    master.AddObject("intro.htm", common);
    master.AddObject("sub.chm::/page.htm", common);
    project.addIndexKeywords(master, HelpCodec(), [](const QString& target) {
        return target.startsWith(QLatin1String("sub.chm::/")) ? QStringLiteral("Sub/") + target.mid(10) : target;
    });
    TIndexList sub;
    TAnsiStringList keywords;
    keywords.Add("Common");
    keywords.Add("Page");
    sub.AddObject("PAGE.htm", keywords);
    sub.AddObject("master.chm::/intro.htm", keywords);
    project.addIndexKeywords(sub, HelpCodec(), place);
    TStringList identifiers;
    identifiers.Add(QStringLiteral("IDH_PAGE\tpage.htm#a"));
    project.addIdentifiers(identifiers, {}, place);
    QStringList rows;
    for (const ProjectKeyword& k : project.keywords())
        rows << (k.identifier ? QStringLiteral("id ") : QString()) + k.text + u' ' + k.ref;
    EXPECT_EQ(rows, (QStringList{"Common intro.htm", "Common sub/page.htm", "Page sub/page.htm", "Page intro.htm",
                                 "id IDH_PAGE sub/page.htm#a"}));
    EXPECT_EQ(project.keywordsWithoutTarget(), 0);
}
