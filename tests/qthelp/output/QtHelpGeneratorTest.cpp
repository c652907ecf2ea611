// The project as the real help generator reads it: every file, contents entry
// and keyword must arrive in the .qch, and every reference must find its file.

#include "qthelp/project/HelpProject.h"
#include "qthelp/output/QtHelpProjectWriter.h"
#include "util/CodePages.h"
#include "util/Paths.h"

#include "support/QchFile.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using tarvel::test::QchFile;
using tarvel::test::qhelpgeneratorPath;
using tarvel::test::u8;

namespace {

// The help file's internal paths, as its reader lists them.
TStringList helpFiles()
{
    // Ten internal paths, with backslashes between folders; the test below expects fileRule to
    // list six of them, the ones the contents and keywords point at.
    TStringList files;
    for (const char* p :
         {"#SYSTEM", "$WWKeywordLinks\\BTree", "Contents.hhc", "Index.htm", "HTML\\\xC3\x84rger & Co.htm",
          "HTML\\Sub\\Caf\xC3\xA9 \xC3\x9C.htm", "\xE6\x97\xA5\xE6\x9C\xAC\\\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8.htm",
          "Latin\\Na\xC3\xAFve.htm", "images\\Logo.GIF", "notes.txt"})
        files.Add(u8(p));
    return files;
}

// One contents entry before it goes into the tree: level is its depth from 0, type is kDataTopic
// or kDataHeading, and target is the raw reference, empty for a heading.
struct Node {
    int level;
    const char* text;
    qint32 type;
    const char* target;
};

// The targets are spelled the way help files spell them: escaped UTF-8,
// escaped Latin-1, "\" or "/" between folders, another letter case.
const Node kContents[] = {
    {0, "Welcome", kDataTopic, "index.htm"},
    {0, "Guide", kDataHeading, ""},
    {1, "\xC3\x84rger", kDataTopic, "HTML/%C3%84rger%20%26%20Co.htm#Top"},
    {1, "Caf\xC3\xA9", kDataTopic, "html\\SUB\\Caf\xC3\xA9 \xC3\x9C.htm"},
    {0, "\xE6\x97\xA5\xE6\x9C\xAC", kDataTopic, "%E6%97%A5%E6%9C%AC\\%E3%83%9A%E3%83%BC%E3%82%B8.htm"},
    {0, "Na\xC3\xAFve", kDataTopic, "latin/na%EFve.htm#Sec"},
};

// Turns the flat kContents list into a tree, making each entry a child of the nearest earlier
// entry of a lower level, or a top-level node when there is none.
void fillTree(TZvVTree& tree)
{
    PVirtualNode previous = nullptr;
    for (const Node& n : kContents) {
        PVirtualNode parent = previous;
        // Walks up from the previous node while its level is not below the new one; passing a
        // top-level node yields null. For example, the level-0 entry after the level-1 entry under
        // Guide climbs to Guide, then to null.
        while (parent && tree.GetNodeLevel(parent) >= n.level)
            parent = parent->Parent() == tree.RootNode() ? nullptr : parent->Parent();
        PVirtualNode node = tree.AddChild(parent);
        tree.ValidateNode(node);
        tree.GetNodeData(node)->Text = u8(n.text);
        tree.GetNodeData(node)->DataType = n.type;
        tree.GetNodeData(node)->DataString = u8(n.target);
        previous = node;
    }
}

// Keywords per target, with targets spelled as in kContents. A tab separates a keyword from its
// second level, which the expected keywords show written as "; ", and /INDEX.HTM, with its leading
// slash and upper case, still finds Index.htm.
TIndexList helpIndex()
{
    // Keywords and targets in the help file's code page, UTF-8 here.
    auto keywords = [](std::initializer_list<const char*> list) {
        TAnsiStringList l;
        for (const char* k : list)
            l.Add(QByteArray(k));
        return l;
    };
    TIndexList index;
    index.AddObject("HTML\\%C3%84rger%20%26%20Co.htm#Top", keywords({"\xC3\x84rger", "\xC3\x84rger\tCo"}));
    index.AddObject("html/sub/caf%C3%A9%20%C3%9C.htm", keywords({"Caf\xC3\xA9"}));
    index.AddObject("/INDEX.HTM", keywords({"Start"}));
    return index;
}

} // namespace

// Saves the project as a .qhp file, runs qhelpgenerator on it and reads the .qch back, checking
// the head, each stored file's bytes, the contents and the keywords.
TEST(QtHelpGenerator, ReadsEveryPartOfTheProject)
{
    TARVEL_NEED_GENERATOR();

    // Runs once keeping the letter case of file names and once lower-casing them, so every
    // expected reference below goes through name().
    for (const bool lowercase : {false, true}) {
        SCOPED_TRACE(lowercase ? "lower-case names" : "names as they are");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());

        const TStringList files = helpFiles();
        HelpNames names(lowercase);
        names.setFileList(files);
        // The attribute text is split on ';' and ',', with blanks trimmed and empty parts dropped,
        // as the filter check below expects.
        HelpProject project(QtHelpProjectHead{QStringLiteral("org.example.test"), QStringLiteral("doc"),
                                              QStringLiteral("Example 1.0"),
                                              SplitFilterAttributes(QStringLiteral(" example ; 1.0,"))},
                            names);
        TZvVTree tree;
        fillTree(tree);
        project.addContents(tree, u8("Example & \"Friends\""), QStringLiteral("Index.htm"));
        project.addIndexKeywords(helpIndex(), HelpCodec(kCodePageUtf8));
        TStringList identifiers;
        // Each line is an identifier, a tab and a target; the expected keywords below hold no row
        // for $topicid_index, only IDH_NAIVE and IDH_IMAGE.
        identifiers.Add(QStringLiteral("$topicid_index\tindex.htm"));
        identifiers.Add(QStringLiteral("IDH_NAIVE\tlatin\\NA%EFVE.HTM"));
        identifiers.Add(QStringLiteral("IDH_IMAGE\tImages\\logo.gif"));
        project.addIdentifiers(identifiers);

        QSet<QString> written;
        for (int i = 0; i < files.Count(); ++i) {
            const ProjectFile f = names.fileRule(files[i]);
            // Files that fileRule does not list are neither added to the project nor written to
            // disk; each written page has its name as its title.
            if (!f.listed)
                continue;
            project.addFile(f.fileText);
            tarvel::test::writeFile(dir.filePath(f.fileText),
                                    "<html><head><title>" + f.name.toUtf8() + "</title></head><body></body></html>");
            written.insert(f.fileText);
        }
        ASSERT_EQ(written.size(), 6);

        const QString qhp = dir.filePath(QStringLiteral("project.qhp"));
        QString error;
        ASSERT_TRUE(SaveQtHelpProject(project, qhp, &error)) << error.toStdString();
        tarvel::test::TarvelRunner generator;
        // Runs in the temporary folder so that the project's relative file paths resolve there;
        // any warning the generator prints fails the test.
        generator.setWorkingDir(dir.path());
        const auto result = generator.runProgram(qhelpgeneratorPath(),
                                                 {qhp, QStringLiteral("-o"), dir.filePath(QStringLiteral("out.qch"))});
        ASSERT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
        EXPECT_FALSE(result.out.contains("Warning")) << result.out.toStdString();

        QchFile qch;
        ASSERT_TRUE(qch.read(dir.filePath(QStringLiteral("out.qch")))) << qch.error().toStdString();
        EXPECT_EQ(qch.nameSpace, u"org.example.test");
        EXPECT_EQ(qch.virtualFolder, u"doc");
        EXPECT_EQ(qch.filterAttributes, QStringList({QStringLiteral("example"), QStringLiteral("1.0")}));
        EXPECT_EQ(qch.customFilters.value(QStringLiteral("Example 1.0")),
                  QStringList({QStringLiteral("example"), QStringLiteral("1.0")}));

        QSet<QString> stored;
        for (const QchFile::File& f : qch.files) {
            stored.insert(f.name);
            EXPECT_EQ(f.data, tarvel::test::readFile(dir.filePath(f.name))) << f.name.toStdString();
        }
        EXPECT_EQ(stored, written);

        // Expected names in the project's spelling, ASCII-lower-cased in the second run; the path
        // with no ASCII letters is used as written in both runs.
        auto name = [&](const char* asWritten) { return lowercase ? LowerAscii(u8(asWritten)) : u8(asWritten); };
        struct Expected {
            int depth;
            QString title;
            QString ref;
        };
        // The project title becomes a depth-0 section opening the default topic, with the tree one
        // level deeper. The Guide heading takes the target of the entry after it, fragment
        // included, and escaped or backslashed targets come out as the listed file's name.
        const std::vector<Expected> contents{
            {0, u8("Example & \"Friends\""), name("Index.htm")},
            {1, u8("Welcome"), name("Index.htm")},
            {1, u8("Guide"), name("HTML/\xC3\x84rger & Co.htm") + u8("#Top")},
            {2, u8("\xC3\x84rger"), name("HTML/\xC3\x84rger & Co.htm") + u8("#Top")},
            {2, u8("Caf\xC3\xA9"), name("HTML/Sub/Caf\xC3\xA9 \xC3\x9C.htm")},
            {1, u8("\xE6\x97\xA5\xE6\x9C\xAC"),
             u8("\xE6\x97\xA5\xE6\x9C\xAC/\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8.htm")},
            {1, u8("Na\xC3\xAFve"), name("Latin/Na\xC3\xAFve.htm") + u8("#Sec")},
        };
        ASSERT_EQ(qch.contents.size(), contents.size());
        for (size_t i = 0; i < contents.size(); ++i) {
            EXPECT_EQ(qch.contents[i].depth, contents[i].depth) << i;
            EXPECT_EQ(qch.contents[i].title, contents[i].title) << i;
            EXPECT_EQ(qch.contents[i].ref, contents[i].ref) << i;
            // Besides matching the text, each contents reference has to name a file stored in the
            // .qch.
            EXPECT_TRUE(qch.refNamesFile(qch.contents[i].ref)) << qch.contents[i].ref.toStdString();
        }

        struct Keyword {
            QString name;
            QString id;
            QString ref;
        };
        // Index keywords come first in the order given, then the identifiers, which carry an id
        // and no name.
        const std::vector<Keyword> keywords{
            {u8("\xC3\x84rger"), QString(), name("HTML/\xC3\x84rger & Co.htm") + u8("#Top")},
            {u8("\xC3\x84rger; Co"), QString(), name("HTML/\xC3\x84rger & Co.htm") + u8("#Top")},
            {u8("Caf\xC3\xA9"), QString(), name("HTML/Sub/Caf\xC3\xA9 \xC3\x9C.htm")},
            {u8("Start"), QString(), name("Index.htm")},
            {QString(), u8("IDH_NAIVE"), name("Latin/Na\xC3\xAFve.htm")},
            {QString(), u8("IDH_IMAGE"), name("images/Logo.GIF")},
        };
        ASSERT_EQ(qch.keywords.size(), keywords.size());
        for (size_t i = 0; i < keywords.size(); ++i) {
            EXPECT_EQ(qch.keywords[i].name, keywords[i].name) << i;
            EXPECT_EQ(qch.keywords[i].id, keywords[i].id) << i;
            EXPECT_EQ(qch.keywords[i].ref, keywords[i].ref) << i;
            EXPECT_FALSE(qch.keywords[i].placeholder) << "keyword " << i << " found no file";
        }
    }
}
