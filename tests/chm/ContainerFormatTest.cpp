// The container's structures on bytes in memory: encoded integers, the file
// header, listing chunks and the directory, including the quirks of Free
// Pascal's writer and damaged or truncated input.

#include "chm/container/Container.h"
#include "chm/container/Encint.h"
#include "support/ChmWriter.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tarvel::chm;
using tarvel::test::ChmWriterFile;
using tarvel::test::ChmWriterOptions;
using tarvel::test::WriteChm;

namespace {

// Emits seven bits per byte, most significant group first, and sets the top bit on every byte but
// the last: 128 becomes groups 0x01, 0x00 and then bytes 0x81 0x00, the same as the hand-written
// case in EncodedIntegers.
QByteArray encint(quint64 v)
{
    QByteArray groups;
    // The do-while gives zero one group, the single byte 0x00, rather than no bytes at all.
    do {
        groups.prepend(static_cast<char>(v & 0x7F));
        v >>= 7;
    } while (v != 0);
    for (qsizetype i = 0; i + 1 < groups.size(); ++i)
        groups[i] = static_cast<char>(groups[i] | 0x80);
    return groups;
}

// Name length, name, section, offset and length, each number in the encoding above, in the order
// ParseListingChunk reads them back in ListingChunksKeepWhatPrecedesDamage.
QByteArray entry(const QByteArray& name, quint64 section, quint64 offset, quint64 length)
{
    return encint(static_cast<quint64>(name.size())) + name + encint(section) + encint(offset) + encint(length);
}

// A listing chunk of 256 bytes holding the given entry bytes and entry count.
QByteArray listingChunk(const QByteArray& entries, int count, int chunkSize = 256)
{
    // The 20-byte header is the signature plus four little-endian 32-bit fields: free space, zero,
    // and two all-ones fields at offsets 12 and 16, where
    // EveryListingChunkIsReadWhateverTheHeaderSays writes to break the chain. With 40 bytes of
    // entries in 256, the free space is 196.
    QByteArray c("PMGL");
    const int freeSpace = chunkSize - 20 - static_cast<int>(entries.size());
    for (quint32 v : {static_cast<quint32>(freeSpace), 0u, 0xFFFFFFFFu, 0xFFFFFFFFu})
        for (int i = 0; i < 4; ++i)
            c.append(static_cast<char>(v >> (8 * i)));
    c += entries;
    c.append(QByteArray(chunkSize - c.size(), '\0'));
    // The count goes little-endian into the last two bytes and is never checked against the
    // entries, so a case can claim more entries than it holds.
    c[chunkSize - 2] = static_cast<char>(count & 0xFF);
    c[chunkSize - 1] = static_cast<char>(count >> 8);
    return c;
}

// Default options over an in-memory source; on failure the result is null and error says why.
std::unique_ptr<Container> openBytes(const QByteArray& bytes, QString* error)
{
    return Container::open(std::make_unique<MemorySource>(bytes), error);
}

// Entry names in the order the container lists them, decoded as UTF-8.
QStringList names(const Container& c)
{
    QStringList out;
    for (const DirectoryEntry& e : c.entries())
        out << QString::fromUtf8(e.name);
    return out;
}

// Overwrites four bytes in place, least significant first; the range must already lie inside b.
void put32(QByteArray& b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i));
}

} // namespace

TEST(ContainerFormat, EncodedIntegers)
{
    struct Case {
        QByteArray bytes;
        bool ok;
        qint64 value;
        int consumed;
    };
    // 63 bits take exactly nine groups of seven, so the largest qint64 takes nine bytes, while
    // 2^63 needs a tenth group and must be refused.
    const qint64 max = std::numeric_limits<qint64>::max();
    const Case cases[] = {
        {QByteArray("\x00", 1), true, 0, 1},
        {QByteArray("\x7F"), true, 127, 1},
        {QByteArray("\x81\x00", 2), true, 128, 2},
        {QByteArray("\x80\x80\x01"), true, 1, 3}, // leading empty groups
        {QByteArray("\x05\x06"), true, 5, 1},     // stops after the first byte without the top bit
        {encint(static_cast<quint64>(max)), true, max, 9},
        {encint(static_cast<quint64>(max) + 1), false, 0, 0}, // 2^63 does not fit
        {QByteArray(12, '\xFF') + '\x7F', false, 0, 0},       // far too long
        {QByteArray("\x80\x80"), false, 0, 0},                // runs past the end
        {QByteArray(), false, 0, 0},
    };
    for (const Case& c : cases) {
        // ReadEncint advances p past what it consumed, so p - start gives the byte count checked
        // below.
        const uchar* p = reinterpret_cast<const uchar*>(c.bytes.constData());
        const uchar* const start = p;
        // Starting at -1 means an expected value of 0 only passes if the read really wrote v.
        qint64 v = -1;
        const bool ok = ReadEncint(p, start + c.bytes.size(), v);
        EXPECT_EQ(ok, c.ok) << c.bytes.toHex().constData();
        if (ok) {
            EXPECT_EQ(v, c.value) << c.bytes.toHex().constData();
            EXPECT_EQ(p - start, c.consumed) << c.bytes.toHex().constData();
        } else {
            // A failed read must leave the cursor where it was, so a caller can report or skip
            // from a known position.
            EXPECT_EQ(p, start) << "a failed read does not advance";
        }
    }
}

TEST(ContainerFormat, ListingChunksKeepWhatPrecedesDamage)
{
    // Two well-formed entries. The second case keeps the first entry and then claims a 200-byte
    // name with two bytes left, and the third sends eleven encoded-integer bytes as an offset,
    // more than 63 bits can hold.
    const QByteArray good = entry("/a.htm", 1, 10, 20) + entry("/b.htm", 0, 0, 5);
    struct Case {
        const char* name;
        QByteArray chunk;
        bool ok;
        QStringList names;
    };
    const Case cases[] = {
        {"two entries", listingChunk(good, 2), true, {"/a.htm", "/b.htm"}},
        {"name running past the entries",
         listingChunk(entry("/a.htm", 0, 0, 1) + encint(200) + "/x", 2),
         false,
         {"/a.htm"}},
        {"offset too large for 63 bits",
         listingChunk(
             entry("/a.htm", 0, 0, 1) + encint(2) + "/x" + encint(0) + QByteArray(10, '\xFF') + '\x01' + encint(1), 2),
         false,
         {"/a.htm"}},
        {"count larger than the entries", listingChunk(good, 9), false, {"/a.htm", "/b.htm"}},
        {"not a listing chunk", QByteArray("PMGI") + listingChunk(good, 2).mid(4), false, {}},
    };
    // ParseListingChunk returns false on damage, yet out must keep every entry parsed before it.
    // With count 9 over two entries both stay, and a chunk with the wrong signature yields none.
    for (const Case& c : cases) {
        std::vector<DirectoryEntry> out;
        EXPECT_EQ(ParseListingChunk(reinterpret_cast<const uchar*>(c.chunk.constData()), c.chunk.size(), out), c.ok)
            << c.name;
        QStringList got;
        for (const DirectoryEntry& e : out)
            got << QString::fromUtf8(e.name);
        EXPECT_EQ(got, c.names) << c.name;
    }
    std::vector<DirectoryEntry> out;
    const QByteArray chunk = listingChunk(good, 2);
    ASSERT_TRUE(ParseListingChunk(reinterpret_cast<const uchar*>(chunk.constData()), chunk.size(), out));
    // The numbers of the first entry, 1, 10 and 20 as built by entry(), must come through
    // unchanged.
    EXPECT_EQ(out[0].section, 1);
    EXPECT_EQ(out[0].offset, 10);
    EXPECT_EQ(out[0].length, 20);
}

TEST(ContainerFormat, HeadersThatDoNotOpen)
{
    const QByteArray valid = WriteChm({{"a.htm", "x"}});
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message; // part of the error
    };
    // The field at offset 4 is the version; the reader must name the unknown value, here 4, in its
    // error.
    QByteArray version4 = valid;
    put32(version4, 4, 4);
    QByteArray farDirectory = valid;
    // Moves the field at 0x48, which this case treats as the directory's position, far past the
    // end of the small file.
    put32(farDirectory, 0x48, 0x7FFFFFF0);
    QByteArray noItsp = valid;
    // Corrupts the four signature bytes at 0x78, where the directory header starts.
    noItsp.replace(0x78, 4, "XXXX");
    QByteArray chunkSizeZero = valid;
    // The field 0x10 into the directory header is the chunk size; zero must be refused, not
    // divided by or looped on.
    put32(chunkSizeZero, 0x78 + 0x10, 0);
    const Case cases[] = {
        {"empty", QByteArray(), "not a compiled help file"},
        {"another format", QByteArray("PK\x03\x04") + QByteArray(200, '\0'), "not a compiled help file"},
        {"header cut short", valid.left(0x40), "not a compiled help file"},
        {"version 3 header without its content offset", valid.left(0x5C), "cut short"},
        {"unknown version", version4, "version 4"},
        {"directory past the end", farDirectory, "directory"},
        {"no directory header", noItsp, "directory"},
        {"chunk size of zero", chunkSizeZero, "directory"},
    };
    // Each damaged header must fail to open, and the error must contain the given fragment.
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(openBytes(c.bytes, &error), nullptr) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << c.name << ": " << error.toStdString();
    }
}

TEST(ContainerFormat, EveryListingChunkIsReadWhateverTheHeaderSays)
{
    // Free Pascal names chunk 1 as the first listing chunk and repeats the first
    // GUID; small chunks force several listing chunks and an index chunk.
    QList<ChmWriterFile> files;
    // Forty names in 256-byte chunks cannot fit in one listing chunk, so the writer needs several
    // and an index chunk.
    for (int i = 0; i < 40; ++i)
        files.append({QStringLiteral("page%1.htm").arg(i, 2, 10, QLatin1Char('0')), QByteArray::number(i)});
    ChmWriterOptions options;
    options.chunkSize = 256;
    options.freePascalQuirks = true;
    QByteArray bytes = WriteChm(files, options);

    // Break the chain between the chunks too: it is not followed.
    for (qsizetype at = bytes.indexOf("PMGL"); at >= 0; at = bytes.indexOf("PMGL", at + 4)) {
        put32(bytes, at + 12, 0x12345678);
        put32(bytes, at + 16, 0x7FFFFFFF);
    }
    QString error;
    const auto c = openBytes(bytes, &error);
    ASSERT_NE(c, nullptr) << error.toStdString();
    const QStringList got = names(*c);
    // Fewer than four chunks would make the check below prove little.
    EXPECT_GE(bytes.count("PMGL"), 4) << "the test needs several listing chunks";
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(got.contains(QStringLiteral("/page%1.htm").arg(i, 2, 10, QLatin1Char('0')))) << i;
    // Neither the writer quirks nor the broken links may count as problems.
    EXPECT_TRUE(c->problems().isEmpty());
}

TEST(ContainerFormat, VersionTwoFindsItsContentAfterTheDirectory)
{
    QByteArray bytes = WriteChm({{"a.htm", "stored bytes"}, {"b.htm", "compressed bytes", true}});
    // Version 2 lacks the content-offset field at 0x58, the one the 0x5C truncation case cuts off.
    // Filling it with all ones proves a version-2 reader ignores it and looks right after the
    // directory.
    put32(bytes, 4, 2); // version 2 has no content offset field; the writer puts the content right after
    put32(bytes, 0x58, 0xFFFFFFFF);
    QString error;
    const auto c = openBytes(bytes, &error);
    ASSERT_NE(c, nullptr) << error.toStdString();
    // Only the two written files are checked; other listed names are skipped.
    for (const DirectoryEntry& e : c->entries()) {
        QByteArray out;
        if (e.name == "/a.htm") {
            ASSERT_TRUE(c->read(e, out, &error)) << error.toStdString();
            EXPECT_EQ(out, QByteArray("stored bytes"));
        } else if (e.name == "/b.htm") {
            ASSERT_TRUE(c->read(e, out, &error)) << error.toStdString();
            EXPECT_EQ(out, QByteArray("compressed bytes"));
        }
    }
}

TEST(ContainerFormat, TruncatedFileKeepsTheCompleteChunks)
{
    QList<ChmWriterFile> files;
    for (int i = 0; i < 40; ++i)
        files.append({QStringLiteral("page%1.htm").arg(i, 2, 10, QLatin1Char('0')), QByteArray(100, 'x')});
    ChmWriterOptions options;
    options.chunkSize = 256;
    // Forty pages of 100 bytes with 256-byte chunks spread the directory over several chunks.
    const QByteArray bytes = WriteChm(files, options);
    // The directory starts at 0x78 with an 0x54-byte header; keep two chunks and a half.
    const QByteArray cut = bytes.left(0x78 + 0x54 + 256 * 2 + 128);
    QString error;
    const auto c = openBytes(cut, &error);
    ASSERT_NE(c, nullptr) << error.toStdString();
    const qsizetype pages = names(*c).filter(QStringLiteral("/page")).size();
    EXPECT_GT(pages, 0);
    EXPECT_LT(pages, 40);
    // Exactly one problem is recorded for the cut, not one per lost entry.
    ASSERT_EQ(c->problems().size(), 1);
    EXPECT_TRUE(c->problems()[0].contains(QLatin1String("cut short")));
    // Their data lay past the cut: reading fails cleanly.
    for (const DirectoryEntry& e : c->entries()) {
        QByteArray out;
        if (e.name.startsWith("/page")) {
            EXPECT_FALSE(c->read(e, out, &error)) << e.name.constData();
        }
    }
}

TEST(ContainerFormat, EntriesPastTheFileOrInUnknownSectionsDoNotRead)
{
    // far.htm starts 2^40 bytes in, huge.htm claims 2^62 bytes, odd.htm names section 7, and c.htm
    // wants five bytes of section 1. All four must fail with a reason and leave out empty.
    QByteArray chunk = listingChunk(entry("/far.htm", 0, 1ull << 40, 10) + entry("/huge.htm", 0, 0, 1ull << 62)
                                        + entry("/odd.htm", 7, 0, 1) + entry("/c.htm", 1, 0, 5),
                                    4, 4096);
    QByteArray bytes = WriteChm({{"a.htm", "x"}});
    // Swap the writer's only listing chunk for this one.
    const qsizetype at = bytes.indexOf("PMGL");
    // Replacing 4096 bytes with the 4096-byte chunk leaves every later offset in the file where it
    // was.
    bytes.replace(at, 4096, chunk);
    QString error;
    const auto c = openBytes(bytes, &error);
    ASSERT_NE(c, nullptr) << error.toStdString();
    ASSERT_EQ(c->entries().size(), 4u);
    for (const DirectoryEntry& e : c->entries()) {
        QByteArray out;
        QString why;
        EXPECT_FALSE(c->read(e, out, &why)) << e.name.constData();
        EXPECT_FALSE(why.isEmpty());
        EXPECT_TRUE(out.isEmpty());
    }
}
