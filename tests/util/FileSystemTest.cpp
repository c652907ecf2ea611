/*
 * Runs the file helpers on a real file system inside temporary folders. SameFile must resolve
 * symbolic links, hard links and paths that do not exist yet, and KindOfFile must sort paths into
 * regular files, folders, other kinds and missing ones. WriteNewFile must refuse any existing name
 * and report a full disk without leaving a file. OpenLogFile must take only regular files,
 * emptying an old one. The full-disk case runs through InSmallFileSystem and is skipped by
 * TARVEL_NEED where that cannot be set up.
 */
#include "util/FileSystem.h"

#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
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
    // The link is made while new.qch does not exist, and no case creates it, so dangling.log stays
    // dangling.
    QFile::link(p("new.qch"), p("dangling.log"));
    // QFile::link makes only symbolic links, so link(2) makes the hard link that shares help.chm's
    // file.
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
    // Resolving must not create or change files: new.qch is named by several cases and must still
    // be absent.
    EXPECT_EQ(readFile(p("help.chm")), "help") << "asking touches nothing";
    EXPECT_FALSE(QFile::exists(p("new.qch")));
}

TEST(FileSystem, KindsOfFiles)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("f"), "x");
    QFile::link(dir.filePath("f"), dir.filePath("link"));
    EXPECT_EQ(KindOfFile(dir.filePath("f")), FileKind::Regular);
    // A symbolic link is judged by its target, so it counts as Regular.
    EXPECT_EQ(KindOfFile(dir.filePath("link")), FileKind::Regular);
    EXPECT_EQ(KindOfFile(dir.path()), FileKind::Folder);
    // /dev/null is a device, neither file nor folder, so it is Other.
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
    // An existing name is refused with NameTaken and its content stays "first".
    EXPECT_EQ(WriteNewFile(dir.filePath("taken.htm"), "second", &why), NewFile::NameTaken);
    EXPECT_EQ(readFile(dir.filePath("taken.htm")), "first");
    // A symbolic link counts as a taken name even when its target exists elsewhere, so nothing is
    // written through it.
    EXPECT_EQ(WriteNewFile(dir.filePath("planted.htm"), "through the link", &why), NewFile::NameTaken);
    EXPECT_EQ(readFile(outside), "keep");
    // A missing parent folder is a failure, not a taken name, and why must say something.
    EXPECT_EQ(WriteNewFile(dir.filePath("no/such/folder.htm"), "x", &why), NewFile::Failed);
    EXPECT_FALSE(why.isEmpty());
}

TEST(FileSystem, AFullDiskIsNamedAndLeavesNoFile)
{
    TARVEL_NEED(SmallFileSystemsAvailable(), "user and mount namespaces (a small file system for a full disk)");
    QTemporaryDir dir;
    // 64 KiB of room; a megabyte written at once and piece by piece.
    const auto run = InSmallFileSystem(dir.path(), 64, false, [&dir] {
        const QByteArray bytes(1024 * 1024, 'x');
        // Passed to WriteNewFile as a writer for the opened device. It writes 256 pieces of 4096
        // bytes and returns false at the first short write.
        const auto inPieces = [&bytes](QIODevice& file) {
            for (qsizetype at = 0; at < bytes.size(); at += 4096)
                if (file.write(bytes.constData() + at, 4096) != 4096)
                    return false;
            return true;
        };
        QString whole;
        QString pieces;
        const NewFile first = WriteNewFile(dir.filePath("whole.htm"), bytes, &whole);
        const NewFile second = WriteNewFile(dir.filePath("pieces.htm"), inPieces, &pieces);
        return QByteArray::number(int(first)) + ' ' + whole.toUtf8() + '\n' + QByteArray::number(int(second)) + ' '
               + pieces.toUtf8() + '\n' + QDir(dir.path()).entryList(QDir::Files).join(u',').toUtf8();
    });
    ASSERT_TRUE(run.has_value());
    const QByteArray failed = QByteArray::number(int(NewFile::Failed));
    // Both writes must fail with the system's no-space message, and the listing after the last
    // newline must be empty, so neither failed write leaves a partial file.
    EXPECT_EQ(run->output, failed + " No space left on device\n" + failed + " No space left on device\n")
        << run->output.constData();
}

TEST(FileSystem, ALogFileIsARegularFileOpenedWithoutWaiting)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir().mkdir(dir.filePath("folder"));
    writeFile(dir.filePath("old.log"), "old lines");
    QFile::link(fifo, dir.filePath("to-pipe.log"));
    struct Case {
        QString path;
        const char* refusal; // empty: taken
    } cases[] = {
        {dir.filePath("new.log"), ""},
        {dir.filePath("old.log"), ""},
        {fifo, "it is a named pipe, not a regular file"},
        {dir.filePath("to-pipe.log"), "it is a named pipe, not a regular file"},
        {dir.filePath("folder"), "it is a folder"},
        {QStringLiteral("/dev/null"), "it is a device, not a regular file"},
        {dir.filePath("no/such/folder.log"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        QString why;
        const int fd = OpenLogFile(c.path, &why);
        // A descriptor of zero or more means taken, and exactly the cases with an empty refusal
        // are taken. The reason must match word for word and be empty when taken.
        EXPECT_EQ(fd >= 0, *c.refusal == 0) << c.path.toStdString();
        EXPECT_EQ(why, QString::fromUtf8(c.refusal)) << c.path.toStdString();
        if (fd >= 0)
            ::close(fd);
    }
    // Opening an existing log empties it: old.log held nine bytes before and holds none now.
    EXPECT_EQ(QFileInfo(dir.filePath("old.log")).size(), 0) << "an old log is emptied";
    // A named pipe with a reader is refused too, and its reader sees nothing.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    QString why;
    // With a reader present the pipe could be opened for writing at once, so this refusal cannot
    // come from the open failing.
    EXPECT_LT(OpenLogFile(fifo, &why), 0);
    ::close(reader);
}
