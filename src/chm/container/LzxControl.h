#pragma once
// The files that describe the compressed section: "ControlData" (LZXC parameters),
// "ResetTable" (where each frame's data starts and how long the section is) and
// "SpanInfo" (the section's length when there is no reset table).

#include <QByteArray>
#include <QString>

#include <vector>

namespace tarvel::chm {

struct LzxParameters {
    int windowBits = 0;
    qint64 resetIntervalFrames = 0; // the decoder starts afresh every this many 32 KiB frames
};

struct ResetTable {
    qint64 uncompressedLength = 0;
    qint64 compressedLength = 0;
    // Start of each frame's data in the compressed stream; only the entries up to
    // the first one that does not grow.
    std::vector<qint64> frameOffsets;
};

// False with a message for a missing signature, an unknown version, a window size
// out of range or a reset interval of zero.
bool ParseControlData(const QByteArray& bytes, LzxParameters& out, QString* error);
bool ParseResetTable(const QByteArray& bytes, ResetTable& out, QString* error);
bool ParseSpanInfo(const QByteArray& bytes, qint64& uncompressedLength, QString* error);

} // namespace tarvel::chm
