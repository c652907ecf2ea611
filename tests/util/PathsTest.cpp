#include "util/Paths.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

QString makeTool(const QString& path)
{
    writeFile(path, "#!/bin/sh\n");
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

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
    for (const Case& c : cases)
        EXPECT_EQ(ExtractFileExt(QString::fromUtf8(c.path), c.delims), QString::fromUtf8(c.ext)) << c.path;
}

TEST(Paths, ChangeNameAndFolderParts)
{
    EXPECT_EQ(ChangeFileExt(QStringLiteral("/t/out.qch"), QStringLiteral(".qhp")), u"/t/out.qhp");
    EXPECT_EQ(ChangeFileExt(QStringLiteral("/t.d/out"), QStringLiteral(".qhp")), u"/t.d/out.qhp");
    EXPECT_EQ(ExtractFileName(QStringLiteral("/t/a.chm")), u"a.chm");
    EXPECT_EQ(ExtractFilePath(QStringLiteral("/t/a.chm")), u"/t/");
    EXPECT_EQ(ExtractFileBaseName(QStringLiteral("/t/My Help.chm")), u"My Help");
    EXPECT_EQ(ExtractFileName(QStringLiteral("C:a\\b.htm"), kChmDelims), u"b.htm");
    EXPECT_EQ(LowerAscii(QStringLiteral("ÄBC.Htm")), u"Äbc.htm") << "only ASCII letters change";
}

TEST(Paths, ExpandRelativeToFileUsesTheBaseFilesFolder)
{
    EXPECT_EQ(ExpandRelativeToFile(QStringLiteral("/opt/tarvel/bin/tarvel"), QStringLiteral("../docs/a.chm")),
              u"/opt/tarvel/docs/a.chm");
    EXPECT_EQ(ExpandRelativeToFile(QStringLiteral("/opt/t/tarvel"), QStringLiteral("/abs//x/./y.qch")), u"/abs/x/y.qch");
    EXPECT_EQ(ExpandRelativeToFile(QStringLiteral("/opt/t/tarvel"), QStringLiteral("%OUT%/a.qch")), u"%OUT%/a.qch");
    EXPECT_EQ(ExpandRelativeToFile(QStringLiteral("/opt/t/tarvel"), QStringLiteral("<%x%>\\a")), u"<%x%>\\a");
    EXPECT_EQ(ExpandRelativeToFile(QStringLiteral("/opt/t/tarvel"), QStringLiteral("%a.qch")), u"/opt/t/%a.qch")
        << "a leading % without a separator is an ordinary name";
}

TEST(Paths, SafeFileNameIsOneComponentAndNeverADotName)
{
    const QString fallback = QStringLiteral("help");
    struct Case {
        const char* name;
        const char* safe;
    } cases[] = {
        {"My Help", "My Help"}, {"", "help"},   {".", "help"},       {"..", "help"},
        {"...", "..."},         {"a/b", "a_b"}, {"../x", ".._x"},    {".hidden", ".hidden"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeFileName(QString::fromUtf8(c.name), fallback), QString::fromUtf8(c.safe)) << c.name;
}

TEST(Paths, FindFileInFolderTreeLooksAtAFoldersFilesBeforeItsSubfolders)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    makeTool(root + "/Qt/6.5/gcc_64/libexec/qhelpgenerator");
    const QString shallow = makeTool(root + "/Qt/Tools/QHelpGenerator");
    makeTool(root + "/Qt/.hidden/qhelpgenerator");
    writeFile(root + "/Qt/Docs/readme.txt", "x");

    int events = 0;
    EXPECT_EQ(FindFileInFolderTree(root + "/Qt/Tools", QStringLiteral("qhelpgenerator"), [&] { ++events; }), shallow)
        << "names compare without regard to case";
    EXPECT_GT(events, 0);
    EXPECT_EQ(FindFileInFolderTree(root + "/Qt/6.5", QStringLiteral("qhelpgenerator")),
              root + "/Qt/6.5/gcc_64/libexec/qhelpgenerator");
    EXPECT_EQ(FindFileInFolderTree(root + "/Qt/Docs", QStringLiteral("qhelpgenerator")), QString());
    EXPECT_EQ(FindFileInFolderTree(root + "/Qt/.hidden/..", QStringLiteral("nothing")), QString());

    QDir(root + "/Qt/6.5").removeRecursively();
    QDir(root + "/Qt/Tools").removeRecursively();
    EXPECT_EQ(FindFileInFolderTree(root + "/Qt", QStringLiteral("qhelpgenerator")), QString())
        << "hidden folders are not searched";
}
