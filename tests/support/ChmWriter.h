#pragma once
// Writes small, valid help-file containers (ITSF version 3) for tests: each file
// stored as is in section 0 or, when marked compressed, in section 1 as LZX
// "uncompressed" blocks with a real reset table. Lets tests put byte fixtures
// (#SYSTEM, #WINDOWS, sitemaps, B-trees) into a container that the reader and
// the reference tools (7z, chmlib) open.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace tarvel::test {

struct ChmWriterFile {
    // Path inside the container: "#SYSTEM", "html\\page.htm" or "html/page.htm".
    // A path ending in a separator makes an (empty) folder entry.
    QString path;
    QByteArray bytes;
    // Store in the compressed section (LZX) instead of section 0.
    bool compressed = false;
    // With a raw section (ChmWriterOptions::rawSection) a compressed file has no
    // bytes of its own: it names this range of the section, which files may share.
    // So does a stored file without bytes and with a length: a range of section 0
    // (the bytes of the stored files before it, in order), whatever its length.
    qint64 sectionOffset = 0;
    qint64 sectionLength = 0;
};

// A compressed section given as it is, for crafted containers: the LZX stream, the
// length the reset table and SpanInfo claim, and the reset table's frame offsets.
struct ChmWriterRawSection {
    QByteArray content;
    quint64 claimedLength = 0;
    std::vector<quint64> frameOffsets;
};

struct ChmWriterOptions {
    // The LZX decoder restarts every this many 32 KiB frames.
    int resetIntervalFrames = 2;
    // Window of 2^windowBits bytes (15 to 21).
    int windowBits = 16;
    // Directory entries sorted as help compilers write them (ASCII case ignored);
    // false keeps the given order, folders before their first file.
    bool sortDirectory = true;
    // Imitate Free Pascal's writer: the second header GUID repeats the first and the
    // directory header names chunk 1 as the first listing chunk.
    bool freePascalQuirks = false;
    // Listing chunk size; small values force several chunks and an index chunk.
    int chunkSize = 4096;
    quint32 lcid = 0x0409;
    std::optional<ChmWriterRawSection> rawSection;
};

QByteArray WriteChm(const QList<ChmWriterFile>& files, const ChmWriterOptions& options = {});

} // namespace tarvel::test
