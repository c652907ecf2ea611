#include "util/Paths.h"

#include <gtest/gtest.h>

using namespace tarvel;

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
