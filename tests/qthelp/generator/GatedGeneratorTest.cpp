#include "qthelp/generator/GatedGenerator.h"
#include "qthelp/generator/PipedFiles.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace tarvel;
using tarvel::test::writeFile;

namespace {

std::vector<GateFile> filesOf(const QString& canGate)
{
    std::vector<GateFile> files;
    for (qsizetype i = 0; i < canGate.size(); ++i)
        files.push_back({i * 10, QStringLiteral("f%1").arg(i), canGate[i] == u'y'});
    return files;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Every group starts with its gate and is complete after its last file in the
// order of extraction; a help with nothing small enough to gate gets no gates.
TEST(PlanGates, GroupsStartWithTheirGateAndCloseAfterTheirLastFile)
{
    struct Case {
        const char* canGate; // y: the file can gate, in the order of extraction
        int groupSize;
        QStringList list;
        std::vector<qsizetype> gates;
        QHash<qsizetype, int> closes;
        qsizetype lastGroupStart;
    };
    const Case cases[] = {
        {"yyyyy", 2, {"f0", "f1", "f2", "f3", "f4"}, {0, 20, 40}, {{10, 0}, {30, 1}, {40, 2}}, 4},
        // The first file that can gate opens the group, before the ones read earlier.
        {"nynnn", 3, {"f1", "f0", "f2", "f3", "f4"}, {10}, {{40, 0}}, 0},
        {"nyynn", 2, {"f1", "f0", "f2", "f3", "f4"}, {10, 20}, {{10, 0}, {40, 1}}, 2},
        {"y", 5, {"f0"}, {0}, {{0, 0}}, 0},
        {"nnn", 2, {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.canGate);
        const GatePlan plan = PlanGates(filesOf(QString::fromLatin1(c.canGate)), c.groupSize);
        EXPECT_EQ(plan.possible(), !c.gates.empty());
        if (!plan.possible())
            continue;
        EXPECT_EQ(plan.fileTexts, c.list);
        EXPECT_EQ(plan.gates, c.gates);
        EXPECT_EQ(plan.closes, c.closes);
        EXPECT_EQ(plan.lastGroupStart, c.lastGroupStart);
    }
}

// A reader that opens the pipes in order gets every byte of every file, an
// empty one and one far larger than a pipe holds included.
TEST(PipedFiles, AReaderInListOrderGetsEveryByte)
{
    QTemporaryDir dir;
    const QStringList paths = {dir.filePath("a/one"), dir.filePath("a/b/two"), dir.filePath("three")};
    PipedFiles pipes(paths);
    std::atomic<bool> told{false};
    pipes.OnAllWritten = [&] { told = true; };
    QString why;
    ASSERT_TRUE(pipes.create(&why)) << qPrintable(why);
    QProcess reader;
    reader.start("/bin/sh", {"-c", QStringLiteral("cat '%1' '%2' '%3'").arg(paths[0], paths[1], paths[2])});
    ASSERT_TRUE(reader.waitForStarted());
    QByteArray large(3 * 1024 * 1024 + 7, 'x');
    for (int i = 0; i < large.size(); i += 4093)
        large[i] = char('a' + i % 26);
    ASSERT_TRUE(pipes.write(0, "first ", false));
    ASSERT_TRUE(pipes.write(0, "file|", true));
    ASSERT_TRUE(pipes.write(1, QByteArray(), true));
    // Out of order or past the list: refused.
    EXPECT_FALSE(pipes.write(0, "late", true));
    EXPECT_FALSE(pipes.write(5, "far", true));
    ASSERT_TRUE(pipes.write(2, large, true));
    ASSERT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.readAllStandardOutput(), "first file|" + large);
    pipes.stop();
    EXPECT_TRUE(pipes.allWritten());
    EXPECT_TRUE(told);
    pipes.removePipes();
    EXPECT_FALSE(QFileInfo::exists(paths[0]));
}

// A writer that waits for a reader who never comes, or whose reader went away,
// ends: stop() returns at once, and nothing kills the program with SIGPIPE.
TEST(PipedFiles, StopEndsAWaitingWriterAndAVanishedReaderFailsTheWrite)
{
    QTemporaryDir dir;
    {
        PipedFiles pipes({dir.filePath("nobody-reads")});
        QString why;
        ASSERT_TRUE(pipes.create(&why));
        ASSERT_TRUE(pipes.write(0, "bytes", true));
        QThread::msleep(100);
        EXPECT_GT(pipes.waitingForReaderMs(), 0);
        QElapsedTimer t;
        t.start();
        pipes.stop();
        EXPECT_LT(t.elapsed(), 2000);
        EXPECT_FALSE(pipes.allWritten());
        EXPECT_FALSE(pipes.write(0, "more", true));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nobody-reads")));

    PipedFiles pipes({dir.filePath("short-read")});
    QString why;
    ASSERT_TRUE(pipes.create(&why));
    QProcess reader;
    reader.start("/bin/sh", {"-c", QStringLiteral("head -c 10 '%1' >/dev/null").arg(dir.filePath("short-read"))});
    ASSERT_TRUE(reader.waitForStarted());
    bool refused = false;
    for (int i = 0; i < 64 && !refused; ++i)
        refused = !pipes.write(0, QByteArray(1024 * 1024, 'z'), false);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(pipes.ended());
    reader.waitForFinished();
}

namespace {

// A stand-in for the generator: reads the files of a list in order, like the
// real one, appending each to "read", and prints a line first and last.
QString writeListReader(const QTemporaryDir& dir, const QStringList& list)
{
    QString script = "echo starting\n: > read\n";
    for (const QString& file : list)
        script += QStringLiteral("[ -e '%1' ] || echo \"missing %1\" >> read\ncat '%1' >> read\n").arg(file);
    script += "echo finished\n";
    const QString path = dir.filePath("list-reader.sh");
    writeFile(path, script.toUtf8());
    return path;
}

} // namespace

// The generator reads past a gate only when its group is written: a file is
// never missing or half written when it gets there, though we write slowly. Its
// lines wait until the caller asks for them.
TEST(GatedGenerator, TheGeneratorPassesAGateOnlyWhenItsGroupIsWritten)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QTemporaryDir dir;
    std::vector<GateFile> files;
    for (int i = 0; i < 9; ++i)
        files.push_back({i, QStringLiteral("d%1/p%2.htm").arg(i % 2).arg(i), true});
    const GatePlan plan = PlanGates(files, 3);
    const QString script = writeListReader(dir, plan.fileTexts);
    GatedGenerator generator(plan, dir.path());
    QString why;
    ASSERT_TRUE(generator.start("/bin/sh", {script}, dir.path(), dir.path(), &why)) << qPrintable(why);
    QByteArray expected;
    for (const GateFile& file : files) {
        const QByteArray bytes = "<" + file.fileText.toUtf8() + ">";
        QThread::msleep(30);
        if (generator.isGate(file.index)) {
            ASSERT_TRUE(generator.fileDone(file.index, bytes));
        } else {
            writeFile(dir.filePath(file.fileText), bytes);
            ASSERT_TRUE(generator.fileDone(file.index));
        }
    }
    for (const QString& text : plan.fileTexts)
        expected += "<" + text.toUtf8() + ">";
    ASSERT_TRUE(generator.waitUntilAllRead({}));
    QStringList lines;
    int exitCode = -1;
    generator.runToEnd(
        [&](const GatedGenerator::Event& event) {
            if (event.kind == GatedGenerator::Event::Line)
                lines << event.text;
            if (event.kind == GatedGenerator::Event::Done)
                exitCode = event.exitCode;
        },
        {});
    EXPECT_EQ(lines, QStringList({"starting", "finished"}));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(readFile(dir.filePath("read")), expected);
}

// A generator that reads the files in another order waits at a gate we do not
// write, and we at another: it is given up once it has done nothing for the
// stall limit. One that ends early is noticed at the next gate.
TEST(GatedGenerator, AGeneratorThatWaitsElsewhereOrEndsEarlyIsGivenUp)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QTemporaryDir dir;
    const std::vector<GateFile> files = {{0, "a.htm", true}, {1, "b.htm", true}, {2, "c.htm", true}};
    const GatePlan plan = PlanGates(files, 1);
    ASSERT_EQ(plan.gates.size(), 3u);
    {
        writeFile(dir.filePath("backwards.sh"), "cat c.htm b.htm a.htm > /dev/null\n");
        GatedGenerator generator(plan, dir.path());
        generator.setStallLimitMs(300);
        QString why;
        ASSERT_TRUE(generator.start("/bin/sh", {dir.filePath("backwards.sh")}, dir.path(), dir.path(), &why));
        QElapsedTimer t;
        t.start();
        bool reading = true;
        for (const GateFile& file : files)
            reading = reading && generator.fileDone(file.index, "x");
        EXPECT_FALSE(generator.waitUntilAllRead({}));
        EXPECT_LT(t.elapsed(), 10000);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("a.htm")));
    {
        GatedGenerator generator(plan, dir.path());
        QString why;
        ASSERT_TRUE(generator.start("/bin/sh", {"-c", "echo bye; exit 3"}, dir.path(), dir.path(), &why));
        QThread::msleep(300);
        EXPECT_FALSE(generator.fileDone(0, "x"));
        EXPECT_FALSE(generator.waitUntilAllRead({}));
        generator.abandon();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("a.htm")));
}
