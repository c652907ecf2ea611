#pragma once
// Crafted help files that attack the reader's limits (decompression bombs): built
// by the tests, the benchmark and, once, for the fuzz seeds. Each is a valid
// container whose compressed section says more than it should.

#include "support/ChmWriter.h"

#include <QByteArray>
#include <QStringList>

#include <vector>

namespace tarvel::test {

// An LZX stream (window 32 KiB) that decodes to frames x 32 KiB of one byte at
// nearly the highest ratio LZX allows (34 bytes a frame: 257-byte matches of two
// bits each), restarting every resetInterval frames; frameOffsets gets where each
// frame starts.
QByteArray LzxRepeatedByte(qint64 frames, int resetInterval, std::vector<quint64>& frameOffsets, char byte = 'a');

// A section of that stream with the given files naming ranges of it.
QByteArray WriteRepeatedByteChm(const QList<ChmWriterFile>& files, qint64 frames, int resetInterval);

// One frame of compressed data whose reset table repeats its offset claimedFrames
// times, with the section's length to match: frame after frame would decode the
// same bytes. "/first.htm" lies in frame 0, "/bomb.bin" covers the whole claim.
QByteArray RepeatedOffsetBomb(qint64 claimedFrames);

// count files that all name the same frames x 32 KiB of the section: "/f00000.bin"...
QByteArray OverlappingEntriesBomb(int count, qint64 frames);

// count small files (1,000 bytes each) spread evenly over a section of frames x 32
// KiB, whose paths go to names in section order, plus "/all.bin" covering the whole
// section, which nobody needs to read.
QByteArray SpreadSmallEntries(int count, qint64 frames, int resetInterval, QStringList* names);

} // namespace tarvel::test
