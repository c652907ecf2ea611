/*
 * Reads the ITSF header from the start of the source and checks its signature and version. It
 * takes the directory's offset and length from the header section table. The content offset comes
 * from its own field in version 3, or is the directory's end in version 2.
 */
#include "chm/container/ItsfHeader.h"

#include "chm/container/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tarvel::chm {

namespace {
constexpr int kVersion2Size = 0x58;
constexpr int kVersion3Size = 0x60;
// Offsets up to a quarter of the qint64 range leave room for sums such as offset + length without
// overflow.
constexpr qint64 kMaxOffset = std::numeric_limits<qint64>::max() / 4;
} // namespace

bool ReadItsfHeader(ByteSource& source, ItsfHeader& out, QString* error)
{
    // The buffer is zeroed, so reading only 0x58 bytes of a version 2 header leaves the rest
    // defined.
    uchar h[kVersion3Size] = {};
    const qint64 available = std::min<qint64>(source.size(), kVersion3Size);
    if (available < kVersion2Size || !source.readAt(0, reinterpret_cast<char*>(h), available)
        || std::memcmp(h, "ITSF", 4) != 0) {
        *error = QStringLiteral("it is not a compiled help file (no ITSF header)");
        return false;
    }
    out.version = le32(h + 4);
    if (out.version != 2 && out.version != 3) {
        *error = QStringLiteral("unsupported compiled help file version %1").arg(out.version);
        return false;
    }
    out.lcid = le32(h + 0x14);
    // Header section table: section 0 (file length record) and section 1 (directory).
    const quint64 dirOffset = le64(h + 0x48);
    const quint64 dirLength = le64(h + 0x50);
    if (dirOffset > static_cast<quint64>(kMaxOffset) || dirLength > static_cast<quint64>(kMaxOffset)) {
        *error = QStringLiteral("the directory position in the header is invalid");
        return false;
    }
    out.directoryOffset = static_cast<qint64>(dirOffset);
    out.directoryLength = static_cast<qint64>(dirLength);
    if (out.version >= 3) {
        if (available < kVersion3Size) {
            *error = QStringLiteral("the file header is cut short");
            return false;
        }
        const quint64 content = le64(h + 0x58);
        if (content > static_cast<quint64>(kMaxOffset)) {
            *error = QStringLiteral("the content position in the header is invalid");
            return false;
        }
        out.contentOffset = static_cast<qint64>(content);
    } else {
        // Both terms are at most kMaxOffset, so the sum cannot overflow.
        out.contentOffset = out.directoryOffset + out.directoryLength;
    }
    return true;
}

} // namespace tarvel::chm
