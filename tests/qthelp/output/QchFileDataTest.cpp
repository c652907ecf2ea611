// File data as the Qt help file stores it: the length in four bytes,
// big-endian, then a zlib stream that Qt's qUncompress reads back whole,
// whether the file was compressed at once or piece by piece.

#include "qthelp/output/QchWriter.h"

#include <QRandomGenerator>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace tarvel;

namespace {

quint32 storedLength(const QByteArray& data)
{
    return quint32(uchar(data[0])) << 24 | quint32(uchar(data[1])) << 16 | quint32(uchar(data[2])) << 8
           | quint32(uchar(data[3]));
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

} // namespace

TEST(QchFileData, ReadsBackThroughQUncompressAtOnceAndInPieces)
{
    const QByteArray page =
        QByteArray("<p>A paragraph of a help page, as pages repeat their markup.</p>\r\n").repeated(3000);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"one byte", QByteArray("x")},
        {"a page", page},
        {"bytes that do not compress", randomBytes(100 * 1024)},
        {"NUL bytes", QByteArray(70000, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray whole = CompressQchFileData(c.bytes);
        ASSERT_GT(whole.size(), 4);
        EXPECT_EQ(storedLength(whole), quint32(c.bytes.size()));
        EXPECT_EQ(qUncompress(whole), c.bytes);

        QchStreamCompressor pieces;
        for (qsizetype at = 0; at < c.bytes.size(); at += 4093)
            pieces.add(c.bytes.constData() + at, std::min<qsizetype>(4093, c.bytes.size() - at));
        const QByteArray streamed = pieces.finish();
        EXPECT_EQ(storedLength(streamed), quint32(c.bytes.size()));
        EXPECT_EQ(qUncompress(streamed), c.bytes);
    }
    // An empty file is stored as qCompress stores it: its zero length alone.
    EXPECT_EQ(CompressQchFileData(QByteArray()), qCompress(QByteArray()));
    EXPECT_EQ(QchStreamCompressor().finish(), qCompress(QByteArray()));
    // Compressed on several threads at once (a compressor per thread), the same bytes.
    QByteArray onThreads[4];
    {
        std::vector<std::jthread> threads;
        for (QByteArray& out : onThreads)
            threads.emplace_back([&out, &page] {
                for (int i = 0; i < 10; ++i)
                    out = CompressQchFileData(page);
            });
    }
    for (const QByteArray& out : onThreads)
        EXPECT_EQ(out, CompressQchFileData(page));
}
