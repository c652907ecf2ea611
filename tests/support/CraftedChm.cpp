/*
 * Builds LZX streams that decode to far more data than they hold, and help containers around them,
 * for tests of decoding limits and cost. putBlock fixes a tree set in which one byte, a 257-byte
 * match, and 128- or 129-byte ending matches each have a short code, so a 32 KiB frame costs a few
 * dozen bytes; LzxRepeatedByte and LzxPeriodicText record each frame's start for the reset table.
 * The Write functions pass such a stream to WriteChm as a raw section. The other builders add file
 * entries that overlap, reach past the section or point into pools built from repeated bytes.
 */
#include "support/CraftedChm.h"

#include "support/KeywordTreeBytes.h"
#include "support/LzxBitWriter.h"

#include <algorithm>
#include <array>

namespace tarvel::test {

namespace {

constexpr qint64 kFrame = 32768;
// 256 literals plus 8 length headers for each position slot.
constexpr int kMainSymbols = 256 + 8 * 30; // window of 32 KiB: 30 position slots
constexpr int kLengthSymbols = 249;
constexpr int kMatchSymbol = 256 + 7; // repeated offset 0, length from the length tree
// 256 frames make 8388608 bytes, under the 24-bit limit of 16777215; 512 would not fit.
constexpr int kFramesPerBlock = 256;  // a block's 24-bit size holds 8 MiB

// Code lengths [first, last) as differences to the previous ones, through a pretree
// in which each of the 20 symbols has a 5-bit code equal to the symbol.
void putLengths(LzxBitWriter& w, const quint8* lengths, quint8* previous, int first, int last)
{
    // Twenty pretree lengths of 5 make every code 5 bits long, so in canonical order the code of
    // each symbol is the symbol itself.
    for (int i = 0; i < 20; ++i)
        w.bits(5, 4);
    for (int x = first; x < last;) {
        int zeros = 0;
        while (x + zeros < last && lengths[x + zeros] == 0)
            ++zeros;
        // Symbol 18 codes 20 to 51 zeros; longer runs go on in the next turn, e.g. 60 zeros become
        // 51 and then 9 through symbol 17.
        if (zeros >= 20) {
            const int n = std::min(zeros, 51);
            w.bits(18, 5);
            w.bits(static_cast<quint32>(n - 20), 5);
            // previous must follow the decoder's view, because the next block's lengths are sent
            // as differences to it.
            std::fill(previous + x, previous + x + n, 0);
            x += n;
        } else if (zeros >= 4) {
            w.bits(17, 5);
            w.bits(static_cast<quint32>(zeros - 4), 4);
            std::fill(previous + x, previous + x + zeros, 0);
            x += zeros;
        } else {
            // Symbols 0 to 16 give (previous minus new) mod 17: from 0 to 1 the symbol is (0 + 17
            // - 1) % 17 = 16.
            w.bits(static_cast<quint32>((previous[x] + 17 - lengths[x]) % 17), 5);
            previous[x] = lengths[x];
            ++x;
        }
    }
}

// Writes a verbatim block header with all tree lengths; the main tree goes as two lists, literals
// then match symbols, each against its own previous lengths.
void putBlock(LzxBitWriter& w, quint32 size, uchar byte, quint8* previousMain, quint8* previousLength)
{
    // Main tree: the byte and the match symbol, one bit each. Length tree: 257-byte
    // matches one bit, the 128 and 129 bytes that end a frame two bits each.
    std::array<quint8, kMainSymbols> main{};
    // With two one-bit codes the canonical order gives the byte code 0 and the match symbol code
    // 1, since the byte is below 263.
    main[byte] = 1;
    main[kMatchSymbol] = 1;
    std::array<quint8, kLengthSymbols> length{};
    // A match's length is 9 plus the length-tree symbol: symbol 248 gives 257, symbols 119 and 120
    // give 128 and 129.
    length[257 - 9] = 1;
    length[128 - 9] = 2;
    length[129 - 9] = 2;
    w.bits(1, 3); // verbatim
    // The size counts decoded bytes, here whole frames of 32768.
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
    // Main code 1 for the match symbol, then length code 0, the only one-bit code, for symbol 248.
    w.bits(0b10, 2);
}
void putMatch128(LzxBitWriter& w)
{
    // Main code 1, then 10, the first two-bit length code, for symbol 119.
    w.bits(0b110, 3);
}
void putMatch129(LzxBitWriter& w)
{
    // Main code 1, then 11 for symbol 120.
    w.bits(0b111, 3);
}

} // namespace

// frameOffsets receives, for each frame, the byte offset in the stream where that frame's bits
// begin.
QByteArray LzxRepeatedByte(qint64 frames, int resetInterval, std::vector<quint64>& frameOffsets, char byte)
{
    LzxBitWriter w;
    std::array<quint8, kMainSymbols> previousMain{};
    std::array<quint8, kLengthSymbols> previousLength{};
    qint64 blockFramesLeft = 0;
    frameOffsets.clear();
    for (qint64 f = 0; f < frames; ++f) {
        frameOffsets.push_back(static_cast<quint64>(w.size()));
        // At a reset the decoder forgets its trees, so the previous lengths are cleared and a new
        // block must start.
        const bool reset = f % resetInterval == 0;
        if (reset) {
            previousMain.fill(0);
            previousLength.fill(0);
            blockFramesLeft = 0;
            w.bits(0, 1); // no E8 translation
        }
        if (blockFramesLeft == 0) {
            // A block never runs across a reset: with interval 64 and f = 70, stretchLeft is 64 -
            // 6 = 58.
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
        // So the next frame's recorded offset starts on a 16-bit word.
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

// The head is cut to length, then the unit repeats and its last copy is cut: head "ab", unit
// "xyz", length 7 give "abxyzxy".
QByteArray PeriodicText(const QByteArray& head, const QByteArray& unit, qint64 length)
{
    QByteArray text = head.left(length);
    text.reserve(length);
    while (text.size() < length)
        text += unit.left(length - text.size());
    return text;
}

QByteArray LzxPeriodicText(const QByteArray& head, const QByteArray& unit, qint64 frames,
                           std::vector<quint64>& frameOffsets)
{
    // The first frame must end in at least one whole unit, since every later match copies from
    // unit.size() bytes back.
    Q_ASSERT(!unit.isEmpty() && head.size() + unit.size() <= kFrame);
    LzxBitWriter w;
    frameOffsets.clear();
    // The first frame as an uncompressed block, whose header sets the repeated
    // offset R0 to the unit's length: every later match repeats one unit.
    frameOffsets.push_back(0);
    w.bits(0, 1); // no E8 translation
    // Block type 3 is uncompressed; its 32768 bytes follow the header after alignment and three
    // 32-bit repeated offsets.
    w.bits(3, 3);
    w.bits(kFrame, 24);
    w.alignForBytes();
    for (int r = 0; r < 3; ++r)
        w.le32(static_cast<quint32>(unit.size()));
    w.append(PeriodicText(head, unit, kFrame));
    std::array<quint8, kMainSymbols> previousMain{};
    std::array<quint8, kLengthSymbols> previousLength{};
    qint64 blockFramesLeft = 0;
    // Later frames never reset, so the trees of one block carry over as differences into the next;
    // 'a' only fills the tree's literal slot, as these frames hold matches only.
    for (qint64 f = 1; f < frames; ++f) {
        frameOffsets.push_back(static_cast<quint64>(w.bytes().size()));
        if (blockFramesLeft == 0) {
            blockFramesLeft = std::min<qint64>(kFramesPerBlock, frames - f);
            putBlock(w, static_cast<quint32>(blockFramesLeft * kFrame), 'a', previousMain.data(),
                     previousLength.data());
        }
        for (int i = 0; i < 127; ++i)
            putMatch257(w);
        putMatch129(w); // 127 * 257 + 129 = 32768
        --blockFramesLeft;
        w.alignToWord();
    }
    return w.bytes();
}

QByteArray WritePeriodicTextChm(const QList<ChmWriterFile>& files, const QByteArray& head, const QByteArray& unit,
                                qint64 length)
{
    // Rounded up to whole frames, at least one: 40000 bytes need 2 frames, 0 bytes still 1.
    const qint64 frames = std::max<qint64>(1, (length + kFrame - 1) / kFrame);
    ChmWriterOptions options;
    options.windowBits = 15;
    // One stretch: the whole text is decoded in order from its first frame.
    options.resetIntervalFrames = static_cast<int>(frames);
    ChmWriterRawSection raw;
    raw.content = LzxPeriodicText(head, unit, frames, raw.frameOffsets);
    raw.claimedLength = static_cast<quint64>(frames * kFrame);
    options.rawSection = std::move(raw);
    return WriteChm(files, options);
}

// Every reset-table entry is 0, so each claimed frame decodes from the one stored frame.
QByteArray RepeatedOffsetBomb(qint64 claimedFrames)
{
    // One frame stored in an uncompressed block: 32 KiB of real data, whose
    // compressed size lets the section hold about a thousand frames.
    const QByteArray page = "<html><body><p>The first page of a help file whose reset table repeats one "
                            "frame offset.</p></body></html>";
    // Spaces pad the page to exactly one frame.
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
    // A reset at every frame makes each claimed frame start afresh from its own, identical offset.
    options.resetIntervalFrames = 1;
    options.windowBits = 15;
    ChmWriterRawSection raw;
    raw.content = w.bytes();
    raw.claimedLength = static_cast<quint64>(claimedFrames * kFrame);
    raw.frameOffsets.assign(static_cast<size_t>(claimedFrames), 0);
    options.rawSection = std::move(raw);
    QList<ChmWriterFile> files;
    // Only first.htm stays within the page's real bytes.
    files.append({QStringLiteral("first.htm"), {}, true, 0, page.size()});
    // late.htm at frame 500 exists only when the claimed section reaches that far.
    if (claimedFrames > 500)
        files.append({QStringLiteral("late.htm"), {}, true, 500 * kFrame, 1000});
    // bomb.bin spans the whole claimed section.
    files.append({QStringLiteral("bomb.bin"), {}, true, 0, claimedFrames * kFrame});
    return WriteChm(files, options);
}

QByteArray EndlessStringPoolChm(qint64 poolBytes, int windows, int contextPairs, int keywordPairs)
{
    // Offsets into the pool, each pair or field its own, spread over the first
    // megabyte (so that each string would run on to the pool's end).
    const auto offsetOf = [](qint64 i) { return quint32((i * 4099) % (1024 * 1024)); };

    QByteArray system;
    // Each record is a 16-bit code, a 16-bit length counting the NUL, then the bytes.
    putU32(system, 3);
    const QByteArray title = "Endless pools";
    putU16(system, 3);
    putU16(system, quint32(title.size() + 1));
    system += title + '\0';
    const QByteArray contents = "contents.hhc";
    putU16(system, 0);
    putU16(system, quint32(contents.size() + 1));
    system += contents + '\0';

    QByteArray windowBytes;
    putU32(windowBytes, quint32(windows));
    // A count of windows and the size of each entry, 196 bytes, come before the entries.
    putU32(windowBytes, 196);
    for (int w = 0; w < windows; ++w) {
        QByteArray entry(196, '\0');
        for (const int field : {8, 20, 96, 100, 108, 156, 160, 164, 168}) {
            QByteArray v;
            // w * 16 + field gives each field of each window its own offset.
            putU32(v, offsetOf(qint64(w) * 16 + field));
            entry.replace(field, 4, v);
        }
        windowBytes += entry;
    }

    QByteArray ivb;
    // The count is in bytes, 8 for each pair that follows.
    putU32(ivb, quint32(contextPairs * 8));
    for (int i = 0; i < contextPairs; ++i) {
        putU32(ivb, quint32(1000 + i));
        putU32(ivb, offsetOf(i));
    }

    // Topic t leads through its own #URLTBL record to its own place in #URLSTR.
    const int topicCount = std::max(1, std::min(keywordPairs, 400));
    QByteArray topics;
    QByteArray urltbl;
    for (int t = 0; t < topicCount; ++t) {
        putU32(topics, 0);
        putU32(topics, 0);
        // Each #TOPICS record takes 16 bytes, its third field the offset of its #URLTBL record:
        // topic 2 gives 24, since #URLTBL records take 12 bytes.
        putU32(topics, quint32(urltbl.size()));
        putU32(topics, 0);
        putU32(urltbl, 0);
        putU32(urltbl, quint32(t));
        putU32(urltbl, offsetOf(t));
    }
    std::vector<std::vector<Entry>> blocks;
    // Each keyword names up to topicCount topics in a block of its own: 1000 pairs with 400 topics
    // give entries of 400, 400 and 200.
    for (int left = keywordPairs, k = 0; left > 0; ++k) {
        Entry e;
        e.keyword = QStringLiteral("keyword %1").arg(k);
        for (int t = 0; t < std::min(left, topicCount); ++t)
            e.topics.push_back(quint32(t));
        left -= int(e.topics.size());
        blocks.push_back({e});
    }
    // Without keywords no B-tree files are added.
    const QByteArray btree = blocks.empty() ? QByteArray() : tree(blocks);

    const QByteArray page = "<html><head><title>A</title></head><body><p>A page.</p></body></html>";
    const QByteArray hhc = "<html><body><ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"A\">"
                           "<param name=\"Local\" value=\"a.htm\"></object></ul></body></html>";
    const qint64 frames = std::max<qint64>(1, (poolBytes + kFrame - 1) / kFrame);
    QList<ChmWriterFile> files = {
        {QStringLiteral("#STRINGS"), {}, true, 0, poolBytes},
        {QStringLiteral("#URLSTR"), {}, true, 0, poolBytes},
        {QStringLiteral("#SYSTEM"), system},
        {QStringLiteral("#WINDOWS"), windowBytes},
        {QStringLiteral("#IVB"), ivb},
        {QStringLiteral("#TOPICS"), topics},
        {QStringLiteral("#URLTBL"), urltbl},
        {QStringLiteral("a.htm"), page},
        {QStringLiteral("contents.hhc"), hhc},
    };
    if (!btree.isEmpty()) {
        files.append({QStringLiteral("$WWKeywordLinks/BTree"), btree});
        files.append({QStringLiteral("$WWAssociativeLinks/BTree"), btree});
    }
    // Resets every 64 frames.
    return WriteRepeatedByteChm(files, frames, 64);
}

QByteArray OverlappingStoredEntries(int count, qint64 bytes)
{
    // The later entries carry no bytes and a length, so every one names the range [0, bytes) of
    // section 0, the first file's bytes.
    QList<ChmWriterFile> files{{QStringLiteral("s00000.bin"), QByteArray(bytes, 's')}};
    for (int i = 1; i < count; ++i)
        files.append({QStringLiteral("s%1.bin").arg(i, 5, 10, QLatin1Char('0')), {}, false, 0, bytes});
    return WriteChm(files);
}

// Lengths of 2^40 and 2^50 bytes run far beyond a section of 4 frames, 131072 bytes.
QByteArray OverlongEntriesChm()
{
    const QByteArray page = "<html><head><title>A</title></head><body><p>A page.</p></body></html>";
    const QByteArray hhc = "<html><body><ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"A\">"
                           "<param name=\"Local\" value=\"a.htm\"></object></ul></body></html>";
    return WriteRepeatedByteChm({{QStringLiteral("a.htm"), page},
                                 {QStringLiteral("contents.hhc"), hhc},
                                 {QStringLiteral("long-stored.htm"), {}, false, 0, qint64(1) << 40},
                                 {QStringLiteral("long-compressed.htm"), {}, true, 100, qint64(1) << 50}},
                                4, 4);
}

QByteArray OverlappingEntriesBomb(int count, qint64 frames)
{
    QList<ChmWriterFile> files;
    // Every entry spans the whole section, so reading all of them decodes it count times.
    for (int i = 0; i < count; ++i)
        files.append({QStringLiteral("f%1.bin").arg(i, 5, 10, QLatin1Char('0')), {}, true, 0, frames * kFrame});
    return WriteRepeatedByteChm(files, frames, 64);
}

QByteArray SpreadSmallEntries(int count, qint64 frames, int resetInterval, QStringList* names)
{
    QList<ChmWriterFile> files;
    // Entries of 1000 bytes spread evenly: 64 frames and 100 entries give a step of 2097152 / 100
    // = 20971 bytes.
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
