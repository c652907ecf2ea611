// Decompression bombs against the container: a section that claims more than its
// compressed bytes can hold, a reset table that repeats one offset, entries far
// larger than memory, decode threads that would run on after the last read, and
// the temporary file of decoded frames. Each fails cleanly or stays bounded; the
// figures of memory and time are in bench/bombs.

#include "chm/container/Container.h"
#include "support/CraftedChm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

using namespace tarvel::chm;
using namespace tarvel::test;

namespace {

constexpr qint64 kFrame = 32768;

std::unique_ptr<Container> openBytes(const QByteArray& bytes, int threads = 2, qint64 cache = 32 * 1024 * 1024,
                                     const QString& spillFolder = QString())
{
    QString error;
    ContainerOptions options;
    options.decodeThreads = threads;
    options.frameCacheBytes = cache;
    options.spillFolder = spillFolder;
    auto c = Container::open(std::make_unique<MemorySource>(bytes), &error, options);
    EXPECT_NE(c, nullptr) << error.toStdString();
    return c;
}

const DirectoryEntry& entry(const Container& c, const char* path)
{
    const QByteArray name = QByteArray("/") + path;
    for (const DirectoryEntry& e : c.entries())
        if (e.name == name)
            return e;
    throw std::runtime_error(std::string("no entry ") + path);
}

struct Outcome {
    bool ok = false;
    QString error;
    QByteArray bytes;
};

Outcome readEntry(Container& c, const char* path)
{
    Outcome o;
    o.ok = c.read(entry(c, path), o.bytes, &o.error);
    return o;
}

// This process holds a file open whose path starts so (its name may be removed).
bool openFileIn(const QString& prefix)
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
        if (n > 0 && QString::fromLocal8Bit(target, n).startsWith(prefix))
            return true;
    }
    return false;
}

// The frames decoded once the decode threads have come to rest (no new frame for
// a while, or a generous bound).
qint64 framesAtRest(Container& c)
{
    qint64 last = c.framesDecoded();
    for (int quiet = 0, rounds = 0; quiet < 4 && rounds < 100; ++rounds) {
        QThread::msleep(50);
        const qint64 now = c.framesDecoded();
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
    return last;
}

} // namespace

TEST(DecompressionBombs, CraftedStreamDecodesWithinTheBound)
{
    // The densest stream the crafted writer makes: the bound on what compressed
    // bytes can hold must leave it readable.
    const qint64 frames = 100;
    std::vector<quint64> offsets;
    const QByteArray stream = LzxRepeatedByte(frames, 16, offsets);
    EXPECT_LE(frames * kFrame, stream.size() * Container::kMaxExpansion);
    EXPECT_GT(frames * kFrame, stream.size() * 800) << "the crafted stream is no bomb";

    const auto c = openBytes(WriteRepeatedByteChm({{QStringLiteral("all.bin"), {}, true, 0, frames * kFrame},
                                                   {QStringLiteral("tail.bin"), {}, true, 90 * kFrame + 5, 1000}},
                                                  frames, 16));
    ASSERT_NE(c, nullptr);
    for (const char* path : {"all.bin", "tail.bin"}) {
        const Outcome o = readEntry(*c, path);
        ASSERT_TRUE(o.ok) << path << ": " << o.error.toStdString();
        EXPECT_EQ(o.bytes, QByteArray(o.bytes.size(), 'a')) << path;
    }
    EXPECT_EQ(readEntry(*c, "all.bin").bytes.size(), frames * kFrame);
}

TEST(DecompressionBombs, ResetTableRepeatingOneOffset)
{
    // A reset interval of one frame and a table naming offset 0 for every frame would
    // decode the one frame of data again as every frame of the claim.
    struct Case {
        qint64 claimedFrames;
        const char* bombMessage; // why the whole-claim entry fails
    };
    const Case cases[] = {
        // Within what the compressed bytes can hold: the table stops at the repeated
        // offset, and decoding on from frame 0 finds no more data.
        {1000, "ends early"},
        // 3.2 GB from 33 KB: more than the bytes can hold, refused before any decoding.
        {100000, "more than its"},
    };
    for (const Case& k : cases) {
        for (int threads : {0, 2}) {
            SCOPED_TRACE(testing::Message() << k.claimedFrames << " frames, " << threads << " threads");
            const auto c = openBytes(RepeatedOffsetBomb(k.claimedFrames), threads);
            ASSERT_NE(c, nullptr);
            const Outcome bomb = readEntry(*c, "bomb.bin");
            EXPECT_FALSE(bomb.ok);
            EXPECT_TRUE(bomb.error.contains(QLatin1String(k.bombMessage))) << bomb.error.toStdString();
            EXPECT_TRUE(bomb.bytes.isEmpty());
            const Outcome late = readEntry(*c, "late.htm");
            EXPECT_FALSE(late.ok);
            EXPECT_FALSE(late.error.isEmpty());
            // Only the file in the frame that has data reads, and it reads correctly.
            const Outcome first = readEntry(*c, "first.htm");
            ASSERT_TRUE(first.ok) << first.error.toStdString();
            EXPECT_TRUE(first.bytes.startsWith("<html><body><p>The first page"));
            EXPECT_LE(framesAtRest(*c), 3);
        }
    }
}

TEST(DecompressionBombs, ClaimedLengthBeyondTheCompressedBytes)
{
    // A real stream of 100 frames whose section claims 100 times as much: the files in
    // the 100 frames read, a file beyond what the bytes can hold fails with the reason.
    const qint64 frames = 100;
    ChmWriterOptions options;
    options.resetIntervalFrames = 16;
    options.windowBits = 15;
    ChmWriterRawSection raw;
    raw.content = LzxRepeatedByte(frames, 16, raw.frameOffsets);
    raw.claimedLength = static_cast<quint64>(frames * 100 * kFrame);
    options.rawSection = raw;
    const auto c = openBytes(WriteChm({{QStringLiteral("in.bin"), {}, true, 50 * kFrame, 3 * kFrame},
                                       {QStringLiteral("beyond.bin"), {}, true, 5000 * kFrame, 100}},
                                      options));
    ASSERT_NE(c, nullptr);
    const Outcome in = readEntry(*c, "in.bin");
    ASSERT_TRUE(in.ok) << in.error.toStdString();
    EXPECT_EQ(in.bytes, QByteArray(3 * kFrame, 'a'));
    const Outcome beyond = readEntry(*c, "beyond.bin");
    EXPECT_FALSE(beyond.ok);
    EXPECT_EQ(beyond.error, QStringLiteral("the compressed section claims %1 bytes, more than its %2 compressed bytes "
                                           "can hold")
                                .arg(frames * 100 * kFrame)
                                .arg(raw.content.size()));
}

TEST(DecompressionBombs, LargeEntriesPassThroughASinkInPieces)
{
    // Ten entries of 64 MiB sharing one range: each passes through in frame-sized
    // pieces; a sink that refuses stops the read with a message.
    const qint64 frames = 2048;
    const auto c = openBytes(OverlappingEntriesBomb(10, frames));
    ASSERT_NE(c, nullptr);
    for (const char* path : {"f00000.bin", "f00009.bin"}) {
        qint64 total = 0;
        qint64 largest = 0;
        bool allA = true;
        QString error;
        const bool ok = c->read(
            entry(*c, path),
            [&](const char* data, qint64 size) {
                total += size;
                largest = std::max(largest, size);
                allA = allA && std::all_of(data, data + size, [](char ch) { return ch == 'a'; });
                return true;
            },
            &error);
        ASSERT_TRUE(ok) << error.toStdString();
        EXPECT_EQ(total, frames * kFrame);
        EXPECT_LE(largest, kFrame);
        EXPECT_TRUE(allA);
    }
    qint64 taken = 0;
    QString error;
    EXPECT_FALSE(c->read(
        entry(*c, "f00001.bin"),
        [&](const char*, qint64 size) {
            taken += size;
            return taken < 10 * kFrame;
        },
        &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(taken, 10 * kFrame);

    // Stored entries stream too, in pieces.
    QByteArray data(600000, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 % 251);
    const auto stored = openBytes(WriteChm({{QStringLiteral("stored.bin"), data, false}}));
    ASSERT_NE(stored, nullptr);
    QByteArray copy;
    int pieces = 0;
    ASSERT_TRUE(stored->read(
        entry(*stored, "stored.bin"),
        [&](const char* d, qint64 size) {
            copy.append(d, size);
            ++pieces;
            return true;
        },
        &error));
    EXPECT_EQ(copy, data);
    EXPECT_GT(pieces, 1);
}

TEST(DecompressionBombs, DecodingStopsWhenTheReadsStop)
{
    // 200 small files spread over 250 MiB, read backwards, while one unread file
    // covers the whole section and keeps every frame wanted: the decode threads
    // sweep ahead only a bounded distance per read, so they come to rest right
    // after the last read instead of decoding the rest of the section.
    const qint64 frames = 8000;
    QStringList names;
    const QByteArray bytes = SpreadSmallEntries(200, frames, 16, &names);
    const auto c = openBytes(bytes, 2);
    ASSERT_NE(c, nullptr);
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        const Outcome o = readEntry(*c, names[i].toUtf8().constData());
        ASSERT_TRUE(o.ok) << o.error.toStdString();
        ASSERT_EQ(o.bytes, QByteArray(1000, 'a'));
    }
    const qint64 atLastRead = c->framesDecoded();
    const qint64 atRest = framesAtRest(*c);
    // Each read decodes at most its stretch of 16 frames and lets the workers go on
    // by at most 64 frames (and a stretch) past what it asked for.
    EXPECT_LE(atRest - atLastRead, 2 * (64 + 16)) << "at the last read " << atLastRead;
}

TEST(DecompressionBombs, SpillFileStaysInItsFolderAndWithinItsLimit)
{
    // A cache of four frames in memory: frames that unread files need go to the
    // temporary file, which lies in the folder given and grows no further than allowed.
    const qint64 frames = 400;
    QStringList names;
    const QByteArray bytes = SpreadSmallEntries(100, frames, 1000, &names);
    QTemporaryDir spill;
    for (qint64 limit : {qint64(-1), qint64(0), 40 * kFrame}) {
        SCOPED_TRACE(limit);
        const auto c = openBytes(bytes, 0, 4 * kFrame, spill.path());
        ASSERT_NE(c, nullptr);
        if (limit >= 0)
            c->limitSpill(limit);
        bool seenInFolder = false;
        for (qsizetype i = names.size() - 1; i >= 0; --i) {
            const Outcome o = readEntry(*c, names[i].toUtf8().constData());
            ASSERT_TRUE(o.ok) << o.error.toStdString();
            ASSERT_EQ(o.bytes, QByteArray(1000, 'a'));
            if (c->spilledBytes() > 0 && !seenInFolder)
                seenInFolder = openFileIn(spill.path() + QStringLiteral("/tarvel-frames-"));
        }
        if (limit < 0) {
            EXPECT_GT(c->spilledBytes(), 0);
            EXPECT_TRUE(seenInFolder);
        } else {
            EXPECT_LE(c->spilledBytes(), limit);
        }
        EXPECT_TRUE(QDir(spill.path()).isEmpty());
    }
}

TEST(DecompressionBombs, DamagedFrameFailsOnlyTheFilesThatNeedIt)
{
    // Frame 9 of 16 is overwritten; the decoder restarts every 4 frames, so frames 9
    // to 11 cannot be decoded and every other frame can, in any order of reading.
    const qint64 frames = 16;
    QList<ChmWriterFile> files;
    for (int f = 0; f < frames; ++f)
        files.append({QStringLiteral("f%1.bin").arg(f, 2, 10, QLatin1Char('0')), {}, true, f * kFrame, kFrame});
    files.append({QStringLiteral("span08.bin"), {}, true, 8 * kFrame + 100, kFrame});
    files.append({QStringLiteral("span12.bin"), {}, true, 12 * kFrame + 100, kFrame});
    QByteArray bytes = WriteRepeatedByteChm(files, frames, 4);
    std::vector<quint64> offsets;
    const QByteArray stream = LzxRepeatedByte(frames, 4, offsets);
    const qsizetype at = bytes.indexOf(stream);
    ASSERT_GT(at, 0);
    for (quint64 i = offsets[9]; i < offsets[10]; ++i)
        bytes[at + static_cast<qsizetype>(i)] = '\xFF';

    for (int threads : {0, 2}) {
        for (bool backwards : {false, true}) {
            SCOPED_TRACE(testing::Message() << threads << " threads" << (backwards ? ", backwards" : ""));
            const auto c = openBytes(bytes, threads);
            ASSERT_NE(c, nullptr);
            QStringList order;
            for (const ChmWriterFile& f : files)
                order.append(f.path);
            if (backwards)
                std::reverse(order.begin(), order.end());
            for (const QString& path : order) {
                const Outcome o = readEntry(*c, path.toUtf8().constData());
                const bool damaged =
                    path == u"f09.bin" || path == u"f10.bin" || path == u"f11.bin" || path == u"span08.bin";
                EXPECT_EQ(o.ok, !damaged) << path.toStdString() << ": " << o.error.toStdString();
                if (o.ok)
                    EXPECT_EQ(o.bytes, QByteArray(kFrame, 'a')) << path.toStdString();
                else
                    EXPECT_TRUE(o.error.contains(QLatin1String("damaged"))) << o.error.toStdString();
            }
        }
    }
}
