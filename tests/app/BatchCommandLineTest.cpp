#include "app/BatchCommandLine.h"

#include <gtest/gtest.h>

using namespace tarvel;

namespace {

const QString kExe = QStringLiteral("/opt/tarvel/bin/tarvel");

ConversionSettings walk(const QStringList& args)
{
    ConversionSettings s;
    DoBatchCompile(args, kExe, s, [](ConversionSettings& c) {
        c.edNamespace = QStringLiteral("from.config");
        c.edVirtualFolder = QStringLiteral("doc");
    });
    return s;
}

} // namespace

TEST(BatchCommandLine, PathsAreResolvedAgainstTheExecutablesFolder)
{
    const ConversionSettings s = walk({"help/a.chm", "-o", "../out/b.qch", "-log", "run.log"});
    EXPECT_EQ(s.edCHM, u"/opt/tarvel/bin/help/a.chm");
    EXPECT_EQ(s.EdQCH, u"/opt/tarvel/out/b.qch");
    EXPECT_EQ(s.LogFileName, u"/opt/tarvel/bin/run.log");
    EXPECT_EQ(s.edNamespace, u"from.config") << "the help file's configuration stays without options";
    EXPECT_TRUE(s.cbCreateInlineCSS);
}

TEST(BatchCommandLine, EveryPositionIsComparedWithEveryOption)
{
    const ConversionSettings s = walk({"/a.chm", "-o", "/b.qch", "-NameSpace", "-norewrite", "-virtualfolder",
                                       "vf", "-customfilter", "F", "-CUSTOMFILTERATTRIBUTES", "x,y", "-o",
                                       "/c.qch", "-unknown", "-customfilter"});
    EXPECT_EQ(s.edNamespace, u"-norewrite") << "the option after -namespace is its value";
    EXPECT_FALSE(s.cbCreateInlineCSS) << "and it is applied as an option as well";
    EXPECT_EQ(s.edVirtualFolder, u"vf");
    EXPECT_EQ(s.edCustomFilterAttributes, u"x,y");
    EXPECT_EQ(s.EdQCH, u"/c.qch") << "the later -o wins";
    EXPECT_EQ(s.edCustomFilterName, u"") << "an option in the last position gets an empty value";
}
