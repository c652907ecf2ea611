#include "chm/container/LzxControl.h"

#include "chm/container/LittleEndian.h"
#include "chm/container/LzxDecoder.h"

#include <limits>

namespace tarvel::chm {

namespace {
constexpr qint64 kFrame = LzxDecoder::kFrameSize;

// Largest count a 64-bit value may have and still be a length or offset.
bool fitsLength(quint64 v)
{
    return v <= static_cast<quint64>(std::numeric_limits<qint64>::max() / 2);
}
} // namespace

bool ParseControlData(const QByteArray& bytes, LzxParameters& out, QString* error)
{
    // DWORD count, "LZXC", version, reset interval, window size, ...
    if (bytes.size() < 20 || bytes.mid(4, 4) != "LZXC") {
        *error = QStringLiteral("the compression parameters are missing or damaged");
        return false;
    }
    const uchar* p = bytesOf(bytes.constData());
    const quint32 version = le32(p + 8);
    quint64 resetInterval = le32(p + 12);
    quint64 windowSize = le32(p + 16);
    if (version == 2) {
        // Version 2 counts both in 32 KiB frames, version 1 in bytes.
        resetInterval *= kFrame;
        windowSize *= kFrame;
    } else if (version != 1) {
        *error = QStringLiteral("unknown compression parameters version %1").arg(version);
        return false;
    }
    int bits = 0;
    while (bits <= LzxDecoder::kMaxWindowBits && (quint64{1} << bits) != windowSize)
        ++bits;
    if (bits < LzxDecoder::kMinWindowBits || bits > LzxDecoder::kMaxWindowBits) {
        *error = QStringLiteral("unsupported compression window of %1 bytes").arg(windowSize);
        return false;
    }
    if (resetInterval == 0 || resetInterval % kFrame != 0) {
        *error = QStringLiteral("invalid compression reset interval of %1 bytes").arg(resetInterval);
        return false;
    }
    out.windowBits = bits;
    out.resetIntervalFrames = static_cast<qint64>(resetInterval / kFrame);
    return true;
}

bool ParseResetTable(const QByteArray& bytes, ResetTable& out, QString* error)
{
    // version, entry count, entry size, table offset, uncompressed length (QWORD),
    // compressed length (QWORD), frame length (QWORD), then the entries.
    if (bytes.size() < 0x28) {
        *error = QStringLiteral("the compression reset table is too short");
        return false;
    }
    const uchar* p = bytesOf(bytes.constData());
    const quint64 count = le32(p + 4);
    const quint64 entrySize = le32(p + 8);
    const quint64 tableOffset = le32(p + 12);
    const quint64 uncompressed = le64(p + 16);
    const quint64 compressed = le64(p + 24);
    const quint64 frameLength = le64(p + 32);
    if (frameLength != kFrame || (entrySize != 4 && entrySize != 8) || !fitsLength(uncompressed)
        || !fitsLength(compressed)) {
        *error = QStringLiteral("the compression reset table is damaged");
        return false;
    }
    const quint64 size = static_cast<quint64>(bytes.size());
    // Keep the entries that are there; a table cut short still serves its first frames.
    quint64 available = tableOffset <= size ? (size - tableOffset) / entrySize : 0;
    if (available > count)
        available = count;
    out.uncompressedLength = static_cast<qint64>(uncompressed);
    out.compressedLength = static_cast<qint64>(compressed);
    out.frameOffsets.clear();
    out.frameOffsets.reserve(available);
    for (quint64 i = 0; i < available; ++i) {
        const uchar* e = p + tableOffset + i * entrySize;
        const quint64 offset = entrySize == 8 ? le64(e) : le32(e);
        if (!fitsLength(offset))
            break;
        // Each frame's data follows the previous frame's, so offsets grow. One that
        // does not is damage, or a table made to decode the same bytes again and
        // again as frame after frame: the entries from there on are not used, and
        // the frames they name are reached only by decoding on from an earlier one.
        if (!out.frameOffsets.empty() && static_cast<qint64>(offset) <= out.frameOffsets.back())
            break;
        out.frameOffsets.push_back(static_cast<qint64>(offset));
    }
    return true;
}

bool ParseSpanInfo(const QByteArray& bytes, qint64& uncompressedLength, QString* error)
{
    if (bytes.size() < 8) {
        *error = QStringLiteral("the compressed section's length is missing");
        return false;
    }
    const quint64 v = le64(bytesOf(bytes.constData()));
    if (!fitsLength(v)) {
        *error = QStringLiteral("the compressed section's length is invalid");
        return false;
    }
    uncompressedLength = static_cast<qint64>(v);
    return true;
}

} // namespace tarvel::chm
