/*
 * Builds a complete CHM container in memory from a list of test files. Each file lands in section
 * 0 as stored bytes, or in section 1, which is LZX-framed as uncompressed blocks and then stored
 * in section 0 as the Content system file. Folder entries are synthesized and the DataSpace system
 * files are appended after the caller's section-0 data. Every entry is then packed into PMGL
 * listing chunks, with one PMGI index chunk when there are several. The headers are written last,
 * because their offsets depend on the finished directory and section sizes. Options can substitute
 * a prebuilt raw section, sort the directory or change header fields.
 */
#include "support/ChmWriter.h"

#include "support/LzxBitWriter.h"

#include <QSet>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace tarvel::test {

namespace {

// Each frame becomes one uncompressed LZX block and one reset-table offset.
constexpr int kFrame = 32768;

// The integer writers are all little-endian; wider values are composed from narrower ones, low
// half first.
void put16(QByteArray& b, quint32 v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}
void put32(QByteArray& b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void put64(QByteArray& b, quint64 v)
{
    put32(b, static_cast<quint32>(v));
    put32(b, static_cast<quint32>(v >> 32));
}
// Most significant 7-bit group first, with the high bit set on all but the last byte; 300 (0x12C)
// gives groups 0x2C, 0x02 and is written as 0x82 0x2C. Zero still writes one byte, and ten groups
// are enough for 64 bits.
void putEncint(QByteArray& b, quint64 v)
{
    char groups[10];
    int n = 0;
    do {
        groups[n++] = static_cast<char>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n > 1)
        b.append(static_cast<char>(groups[--n] | 0x80));
    b.append(groups[0]);
}
// The first three fields are little-endian and d4 is copied as is; the array is sized 9 for the
// literal's null, which is not written.
void putGuid(QByteArray& b, quint32 d1, quint16 d2, quint16 d3, const char (&d4)[9])
{
    put32(b, d1);
    put16(b, d2);
    put16(b, d3);
    b.append(d4, 8);
}
// Writes UTF-16LE code units with no terminator.
void putUtf16(QByteArray& b, const QString& s)
{
    for (QChar c : s)
        put16(b, c.unicode());
}

// Folders and the root entry keep section, offset and length at zero.
struct Entry {
    QByteArray name;
    int section = 0;
    quint64 offset = 0;
    quint64 length = 0;
};

// Backslashes become slashes and a leading slash is ensured, so "a\\b.htm" becomes "/a/b.htm".
QByteArray internalName(const QString& path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    if (!p.startsWith(u'/'))
        p.prepend(u'/');
    return p.toUtf8();
}

// Only A to Z are lowered, so UTF-8 bytes and other characters compare unchanged.
QByteArray lowerAscii(QByteArray s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

// One listing or index chunk: header, entries, free space, quick-reference area.
class ChunkBuilder {
public:
    ChunkBuilder(int chunkSize, bool index) : m_size(chunkSize), m_index(index) {}
    // The check counts the entry about to be added, two bytes per quick-reference slot (count/5 of
    // them) and the two-byte entry count. For example, a fifth entry reserves one slot.
    bool fits(const QByteArray& entry) const
    {
        const int count = m_count + 1;
        const int quickrefs = count / 5;
        return headerSize() + m_entries.size() + entry.size() + 2 + 2 * quickrefs <= m_size;
    }
    void add(const QByteArray& entry)
    {
        // Before every sixth, eleventh and later entry, records where it starts, measured from the
        // end of the header.
        if (m_count > 0 && m_count % 5 == 0)
            m_quickref.push_back(static_cast<quint16>(m_entries.size()));
        m_entries += entry;
        ++m_count;
    }
    int count() const { return m_count; }
    // Free space is the chunk size minus the header and entries. Listing chunks add a zero plus
    // the previous and next chunk numbers, and -1 is written as 0xFFFFFFFF.
    QByteArray finish(qint32 previous, qint32 next) const
    {
        QByteArray c(m_index ? "PMGI" : "PMGL");
        const int used = headerSize() + static_cast<int>(m_entries.size());
        put32(c, static_cast<quint32>(m_size - used));
        if (!m_index) {
            put32(c, 0);
            put32(c, static_cast<quint32>(previous));
            put32(c, static_cast<quint32>(next));
        }
        c += m_entries;
        // Padding to the full chunk size leaves room at the end for the quick-reference offsets
        // (first at size-4, then size-6, and so on) and the entry count.
        c.append(QByteArray(m_size - c.size(), '\0'));
        for (size_t i = 0; i < m_quickref.size(); ++i) {
            const qsizetype at = m_size - 4 - 2 * static_cast<qsizetype>(i);
            c[at] = static_cast<char>(m_quickref[i] & 0xFF);
            c[at + 1] = static_cast<char>(m_quickref[i] >> 8);
        }
        c[m_size - 2] = static_cast<char>(m_count & 0xFF);
        c[m_size - 1] = static_cast<char>(m_count >> 8);
        return c;
    }

private:
    // An index header holds the signature and free space; a listing header adds the zero and the
    // two chunk links.
    int headerSize() const { return m_index ? 8 : 20; }
    int m_size;
    bool m_index;
    QByteArray m_entries;
    int m_count = 0;
    std::vector<quint16> m_quickref;
};

// The LZX stream of the compressed section: one uncompressed block per frame, the
// decoder reset every resetInterval frames; records where each frame starts.
QByteArray compressStored(const QByteArray& data, int resetInterval, std::vector<quint64>& frameOffsets)
{
    // Each frame's byte position in the stream is recorded. A reset frame starts with the one-bit
    // E8 flag. Every block header declares type 3 with a full 32 KiB size, then three repeated
    // offsets of 1. With 40000 bytes, the second frame carries 7232 bytes and 25536 zeros. Empty
    // data gives no frames.
    LzxBitWriter w;
    const qsizetype frames = (data.size() + kFrame - 1) / kFrame;
    for (qsizetype f = 0; f < frames; ++f) {
        frameOffsets.push_back(static_cast<quint64>(w.size()));
        if (f % resetInterval == 0)
            w.bits(0, 1); // no E8 translation
        // Help compilers pad the last frame to the full 32 KiB; some readers insist.
        const int size = static_cast<int>(std::min<qsizetype>(kFrame, data.size() - f * kFrame));
        w.bits(3, 3);
        w.bits(kFrame, 24);
        w.alignForBytes();
        for (int r = 0; r < 3; ++r)
            w.le32(1);
        w.append(QByteArray::fromRawData(data.constData() + f * kFrame, size));
        w.append(QByteArray(kFrame - size, '\0'));
    }
    return w.bytes();
}

} // namespace

QByteArray WriteChm(const QList<ChmWriterFile>& files, const ChmWriterOptions& options)
{
    // Window bits 15 to 21 map onto the window field below, which counts in units of 32 KiB.
    if (options.resetIntervalFrames < 1 || options.windowBits < 15 || options.windowBits > 21 || options.chunkSize < 64
        || options.chunkSize > 65536)
        throw std::invalid_argument("WriteChm: options out of range");

    // Section 1: the compressed files one after the other.
    QByteArray section1;
    std::vector<Entry> entries;
    QSet<QByteArray> names;
    // For "/a/b/c.htm", this adds "/a/" and "/a/b/" once each. The search starts at 1 to skip the
    // leading slash, and a trailing slash is left to the caller.
    auto addFolders = [&](const QByteArray& name) {
        for (qsizetype p = name.indexOf('/', 1); p >= 0 && p + 1 < name.size(); p = name.indexOf('/', p + 1)) {
            const QByteArray folder = name.left(p + 1);
            if (!names.contains(folder)) {
                names.insert(folder);
                entries.push_back(Entry{folder, 0, 0, 0});
            }
        }
    };
    QByteArray section0;
    for (const ChmWriterFile& f : files) {
        const QByteArray name = internalName(f.path);
        addFolders(name);
        // Names ending in a slash are explicit folders, recorded once with zero length.
        if (name.endsWith('/')) {
            if (!names.contains(name)) {
                names.insert(name);
                entries.push_back(Entry{name, 0, 0, 0});
            }
            continue;
        }
        names.insert(name);
        // With a raw section, the given offset and length point into the caller's content. An
        // uncompressed file with no bytes but a length points into section 0 without adding any.
        // Otherwise the bytes are appended at the end of their section.
        if (f.compressed && options.rawSection) {
            entries.push_back(
                Entry{name, 1, static_cast<quint64>(f.sectionOffset), static_cast<quint64>(f.sectionLength)});
        } else if (!f.compressed && f.bytes.isEmpty() && f.sectionLength > 0) {
            entries.push_back(
                Entry{name, 0, static_cast<quint64>(f.sectionOffset), static_cast<quint64>(f.sectionLength)});
        } else if (f.compressed) {
            entries.push_back(
                Entry{name, 1, static_cast<quint64>(section1.size()), static_cast<quint64>(f.bytes.size())});
            section1 += f.bytes;
        } else {
            entries.push_back(
                Entry{name, 0, static_cast<quint64>(section0.size()), static_cast<quint64>(f.bytes.size())});
            section0 += f.bytes;
        }
    }

    // The container's own files, all in section 0.
    auto addSystem = [&](const char* name, const QByteArray& bytes) {
        // System files are appended after every caller file, so offsets already given to caller
        // files stay valid.
        entries.push_back(
            Entry{QByteArray(name), 0, static_cast<quint64>(section0.size()), static_cast<quint64>(bytes.size())});
        section0 += bytes;
    };
    std::vector<quint64> frameOffsets;
    QByteArray content;
    // The span info and reset table report this length, and a raw section can claim one other than
    // its content's.
    quint64 sectionLength = static_cast<quint64>(section1.size());
    if (options.rawSection) {
        content = options.rawSection->content;
        frameOffsets = options.rawSection->frameOffsets;
        sectionLength = options.rawSection->claimedLength;
    } else {
        content = compressStored(section1, options.resetIntervalFrames, frameOffsets);
    }
    QByteArray nameList;
    // The length counts 16-bit words, including itself. Two names, each length-prefixed and
    // null-terminated, give 60 bytes, or 30 words.
    put16(nameList, 0); // length in words, set below
    put16(nameList, 2);
    for (const QString& n : {QStringLiteral("Uncompressed"), QStringLiteral("MSCompressed")}) {
        put16(nameList, static_cast<quint32>(n.size()));
        putUtf16(nameList, n);
        put16(nameList, 0);
    }
    nameList[0] = static_cast<char>((nameList.size() / 2) & 0xFF);
    nameList[1] = static_cast<char>((nameList.size() / 2) >> 8);
    QByteArray control;
    // The leading 6 counts the dwords that follow. The window field is 1 << (bits-15), so 17 bits
    // gives 4.
    put32(control, 6);
    control += "LZXC";
    put32(control, 2);
    put32(control, static_cast<quint32>(options.resetIntervalFrames));
    put32(control, 1u << (options.windowBits - 15));
    put32(control, 1);
    put32(control, 0);
    QByteArray span;
    put64(span, sectionLength);
    QByteArray transformList;
    putUtf16(transformList, QStringLiteral("{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}"));
    QByteArray resetTable;
    // The header of 0x28 bytes is five dwords and three 64-bit values, followed by one 8-byte
    // offset per frame.
    put32(resetTable, 2);
    put32(resetTable, static_cast<quint32>(frameOffsets.size()));
    put32(resetTable, 8);
    put32(resetTable, 0x28);
    put64(resetTable, sectionLength);
    put64(resetTable, static_cast<quint64>(content.size()));
    put64(resetTable, kFrame);
    for (quint64 o : frameOffsets)
        put64(resetTable, o);

    addSystem("::DataSpace/NameList", nameList);
    addSystem("::DataSpace/Storage/MSCompressed/Content", content);
    addSystem("::DataSpace/Storage/MSCompressed/ControlData", control);
    addSystem("::DataSpace/Storage/MSCompressed/SpanInfo", span);
    addSystem("::DataSpace/Storage/MSCompressed/Transform/List", transformList);
    addSystem("::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/"
              "InstanceData/ResetTable",
              resetTable);
    // The root entry goes first and stays first after an ASCII sort, since "/" sorts before
    // letters, digits and "::".
    entries.insert(entries.begin(), Entry{QByteArray("/"), 0, 0, 0});

    // The stable sort leaves names that differ only in case in insertion order.
    if (options.sortDirectory)
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return lowerAscii(a.name) < lowerAscii(b.name); });

    // Listing chunks, and one index chunk naming each listing chunk's first entry.
    std::vector<ChunkBuilder> listing;
    std::vector<QByteArray> firstNames;
    for (const Entry& e : entries) {
        QByteArray bytes;
        putEncint(bytes, static_cast<quint64>(e.name.size()));
        bytes += e.name;
        putEncint(bytes, static_cast<quint64>(e.section));
        putEncint(bytes, e.offset);
        putEncint(bytes, e.length);
        // Starting a chunk records its first name for the index. An entry too large for an empty
        // chunk throws rather than looping.
        if (listing.empty() || !listing.back().fits(bytes)) {
            listing.emplace_back(options.chunkSize, false);
            firstNames.push_back(e.name);
            if (!listing.back().fits(bytes))
                throw std::invalid_argument("WriteChm: a name does not fit in a directory chunk");
        }
        listing.back().add(bytes);
    }
    const int listingCount = static_cast<int>(listing.size());
    QByteArray directory;
    for (int i = 0; i < listingCount; ++i)
        directory += listing[static_cast<size_t>(i)].finish(i == 0 ? -1 : i - 1, i + 1 == listingCount ? -1 : i + 1);
    // An index chunk is written only with several listing chunks. It follows them all, so its
    // number is listingCount, which ITSP names as the root. Only one index chunk is supported.
    const bool withIndex = listingCount > 1;
    if (withIndex) {
        ChunkBuilder index(options.chunkSize, true);
        for (int i = 0; i < listingCount; ++i) {
            QByteArray bytes;
            putEncint(bytes, static_cast<quint64>(firstNames[static_cast<size_t>(i)].size()));
            bytes += firstNames[static_cast<size_t>(i)];
            putEncint(bytes, static_cast<quint64>(i));
            if (!index.fits(bytes))
                throw std::invalid_argument("WriteChm: too many listing chunks for one index chunk");
            index.add(bytes);
        }
        directory += index.finish(-1, -1);
    }
    const int chunkCount = listingCount + (withIndex ? 1 : 0);

    // With two 4096-byte chunks and no index, the directory starts at 0x78, is 0x54+8192 = 8276
    // bytes long, and the content starts at 8396.
    const quint32 headerSize = 0x60;
    const quint32 section0HeaderSize = 0x18;
    const quint32 itspSize = 0x54;
    const quint64 directoryOffset = headerSize + section0HeaderSize;
    const quint64 directoryLength = itspSize + static_cast<quint64>(directory.size());
    const quint64 contentOffset = directoryOffset + directoryLength;
    const quint64 fileSize = contentOffset + static_cast<quint64>(section0.size());

    QByteArray out;
    out += "ITSF";
    put32(out, 3);
    put32(out, headerSize);
    put32(out, 1);
    put32(out, 0x12345678); // time stamp
    put32(out, options.lcid);
    // The two GUIDs differ only in the first field unless the quirk option repeats the first GUID.
    putGuid(out, 0x7C01FD10, 0x7BAA, 0x11D0, "\x9E\x0C\x00\xA0\xC9\x22\xE6\xEC");
    if (options.freePascalQuirks)
        putGuid(out, 0x7C01FD10, 0x7BAA, 0x11D0, "\x9E\x0C\x00\xA0\xC9\x22\xE6\xEC");
    else
        putGuid(out, 0x7C01FD11, 0x7BAA, 0x11D0, "\x9E\x0C\x00\xA0\xC9\x22\xE6\xEC");
    put64(out, headerSize);
    put64(out, section0HeaderSize);
    put64(out, directoryOffset);
    put64(out, directoryLength);
    put64(out, contentOffset);

    // The section-0 header is 24 bytes: 0x01FE, a zero, the file size and two zero dwords.
    put32(out, 0x01FE);
    put32(out, 0);
    put64(out, fileSize);
    put32(out, 0);
    put32(out, 0);

    out += "ITSP";
    put32(out, 1);
    put32(out, itspSize);
    put32(out, 0x0A);
    put32(out, static_cast<quint32>(options.chunkSize));
    put32(out, 2); // quick-reference density
    // Depth is 2 with an index and 1 without. The next field is the root index chunk, or -1 when
    // there is no index.
    put32(out, withIndex ? 2 : 1);
    put32(out, withIndex ? static_cast<quint32>(listingCount) : 0xFFFFFFFF);
    // This field is 0, or 1 under the quirk option with more than one listing chunk; the last
    // listing chunk's number follows it.
    put32(out, options.freePascalQuirks && listingCount > 1 ? 1 : 0);
    put32(out, static_cast<quint32>(listingCount - 1));
    put32(out, 0xFFFFFFFF);
    put32(out, static_cast<quint32>(chunkCount));
    put32(out, options.lcid);
    putGuid(out, 0x5D02926A, 0x212E, 0x11D0, "\x9D\xF9\x00\xA0\xC9\x22\xE6\xEC");
    put32(out, itspSize);
    put32(out, 0xFFFFFFFF);
    put32(out, 0xFFFFFFFF);
    put32(out, 0xFFFFFFFF);

    // The chunks follow ITSP directly and section 0 ends the file, so fileSize is the end of the
    // output.
    out += directory;
    out += section0;
    return out;
}

} // namespace tarvel::test
