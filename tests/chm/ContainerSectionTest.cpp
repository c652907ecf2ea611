// The compressed section read through the container: reset intervals and window
// sizes, reads in any order, the frame cache that decodes every frame once, and
// damaged compression parameters, reset tables and content.

#include "chm/container/Container.h"
#include "support/ChmWriter.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace tarvel::chm;
using tarvel::test::ChmWriterFile;
using tarvel::test::ChmWriterOptions;
using tarvel::test::WriteChm;

namespace {

const char kControl[] = "::DataSpace/Storage/MSCompressed/ControlData";
const char kResetTable[] =
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";

QByteArray text(int size, quint32 seed)
{
    QRandomGenerator g(seed);
    QByteArray b(size, Qt::Uninitialized);
    for (char& c : b)
        c = static_cast<char>('a' + g.bounded(26));
    return b;
}

// Files of awkward sizes that together span many frames and reset intervals.
QList<ChmWriterFile> spanningFiles()
{
    QList<ChmWriterFile> files;
    const int sizes[] = {1, 32767, 32768, 32769, 100000, 0, 65536, 5, 250000, 3};
    int i = 0;
    for (int size : sizes) {
        files.append({QStringLiteral("f%1.bin").arg(i), text(size, static_cast<quint32>(i)), true});
        ++i;
    }
    files.append({QStringLiteral("stored.txt"), "kept in section 0", false});
    return files;
}

std::unique_ptr<Container> openBytes(const QByteArray& bytes, qint64 cache = 32 * 1024 * 1024, int threads = 2)
{
    QString error;
    ContainerOptions options;
    options.frameCacheBytes = cache;
    options.decodeThreads = threads;
    auto c = Container::open(std::make_unique<MemorySource>(bytes), &error, options);
    EXPECT_NE(c, nullptr) << error.toStdString();
    return c;
}

// The nice value of every thread of this process but the calling one.
QList<int> otherThreadsNice()
{
    const QString self = QString::number(::syscall(SYS_gettid));
    QList<int> values;
    for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (tid == self || !stat.open(QIODevice::ReadOnly))
            continue;
        // After the name in parentheses: state, then fields 4 to 19; nice is 19.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 16)
            values << fields[16].toInt();
    }
    return values;
}

const DirectoryEntry* find(const Container& c, const QString& path)
{
    const QByteArray name = '/' + path.toUtf8();
    for (const DirectoryEntry& e : c.entries())
        if (e.name == name)
            return &e;
    return nullptr;
}

// Where an entry's bytes start in the container file.
qsizetype absoluteOffset(const Container& c, const char* name)
{
    for (const DirectoryEntry& e : c.entries())
        if (e.name == name)
            return static_cast<qsizetype>(c.header().contentOffset + e.offset);
    return -1;
}

void put32(QByteArray& b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i));
}

} // namespace

TEST(CompressedSection, ResetIntervalsAndWindowSizes)
{
    const QList<ChmWriterFile> files = spanningFiles();
    struct Case {
        int resetInterval;
        int windowBits;
    };
    const Case cases[] = {{1, 15}, {2, 16}, {3, 16}, {4, 17}, {8, 18}, {2, 21}};
    for (const Case& k : cases) {
        ChmWriterOptions options;
        options.resetIntervalFrames = k.resetInterval;
        options.windowBits = k.windowBits;
        // Decoded on the reading thread, and by worker threads ahead of the reads.
        for (int threads : {0, 2}) {
            const auto c = openBytes(WriteChm(files, options), 32 * 1024 * 1024, threads);
            ASSERT_NE(c, nullptr);
            // Backwards, so that most reads restart at a reset point.
            for (qsizetype i = files.size() - 1; i >= 0; --i) {
                const DirectoryEntry* e = find(*c, files[i].path);
                ASSERT_NE(e, nullptr) << files[i].path.toStdString();
                QByteArray out;
                QString error;
                ASSERT_TRUE(c->read(*e, out, &error)) << files[i].path.toStdString() << ": " << error.toStdString();
                EXPECT_EQ(out, files[i].bytes) << files[i].path.toStdString() << " interval " << k.resetInterval
                                               << " window " << k.windowBits << " threads " << threads;
            }
        }
    }
}

TEST(CompressedSection, EveryFrameIsDecodedAboutOnceInAnyOrder)
{
    QList<ChmWriterFile> files;
    for (int i = 0; i < 200; ++i)
        files.append({QStringLiteral("p%1.htm").arg(i), text(5000 + 37 * i, static_cast<quint32>(i)), true});
    qint64 total = 0;
    for (const ChmWriterFile& f : files)
        total += f.bytes.size();
    const qint64 frames = (total + 32767) / 32768;
    const QByteArray bytes = WriteChm(files);

    // A cache of four frames in memory: the rest go to the temporary file.
    for (bool shuffled : {false, true}) {
        for (int threads : {0, 2}) {
            const auto c = openBytes(bytes, 4 * 32768, threads);
            QList<int> order;
            for (int i = 0; i < files.size(); ++i)
                order << i;
            if (shuffled)
                std::shuffle(order.begin(), order.end(), std::mt19937(7));
            // The second round reads frames that were dropped once no unread file
            // needed them: they are decoded again, correctly.
            qint64 afterFirstRound = 0;
            for (int round = 0; round < 2; ++round) {
                for (int i : order) {
                    QByteArray out;
                    QString error;
                    ASSERT_TRUE(c->read(*find(*c, files[i].path), out, &error)) << error.toStdString();
                    ASSERT_EQ(out, files[i].bytes) << i;
                }
                if (round == 0)
                    afterFirstRound = c->framesDecoded();
            }
            // In list order each frame is decoded once. Out of order, reaching a frame means
            // decoding from its reset point (every second frame here), cached or not; frames
            // that unread files still need come back from the temporary file. (Decoding
            // each file from its reset point would take about 300 frames here.)
            if (shuffled) {
                EXPECT_LE(afterFirstRound, 2 * frames) << threads << " threads";
            } else {
                EXPECT_EQ(afterFirstRound, frames) << threads << " threads";
            }
        }
    }
}

// With the container's own memory budget, what the decode threads run ahead
// stays in memory: a long section read in its order writes nothing to the
// temporary file, with reset points every two frames (as help compilers place
// them) or as far apart as the decode threads run ahead.
TEST(CompressedSection, ReadInOrderWithTheDefaultBudgetNothingGoesToDisk)
{
    QList<ChmWriterFile> files;
    for (int i = 0; i < 400; ++i) // 16 MB, about 490 frames
        files.append(
            {QStringLiteral("p%1.htm").arg(i, 4, 10, QChar(u'0')), text(40000, static_cast<quint32>(i)), true});
    for (int interval : {2, 64}) {
        ChmWriterOptions options;
        options.resetIntervalFrames = interval;
        QString error;
        const auto c = Container::open(std::make_unique<MemorySource>(WriteChm(files, options)), &error);
        ASSERT_NE(c, nullptr) << error.toStdString();
        for (const ChmWriterFile& f : files) {
            QByteArray out;
            ASSERT_TRUE(c->read(*find(*c, f.path), out, &error)) << error.toStdString();
            ASSERT_EQ(out, f.bytes) << f.path.toStdString();
        }
        EXPECT_EQ(c->spilledBytes(), 0) << "reset interval " << interval;
    }
}

// On a busy build machine a decode thread that gave way would make the run many
// times slower: the decode threads run at the priority of the thread that reads.
TEST(CompressedSection, DecodeThreadsKeepTheReadersPriority)
{
    QList<ChmWriterFile> files;
    for (int i = 0; i < 200; ++i)
        files.append({QStringLiteral("p%1.htm").arg(i), text(5000 + 37 * i, static_cast<quint32>(i)), true});
    const int base = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    const auto c = openBytes(WriteChm(files), 4 * 32768, 2);
    for (const ChmWriterFile& f : files) {
        QByteArray out;
        QString error;
        ASSERT_TRUE(c->read(*find(*c, f.path), out, &error)) << error.toStdString();
    }
    // The two decode threads (a sanitizer may run a thread of its own too).
    const QList<int> nice = otherThreadsNice();
    EXPECT_GE(nice.size(), 2) << "the two decode threads";
    EXPECT_EQ(nice.count(base), nice.size());
}

TEST(CompressedSection, DamagedParametersFailOnlyTheCompressedFiles)
{
    const QList<ChmWriterFile> files = spanningFiles();
    const QByteArray good = WriteChm(files);
    const auto reference = openBytes(good);
    ASSERT_NE(reference, nullptr);
    const qsizetype control = absoluteOffset(*reference, kControl);
    const qsizetype table = absoluteOffset(*reference, kResetTable);
    ASSERT_GT(control, 0);
    ASSERT_GT(table, 0);

    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        const char* message;
    };
    const Case cases[] = {
        {"reset interval of zero", [&](QByteArray& b) { put32(b, control + 12, 0); }, "reset interval"},
        {"window of 96 KiB", [&](QByteArray& b) { put32(b, control + 16, 3); }, "window"},
        {"window of 4 MiB", [&](QByteArray& b) { put32(b, control + 16, 128); }, "window"},
        {"window of zero", [&](QByteArray& b) { put32(b, control + 16, 0); }, "window"},
        {"no LZXC signature", [&](QByteArray& b) { b[control + 4] = 'X'; }, "parameters"},
        {"unknown parameters version", [&](QByteArray& b) { put32(b, control + 8, 3); }, "version"},
    };
    for (const Case& k : cases) {
        QByteArray bytes = good;
        k.damage(bytes);
        const auto c = openBytes(bytes);
        ASSERT_NE(c, nullptr) << k.name;
        for (const ChmWriterFile& f : files) {
            QByteArray out;
            QString error;
            const bool ok = c->read(*find(*c, f.path), out, &error);
            if (!f.compressed || f.bytes.isEmpty()) {
                EXPECT_TRUE(ok) << k.name << " " << f.path.toStdString();
            } else {
                EXPECT_FALSE(ok) << k.name << " " << f.path.toStdString();
                EXPECT_TRUE(error.contains(QLatin1String(k.message))) << k.name << ": " << error.toStdString();
            }
        }
    }
}

TEST(CompressedSection, ResetTableProblems)
{
    const QList<ChmWriterFile> files = spanningFiles();
    const QByteArray good = WriteChm(files);
    const auto reference = openBytes(good);
    ASSERT_NE(reference, nullptr);
    const qsizetype table = absoluteOffset(*reference, kResetTable);

    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        bool readable; // every file still reads correctly
    };
    const Case cases[] = {
        // Without its name the table is not found; the section's length then comes
        // from SpanInfo and decoding starts at frame 0.
        {"no reset table", [&](QByteArray& b) { b.replace(b.indexOf("InstanceData/ResetTable"), 12, "InstanceXXXX"); },
         true},
        {"frame size not 32 KiB", [&](QByteArray& b) { put32(b, table + 32, 4096); }, true},
        {"entry size of 3", [&](QByteArray& b) { put32(b, table + 8, 3); }, true},
        {"fewer entries than frames", [&](QByteArray& b) { put32(b, table + 4, 3); }, true},
        {"entries past the compressed data",
         [&](QByteArray& b) {
             for (int i = 4; i < 10; ++i)
                 put32(b, table + 0x28 + 8 * i, 0x7FFFFFF0);
         },
         true},
        {"entries pointing at the wrong place",
         [&](QByteArray& b) {
             for (int i = 2; i < 10; ++i)
                 put32(b, table + 0x28 + 8 * i, static_cast<quint32>(40000 + 1000 * i + 1));
         },
         false},
        // Offsets that stop growing are not used: the frames from there on are
        // decoded on from the last reset point before them, which the data allows.
        {"entries that stop growing",
         [&](QByteArray& b) {
             for (int i = 3; i < 10; ++i)
                 put32(b, table + 0x28 + 8 * i, 7);
         },
         true},
    };
    for (const Case& k : cases) {
        QByteArray bytes = good;
        k.damage(bytes);
        const auto c = openBytes(bytes);
        ASSERT_NE(c, nullptr) << k.name;
        bool all = true;
        for (qsizetype i = files.size() - 1; i >= 0; --i) {
            QByteArray out;
            QString error;
            const bool ok = c->read(*find(*c, files[i].path), out, &error);
            if (!ok) {
                EXPECT_FALSE(error.isEmpty());
                EXPECT_TRUE(out.isEmpty() || out.size() < files[i].bytes.size());
            }
            all = all && ok && out == files[i].bytes;
        }
        EXPECT_EQ(all, k.readable) << k.name;
    }
}

TEST(CompressedSection, TruncatedContentKeepsTheEarlierFiles)
{
    const QList<ChmWriterFile> files = spanningFiles();
    const QByteArray good = WriteChm(files);
    const auto reference = openBytes(good);
    ASSERT_NE(reference, nullptr);
    // Cut the file in the middle of the compressed content. The writer places the
    // content before the other system files, right after the section 0 files.
    const qsizetype content = absoluteOffset(*reference, "::DataSpace/Storage/MSCompressed/Content");
    const QByteArray cut = good.left(content + 150000);
    const auto c = openBytes(cut);
    ASSERT_NE(c, nullptr);
    int readable = 0;
    int failed = 0;
    for (const ChmWriterFile& f : files) {
        QByteArray out;
        QString error;
        if (c->read(*find(*c, f.path), out, &error)) {
            EXPECT_EQ(out, f.bytes) << f.path.toStdString();
            ++readable;
        } else {
            ++failed;
        }
    }
    // Control data and reset table lie after the content and were cut off too:
    // nothing compressed reads, but nothing crashes and the stored file still reads.
    EXPECT_GE(readable, 1);
    EXPECT_GE(failed, 1);
}
