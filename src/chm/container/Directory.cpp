/*
 * Reads the container's directory: ReadDirectory checks the "ITSP" header at the offset the file
 * header gives, takes its header length, chunk size and chunk count, and reads as many whole
 * chunks as the file holds. Index chunks are skipped, and each listing chunk goes to
 * ParseListingChunk, which appends its entries to out.entries. Damage to single chunks is noted in
 * out.problems and stepped over; only a missing or damaged directory header makes the read fail.
 */
#include "chm/container/Directory.h"

#include "chm/container/Encint.h"
#include "chm/container/LittleEndian.h"

#include <cstring>

namespace tarvel::chm {

namespace {
constexpr qint64 kChunkHeader = 0x14;       // "PMGL", free space, 0, previous, next
constexpr qint64 kItspMinimum = 0x30;       // up to the chunk count
constexpr qint64 kMaxChunkSize = 64 * 1024; // real files use 4096
} // namespace

bool ParseListingChunk(const uchar* chunk, qint64 chunkSize, std::vector<DirectoryEntry>& out)
{
    // A chunk must hold at least its header and the two-byte entry count at its end.
    if (chunkSize < kChunkHeader + 2 || std::memcmp(chunk, "PMGL", 4) != 0)
        return false;
    // The entries are followed by free space and the quick-reference area, which
    // ends with the number of entries.
    const quint32 freeSpace = le32(chunk + 4);
    qint64 entriesEnd = chunkSize - 2;
    // The free-space field is used only when it leaves the header and the count in place. For
    // chunkSize 4096 and freeSpace 100 the entries end at 3996; otherwise they may run up to the
    // count.
    if (freeSpace >= 2 && freeSpace <= chunkSize - kChunkHeader)
        entriesEnd = chunkSize - freeSpace;
    const int count = le16(chunk + chunkSize - 2);

    const uchar* p = chunk + kChunkHeader;
    const uchar* const end = chunk + entriesEnd;
    for (int i = 0; i < count; ++i) {
        qint64 nameLength = 0;
        // ReadEncint never reads at or past end, and the length check keeps the name inside the
        // entry area, so a wrong count or length fails here instead of reading past the chunk.
        if (!ReadEncint(p, end, nameLength) || nameLength > end - p)
            return false;
        DirectoryEntry e;
        e.name = QByteArray(reinterpret_cast<const char*>(p), nameLength);
        p += nameLength;
        if (!ReadEncint(p, end, e.section) || !ReadEncint(p, end, e.offset) || !ReadEncint(p, end, e.length))
            return false;
        out.push_back(std::move(e));
    }
    return true;
}

bool ReadDirectory(ByteSource& source, const ItsfHeader& header, Directory& out, QString* error)
{
    uchar h[kItspMinimum];
    if (!source.contains(header.directoryOffset, kItspMinimum)
        || !source.readAt(header.directoryOffset, reinterpret_cast<char*>(h), kItspMinimum)
        || std::memcmp(h, "ITSP", 4) != 0) {
        *error = QStringLiteral("the directory header is missing or damaged");
        return false;
    }
    const qint64 headerLength = le32(h + 8);
    const qint64 chunkSize = le32(h + 0x10);
    const qint64 chunkCount = le32(h + 0x2C);
    // Capping chunkSize keeps the buffer allocated below at 64 KiB at most, whatever the header
    // says.
    if (headerLength < kItspMinimum || chunkSize < kChunkHeader + 2 || chunkSize > kMaxChunkSize) {
        *error = QStringLiteral("the directory header is damaged");
        return false;
    }
    const qint64 first = header.directoryOffset + headerLength;
    // This end is computed from the declared count, even when fewer chunks are present.
    out.chunkAreaEnd = first + chunkCount * chunkSize;
    if (first > source.size()) {
        *error = QStringLiteral("the directory lies past the end of the file");
        return false;
    }
    // A file cut short keeps the chunks that are complete.
    qint64 usable = chunkCount;
    // Example: 10000 bytes after the first chunk, with 4096-byte chunks, leave 2 usable chunks
    // whatever the count says.
    if (usable > (source.size() - first) / chunkSize) {
        usable = (source.size() - first) / chunkSize;
        out.problems << QStringLiteral("the file is cut short: %1 of %2 directory chunks are present")
                            .arg(usable)
                            .arg(chunkCount);
    }
    std::vector<uchar> chunk(static_cast<size_t>(chunkSize));
    for (qint64 i = 0; i < usable; ++i) {
        if (!source.readAt(first + i * chunkSize, reinterpret_cast<char*>(chunk.data()), chunkSize)) {
            out.problems << QStringLiteral("directory chunk %1 cannot be read").arg(i);
            // After a failed read, no later chunk is tried.
            break;
        }
        if (std::memcmp(chunk.data(), "PMGI", 4) == 0)
            continue;
        if (std::memcmp(chunk.data(), "PMGL", 4) != 0) {
            out.problems << QStringLiteral("directory chunk %1 is not a listing or index chunk").arg(i);
            continue;
        }
        if (!ParseListingChunk(chunk.data(), chunkSize, out.entries))
            out.problems << QStringLiteral("directory chunk %1 is damaged").arg(i);
    }
    // Kept for the whole run: no room for entries that never come.
    out.entries.shrink_to_fit();
    return true;
}

} // namespace tarvel::chm
