#include "support/CraftedChm.h"

#include "support/LzxBitWriter.h"

#include <algorithm>
#include <array>

namespace tarvel::test {

namespace {

constexpr qint64 kFrame = 32768;
constexpr int kMainSymbols = 256 + 8 * 30; // window of 32 KiB: 30 position slots
constexpr int kLengthSymbols = 249;
constexpr int kMatchSymbol = 256 + 7; // repeated offset 0, length from the length tree
constexpr int kFramesPerBlock = 256;  // a block's 24-bit size holds 8 MiB

// Code lengths [first, last) as differences to the previous ones, through a pretree
// in which each of the 20 symbols has a 5-bit code equal to the symbol.
void putLengths(LzxBitWriter& w, const quint8* lengths, quint8* previous, int first, int last)
{
    for (int i = 0; i < 20; ++i)
        w.bits(5, 4);
    for (int x = first; x < last;) {
        int zeros = 0;
        while (x + zeros < last && lengths[x + zeros] == 0)
            ++zeros;
        if (zeros >= 20) {
            const int n = std::min(zeros, 51);
            w.bits(18, 5);
            w.bits(static_cast<quint32>(n - 20), 5);
            std::fill(previous + x, previous + x + n, 0);
            x += n;
        } else if (zeros >= 4) {
            w.bits(17, 5);
            w.bits(static_cast<quint32>(zeros - 4), 4);
            std::fill(previous + x, previous + x + zeros, 0);
            x += zeros;
        } else {
            w.bits(static_cast<quint32>((previous[x] + 17 - lengths[x]) % 17), 5);
            previous[x] = lengths[x];
            ++x;
        }
    }
}

void putBlock(LzxBitWriter& w, quint32 size, uchar byte, quint8* previousMain, quint8* previousLength)
{
    // Main tree: the byte and the match symbol, one bit each. Length tree: 257-byte
    // matches one bit, the 128 and 129 bytes that end a frame two bits each.
    std::array<quint8, kMainSymbols> main{};
    main[byte] = 1;
    main[kMatchSymbol] = 1;
    std::array<quint8, kLengthSymbols> length{};
    length[257 - 9] = 1;
    length[128 - 9] = 2;
    length[129 - 9] = 2;
    w.bits(1, 3); // verbatim
    w.bits(size, 24);
    putLengths(w, main.data(), previousMain, 0, 256);
    putLengths(w, main.data(), previousMain, 256, kMainSymbols);
    putLengths(w, length.data(), previousLength, 0, kLengthSymbols);
}

// Canonical codes of the trees above.
void putLiteral(LzxBitWriter& w)
{
    w.bits(0, 1);
}
void putMatch257(LzxBitWriter& w)
{
    w.bits(0b10, 2);
}
void putMatch128(LzxBitWriter& w)
{
    w.bits(0b110, 3);
}
void putMatch129(LzxBitWriter& w)
{
    w.bits(0b111, 3);
}

} // namespace

QByteArray LzxRepeatedByte(qint64 frames, int resetInterval, std::vector<quint64>& frameOffsets, char byte)
{
    LzxBitWriter w;
    std::array<quint8, kMainSymbols> previousMain{};
    std::array<quint8, kLengthSymbols> previousLength{};
    qint64 blockFramesLeft = 0;
    frameOffsets.clear();
    for (qint64 f = 0; f < frames; ++f) {
        frameOffsets.push_back(static_cast<quint64>(w.size()));
        const bool reset = f % resetInterval == 0;
        if (reset) {
            previousMain.fill(0);
            previousLength.fill(0);
            blockFramesLeft = 0;
            w.bits(0, 1); // no E8 translation
        }
        if (blockFramesLeft == 0) {
            const qint64 stretchLeft = resetInterval - f % resetInterval;
            blockFramesLeft = std::min<qint64>({kFramesPerBlock, stretchLeft, frames - f});
            putBlock(w, static_cast<quint32>(blockFramesLeft * kFrame), static_cast<uchar>(byte), previousMain.data(),
                     previousLength.data());
        }
        // After a reset there is nothing to repeat yet: one literal first.
        if (reset)
            putLiteral(w);
        for (int i = 0; i < 127; ++i)
            putMatch257(w);
        if (reset)
            putMatch128(w); // 1 + 127 * 257 + 128 = 32768
        else
            putMatch129(w); // 127 * 257 + 129 = 32768
        --blockFramesLeft;
        w.alignToWord();
    }
    return w.bytes();
}

QByteArray WriteRepeatedByteChm(const QList<ChmWriterFile>& files, qint64 frames, int resetInterval)
{
    ChmWriterOptions options;
    options.resetIntervalFrames = resetInterval;
    options.windowBits = 15;
    ChmWriterRawSection raw;
    raw.content = LzxRepeatedByte(frames, resetInterval, raw.frameOffsets);
    raw.claimedLength = static_cast<quint64>(frames * kFrame);
    options.rawSection = std::move(raw);
    return WriteChm(files, options);
}

QByteArray RepeatedOffsetBomb(qint64 claimedFrames)
{
    // One frame stored in an uncompressed block: 32 KiB of real data, whose
    // compressed size lets the section hold about a thousand frames.
    const QByteArray page = "<html><body><p>The first page of a help file whose reset table repeats one "
                            "frame offset.</p></body></html>";
    QByteArray frame = page + QByteArray(kFrame - page.size(), ' ');
    LzxBitWriter w;
    w.bits(0, 1);
    w.bits(3, 3);
    w.bits(kFrame, 24);
    w.alignForBytes();
    for (int r = 0; r < 3; ++r)
        w.le32(1);
    w.append(frame);

    ChmWriterOptions options;
    options.resetIntervalFrames = 1;
    options.windowBits = 15;
    ChmWriterRawSection raw;
    raw.content = w.bytes();
    raw.claimedLength = static_cast<quint64>(claimedFrames * kFrame);
    raw.frameOffsets.assign(static_cast<size_t>(claimedFrames), 0);
    options.rawSection = std::move(raw);
    QList<ChmWriterFile> files;
    files.append({QStringLiteral("first.htm"), {}, true, 0, page.size()});
    if (claimedFrames > 500)
        files.append({QStringLiteral("late.htm"), {}, true, 500 * kFrame, 1000});
    files.append({QStringLiteral("bomb.bin"), {}, true, 0, claimedFrames * kFrame});
    return WriteChm(files, options);
}

QByteArray OverlappingEntriesBomb(int count, qint64 frames)
{
    QList<ChmWriterFile> files;
    for (int i = 0; i < count; ++i)
        files.append({QStringLiteral("f%1.bin").arg(i, 5, 10, QLatin1Char('0')), {}, true, 0, frames * kFrame});
    return WriteRepeatedByteChm(files, frames, 64);
}

QByteArray SpreadSmallEntries(int count, qint64 frames, int resetInterval, QStringList* names)
{
    QList<ChmWriterFile> files;
    const qint64 step = frames * kFrame / count;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("p%1.htm").arg(i, 4, 10, QLatin1Char('0'));
        files.append({name, {}, true, i * step, 1000});
        if (names)
            names->append(name);
    }
    files.append({QStringLiteral("all.bin"), {}, true, 0, frames * kFrame});
    return WriteRepeatedByteChm(files, frames, resetInterval);
}

} // namespace tarvel::test
