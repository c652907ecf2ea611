#include "util/FileSystem.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace tarvel;
using namespace tarvel::test;

TEST(FileSystem, SameFileFollowsLinksAndComparesWhereNewFilesWouldGo)
{
    QTemporaryDir dir;
    const auto p = [&](const char* name) { return dir.filePath(QString::fromUtf8(name)); };
    writeFile(p("help.chm"), "help");
    writeFile(p("other.chm"), "help");
    QDir().mkpath(p("sub"));
    QFile::link(p("help.chm"), p("link.qch"));
    QFile::link(p("sub"), p("sublink"));
    QFile::link(p("new.qch"), p("dangling.log"));
    ASSERT_EQ(::link(QFile::encodeName(p("help.chm")).constData(), QFile::encodeName(p("hard.qch")).constData()), 0);

    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"help.chm", "help.chm", true},       {"link.qch", "help.chm", true}, {"hard.qch", "help.chm", true},
        {"other.chm", "help.chm", false},     // equal bytes, another file
        {"new.qch", "new.qch", true},         // neither exists yet
        {"dangling.log", "new.qch", true},    // a file made through the link is new.qch
        {"sublink/x.qch", "sub/x.qch", true}, // the folder is resolved
        {"sub/../new.qch", "new.qch", true},  {"new.qch", "help.chm", false}, {"new.qch", "newer.qch", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameFile(p(c.a), p(c.b)), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(readFile(p("help.chm")), "help") << "asking touches nothing";
    EXPECT_FALSE(QFile::exists(p("new.qch")));
}

TEST(FileSystem, KindsOfFiles)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("f"), "x");
    QFile::link(dir.filePath("f"), dir.filePath("link"));
    EXPECT_EQ(KindOfFile(dir.filePath("f")), FileKind::Regular);
    EXPECT_EQ(KindOfFile(dir.filePath("link")), FileKind::Regular);
    EXPECT_EQ(KindOfFile(dir.path()), FileKind::Folder);
    EXPECT_EQ(KindOfFile(QStringLiteral("/dev/null")), FileKind::Other);
    EXPECT_EQ(KindOfFile(dir.filePath("missing")), FileKind::Missing);
}

TEST(FileSystem, WriteNewFileNeverWritesThroughAnExistingName)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath("outside.txt");
    writeFile(outside, "keep");
    writeFile(dir.filePath("taken.htm"), "first");
    QFile::link(outside, dir.filePath("planted.htm"));

    QString why;
    EXPECT_EQ(WriteNewFile(dir.filePath("new.htm"), "fresh", &why), NewFile::Written);
    EXPECT_EQ(readFile(dir.filePath("new.htm")), "fresh");
    EXPECT_EQ(WriteNewFile(dir.filePath("taken.htm"), "second", &why), NewFile::NameTaken);
    EXPECT_EQ(readFile(dir.filePath("taken.htm")), "first");
    EXPECT_EQ(WriteNewFile(dir.filePath("planted.htm"), "through the link", &why), NewFile::NameTaken);
    EXPECT_EQ(readFile(outside), "keep");
    EXPECT_EQ(WriteNewFile(dir.filePath("no/such/folder.htm"), "x", &why), NewFile::Failed);
    EXPECT_FALSE(why.isEmpty());
}
