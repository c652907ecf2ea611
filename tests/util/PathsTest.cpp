/*
 * Checks the path helpers by expected results: extension, name and folder splitting with
 * file-system and CHM separators, expanding a name relative to a file, one-component safe names, a
 * case-insensitive search through a folder tree, and relative paths from a collection file. Each
 * test stands alone. The folder-tree and working-folder tests build their files in a
 * QTemporaryDir, and the last test changes the process's working folder and sets it back at its
 * end.
 */
#include "util/Paths.h"

#include "support/FakeGenerator.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// An executable of that name, found by the searches.
QString makeTool(const QString& path)
{
    return WriteFakeGenerator(path, QByteArray());
}

} // namespace

// Only the last component can hold an extension, and a leading dot still counts (".hidden"). With
// kChmDelims a backslash ends a component, and so does the colon: "x.chm::toc" has no extension,
// where otherwise it would give ".chm::toc".
TEST(Paths, ExtensionsStopAtTheLastComponent)
{
    struct Case {
        const char* path;
        QStringView delims;
        const char* ext;
    } cases[] = {
        {"/a/b.CHM", kFsDelims, ".CHM"},
        {"/a.b/c", kFsDelims, ""},
        {"/a/.hidden", kFsDelims, ".hidden"},
        {"html\\page.htm", kChmDelims, ".htm"},
        {"html.d\\page", kChmDelims, ""},
        {"x.chm::toc", kChmDelims, ""},
        {"$WWKeywordLinks\\BTree", kChmDelims, ""},
    };
    // The raw path is streamed so a failing case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(ExtractFileExt(QString::fromUtf8(c.path), c.delims), QString::fromUtf8(c.ext)) << c.path;
}

TEST(Paths, ChangeNameAndFolderParts)
{
    // The old extension ".qch" is replaced by the new one.
    EXPECT_EQ(ChangeFileExt(QStringLiteral("/t/out.qch"), QStringLiteral(".qhp")), u"/t/out.qhp");
    // The dot belongs to the folder, so the name has no extension and ".qhp" is appended instead.
    EXPECT_EQ(ChangeFileExt(QStringLiteral("/t.d/out"), QStringLiteral(".qhp")), u"/t.d/out.qhp");
    EXPECT_EQ(ExtractFileName(QStringLiteral("/t/a.chm")), u"a.chm");
    // The folder part keeps its trailing slash.
    EXPECT_EQ(ExtractFilePath(QStringLiteral("/t/a.chm")), u"/t/");
    EXPECT_EQ(ExtractFileBaseName(QStringLiteral("/t/My Help.chm")), u"My Help");
    // With kChmDelims both the drive colon and the backslash split, leaving only "b.htm".
    EXPECT_EQ(ExtractFileName(QStringLiteral("C:a\\b.htm"), kChmDelims), u"b.htm");
    EXPECT_EQ(LowerAscii(QStringLiteral("ÄBC.Htm")), u"Äbc.htm") << "only ASCII letters change";
}

TEST(Paths, ExpandRelativeToFileUsesTheBaseFilesFolder)
{
    // The base's folder is /opt/tarvel/bin/, and ".." steps up from it:
    // /opt/tarvel/bin/../docs/a.chm becomes /opt/tarvel/docs/a.chm.
    EXPECT_EQ(ExpandRelativeToFile(QStringLiteral("/opt/tarvel/bin/tarvel"), QStringLiteral("../docs/a.chm")),
              u"/opt/tarvel/docs/a.chm");
    // An absolute name ignores the base and is only cleaned: the doubled slash and the "."
    // component go.
    EXPECT_EQ(ExpandRelativeToFile(QStringLiteral("/opt/t/tarvel"), QStringLiteral("/abs//x/./y.qch")),
              u"/abs/x/y.qch");
    // Names that open with a %...% or <%...%> placeholder and a separator are returned untouched.
    EXPECT_EQ(ExpandRelativeToFile(QStringLiteral("/opt/t/tarvel"), QStringLiteral("%OUT%/a.qch")), u"%OUT%/a.qch");
    EXPECT_EQ(ExpandRelativeToFile(QStringLiteral("/opt/t/tarvel"), QStringLiteral("<%x%>\\a")), u"<%x%>\\a");
    EXPECT_EQ(ExpandRelativeToFile(QStringLiteral("/opt/t/tarvel"), QStringLiteral("%a.qch")), u"/opt/t/%a.qch")
        << "a leading % without a separator is an ordinary name";
}

// Empty, "." and ".." are replaced by the fallback. Any slash becomes "_", so "../x" turns into
// the single name ".._x". Longer dot names such as "..." are kept.
TEST(Paths, SafeFileNameIsOneComponentAndNeverADotName)
{
    const QString fallback = QStringLiteral("help");
    struct Case {
        const char* name;
        const char* safe;
    } cases[] = {
        {"My Help", "My Help"}, {"", "help"},   {".", "help"},    {"..", "help"},
        {"...", "..."},         {"a/b", "a_b"}, {"../x", ".._x"}, {".hidden", ".hidden"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeFileName(QString::fromUtf8(c.name), fallback), QString::fromUtf8(c.safe)) << c.name;
}

TEST(Paths, FindFileInFolderTreeLooksAtAFoldersFilesBeforeItsSubfolders)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // Three copies of the tool sit at different depths, one of them under a hidden folder; Docs
    // holds only an unrelated file.
    makeTool(root + "/Qt/6.5/gcc_64/libexec/qhelpgenerator");
    const QString shallow = makeTool(root + "/Qt/Tools/QHelpGenerator");
    makeTool(root + "/Qt/.hidden/qhelpgenerator");
    writeFile(root + "/Qt/Docs/readme.txt", "x");

    // The callback passed to the search runs at least once while it walks the tree.
    int events = 0;
    EXPECT_EQ(FindFileInFolderTree(root + "/Qt/Tools", QStringLiteral("qhelpgenerator"), [&] { ++events; }), shallow)
        << "names compare without regard to case";
    EXPECT_GT(events, 0);
    // From 6.5 the tool lies three folders down, in gcc_64/libexec, and is still found.
    EXPECT_EQ(FindFileInFolderTree(root + "/Qt/6.5", QStringLiteral("qhelpgenerator")),
              root + "/Qt/6.5/gcc_64/libexec/qhelpgenerator");
    // An empty QString means not found.
    EXPECT_EQ(FindFileInFolderTree(root + "/Qt/Docs", QStringLiteral("qhelpgenerator")), QString());
    // The start path passes through the hidden folder and back up to Qt; a name that exists
    // nowhere gives an empty result.
    EXPECT_EQ(FindFileInFolderTree(root + "/Qt/.hidden/..", QStringLiteral("nothing")), QString());

    // With both visible copies removed, only the copy under .hidden remains.
    QDir(root + "/Qt/6.5").removeRecursively();
    QDir(root + "/Qt/Tools").removeRecursively();
    EXPECT_EQ(FindFileInFolderTree(root + "/Qt", QStringLiteral("qhelpgenerator")), QString())
        << "hidden folders are not searched";
}

// A collection lists its help files relative to its own folder where it can: the
// cases of a collection file /data/help/coll.qhc, and the guards in front.
TEST(Paths, MakeRelativePathExpressesAFileFromTheCollectionsFolder)
{
    // Trace: /data/help/coll.qhc and /data/other/c.qch share /data, so the result goes one step up
    // and then down: ../other/c.qch. When only "/" is shared, the absolute name is kept, unless
    // the base itself sits at the root.
    const struct {
        const char* base;
        const char* file;
        const char* expected;
    } cases[] = {
        {"/data/help/coll.qhc", "/data/help/a.qch", "a.qch"},           // same folder
        {"/data/help/coll.qhc", "/data/help/sub/b.qch", "./sub/b.qch"}, // below
        {"/data/help/coll.qhc", "/data/help/sub/deep/b.qch", "./sub/deep/b.qch"},
        {"/data/help/coll.qhc", "/data/other/c.qch", "../other/c.qch"}, // above
        {"/data/help/coll.qhc", "/data/c.qch", "../c.qch"},
        {"/data/help/coll.qhc", "/c.qch", "/c.qch"},                  // only the root in common
        {"/data/help/coll.qhc", "/opt/x/d.qch", "/opt/x/d.qch"},      // another tree
        {"/data/help/coll.qhc", "/data/help/../help/a.qch", "a.qch"}, // compared as the file system sees it
        {"/coll.qhc", "/opt/x/d.qch", "./opt/x/d.qch"},               // everything is below the root
        {"", "/data/help/a.qch", "/data/help/a.qch"},                 // no collection yet
        {" \t", "/data/help/a.qch", "/data/help/a.qch"},
        {"/data/help/coll.qhc", "", ""},
        {"/data/help/coll.qhc", " \r\n", ""},
        {"/data/help/coll.qhc", "%HELP%/a.qch", "%HELP%/a.qch"}, // placeholders of other tools
        {"/data/help/coll.qhc", "<%HELP%>/a.qch", "<%HELP%>/a.qch"},
    };
    // A base of only blanks returns the file unchanged, while a file of only blanks gives "".
    for (const auto& c : cases)
        EXPECT_EQ(MakeRelativePath(QString::fromUtf8(c.base), QString::fromUtf8(c.file)), QString::fromUtf8(c.expected))
            << c.base << " + " << c.file;
}

TEST(Paths, MakeRelativePathResolvesRelativeNamesAgainstTheWorkingFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString before = QDir::currentPath();
    // The working folder is checked for success before any relative name depends on it.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // The same folder written two ways, then a file below it named as the user typed it.
    EXPECT_EQ(MakeRelativePath(QStringLiteral("coll.qhc"), dir.filePath(QStringLiteral("a.qch"))),
              QStringLiteral("a.qch"));
    // Both names resolve against the temporary folder, so sub/b.qch is below the collection's
    // folder and gets the "./" prefix.
    EXPECT_EQ(MakeRelativePath(QStringLiteral("coll.qhc"), QStringLiteral("sub/b.qch")), QStringLiteral("./sub/b.qch"));
    // The base lies in x/ and the file in its parent, which gives one "../".
    EXPECT_EQ(MakeRelativePath(dir.filePath(QStringLiteral("x/coll.qhc")), QStringLiteral("c.qch")),
              QStringLiteral("../c.qch"));
    // Sets back the working folder so later tests see the folder they started with.
    QDir::setCurrent(before);
}
