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

// An LZX stream (window 32 KiB, no reset after the first frame) that decodes to
// head followed by unit over and over, frames x 32 KiB in all: the first frame is
// stored as it is (head and unit must fit in it), every later one is matches that
// repeat the last unit.size() bytes, 34 bytes a frame. A sitemap of hundreds of
// megabytes (one entry repeated) so takes a few hundred KB.
QByteArray LzxPeriodicText(const QByteArray& head, const QByteArray& unit, qint64 frames,
                           std::vector<quint64>& frameOffsets);

// The text that stream decodes to, its first length bytes.
QByteArray PeriodicText(const QByteArray& head, const QByteArray& unit, qint64 length);

// A help whose compressed section is that text, frames enough for length bytes;
// compressed files name ranges of it, the others are stored in section 0.
QByteArray WritePeriodicTextChm(const QList<ChmWriterFile>& files, const QByteArray& head, const QByteArray& unit,
                                qint64 length);

// A help whose string pools "#STRINGS" and "#URLSTR" are poolBytes of "a" with no
// zero byte, pointed into by `windows` window definitions, `contextPairs` pairs of
// the context map and `keywordPairs` keyword/topic pairs of both keyword trees,
// each at an offset of its own. It has one page, "a.htm", and a contents naming it.
QByteArray EndlessStringPoolChm(qint64 poolBytes, int windows, int contextPairs, int keywordPairs);

// count names of one stored range (section 0) of `bytes` bytes: "/s00000.bin"...
QByteArray OverlappingStoredEntries(int count, qint64 bytes);

// A help with a page "a.htm" and a contents naming it, and two entries whose
// lengths run past the end of their section: "long-stored.htm" (section 0, 2^40
// bytes from offset 0) and "long-compressed.htm" (section 1 of four frames, 2^50
// bytes from offset 100).
QByteArray OverlongEntriesChm();

// count files that all name the same frames x 32 KiB of the section: "/f00000.bin"...
QByteArray OverlappingEntriesBomb(int count, qint64 frames);

// count small files (1,000 bytes each) spread evenly over a section of frames x 32
// KiB, whose paths go to names in section order, plus "/all.bin" covering the whole
// section, which nobody needs to read.
QByteArray SpreadSmallEntries(int count, qint64 frames, int resetInterval, QStringList* names);

} // namespace tarvel::test
