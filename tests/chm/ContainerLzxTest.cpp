// The LZX decoder on streams built in memory by a tiny encoder with fixed,
// flat Huffman codes: each block type, matches and repeated offsets, frames,
// window wrap, resets, E8 translation, and damaged streams.

#include "chm/container/LzxDecoder.h"
#include "support/LzxBitWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace tarvel::chm;
using tarvel::test::LzxBitWriter;

namespace {

// A complete canonical code in which every symbol has one of two neighbouring lengths.
struct FlatCode {
    // Code lengths and code bits, indexed by symbol.
    std::vector<quint8> lengths;
    std::vector<quint32> codes;
    explicit FlatCode(int n)
    {
        int L = 0;
        while ((1 << L) < n)
            ++L;
        // For n = 20, L is 5, so twelve symbols take four bits and eight take five: 12/16 + 8/32
        // fills the code space exactly. A power of two, such as 8, gives every symbol L bits.
        const int shorter = (1 << L) - n; // symbols of length L - 1
        lengths.resize(static_cast<size_t>(n));
        for (int s = 0; s < n; ++s)
            lengths[static_cast<size_t>(s)] = static_cast<quint8>(s < shorter ? L - 1 : L);
        codes.resize(static_cast<size_t>(n));
        quint32 code = 0;
        // Canonical assignment: shorter lengths first and symbols in order within a length, with
        // consecutive codes, then a shift at each step. For n = 20, symbols 0 to 11 get 0000 to
        // 1011, and the shift turns 12 into 24, so symbol 12 gets 11000.
        for (int len = 1; len <= 16; ++len) {
            for (int s = 0; s < n; ++s)
                if (lengths[static_cast<size_t>(s)] == len)
                    codes[static_cast<size_t>(s)] = code++;
            code <<= 1;
        }
    }
    void put(LzxBitWriter& w, int symbol) const
    {
        w.bits(codes[static_cast<size_t>(symbol)], lengths[static_cast<size_t>(symbol)]);
    }
};

int slotCount(int windowBits)
{
    // Indexed by windowBits - 15, so only window sizes 15 to 21 are valid.
    const int counts[] = {30, 32, 34, 36, 38, 42, 50};
    return counts[windowBits - 15];
}
int extraBits(int slot)
{
    // Slots 0 to 3 carry no extra bits; after that two slots share each count, capped at 17, so
    // slot 4 has one bit and slot 22 has ten.
    return slot < 4 ? 0 : std::min(slot / 2 - 1, 17);
}
quint32 slotBase(int slot)
{
    // Each slot starts where the previous slot's range ends: slot 4 begins at 4, slot 6 at 8, slot
    // 22 at 2048.
    quint32 b = 0;
    for (int i = 0; i < slot; ++i)
        b += 1u << extraBits(i);
    return b;
}

// Writes LZX streams symbol by symbol; the test decides block sizes and matches.
class LzxTestEncoder {
public:
    // Fields initialise in declaration order, so m_mainCount is read only after m_slots is set. A
    // 15-bit window gives 30 slots and 256 + 240 main symbols. The zeroed m_mainPrev and
    // m_lengthPrev make the first block's lengths deltas from zero.
    explicit LzxTestEncoder(int windowBits)
        : m_slots(slotCount(windowBits)), m_mainCount(256 + 8 * m_slots), m_main(m_mainCount), m_length(249),
          m_pretree(20), m_aligned(8), m_mainPrev(static_cast<size_t>(m_mainCount)), m_lengthPrev(249)
    {
    }
    void streamHeader(quint32 e8Size = 0)
    {
        // One flag bit, then the translation size as two 16-bit halves, high half first.
        m_w.bits(e8Size ? 1 : 0, 1);
        if (e8Size) {
            m_w.bits(e8Size >> 16, 16);
            m_w.bits(e8Size & 0xFFFF, 16);
        }
    }
    void verbatimBlock(quint32 size) { block(1, size); }
    void alignedBlock(quint32 size) { block(2, size); }
    void uncompressedBlock(const QByteArray& data, quint32 r0 = 1)
    {
        // Type 3, 24-bit size, then alignment to bytes. Three little-endian repeated offsets
        // follow, R0 from the caller and R1 and R2 set to 1, then the raw data.
        m_w.bits(3, 3);
        m_w.bits(static_cast<quint32>(data.size()), 24);
        m_w.alignForBytes();
        m_w.le32(r0);
        m_w.le32(1);
        m_w.le32(1);
        for (char c : data)
            m_w.byte(static_cast<uchar>(c));
        // An odd length takes one byte of padding so the next block starts on an even byte.
        if (data.size() & 1)
            m_w.byte(0);
    }
    void literal(uchar c) { m_main.put(m_w, c); }
    void literals(const QByteArray& s)
    {
        for (char c : s)
            literal(static_cast<uchar>(c));
    }
    // A match at distance offset, coded through its position slot.
    void match(int length, quint32 offset)
    {
        ASSERT_TRUE(length >= 2 && length <= 257);
        // Slots 0 to 2 are the repeated offsets, so real offsets are sent with 2 added. The loop
        // picks the highest slot whose base does not exceed that value: offset 3 gives 5, which is
        // slot 4 (base 4), with one extra bit holding 1.
        const quint32 formatted = offset + 2;
        int slot = 3;
        while (slot + 1 < m_slots && slotBase(slot + 1) <= formatted)
            ++slot;
        head(length, slot);
        const int extra = extraBits(slot);
        const quint32 rest = formatted - slotBase(slot);
        // In aligned blocks with three or more extra bits, the high bits go out plain and the low
        // three through the aligned tree. Offset 17 gives 19 in slot 8, which has exactly three
        // extra bits, so only the aligned symbol is written.
        if (m_blockType == 2 && extra >= 3) {
            if (extra > 3)
                m_w.bits(rest >> 3, extra - 3);
            m_aligned.put(m_w, static_cast<int>(rest & 7));
        } else if (extra > 0) {
            m_w.bits(rest, extra);
        }
    }
    // A match with repeated offset 0, 1 or 2.
    void repeat(int length, int which)
    {
        ASSERT_TRUE(length >= 2 && length <= 257);
        head(length, which);
    }
    void endFrame() { m_w.alignToWord(); }
    QByteArray bytes() const { return m_w.bytes(); }
    LzxBitWriter& writer() { return m_w; }

private:
    void head(int length, int slot)
    {
        // The main symbol carries the slot and a length header of 0 to 7. Header 7 means length 9
        // or more, and the remainder goes through the length tree: length 257 sends footer 248,
        // the last of its 249 symbols.
        const int header = std::min(length - 2, 7);
        m_main.put(m_w, 256 + slot * 8 + header);
        if (header == 7)
            m_length.put(m_w, length - 2 - 7);
    }
    void lengths(const FlatCode& code, std::vector<quint8>& prev, int first, int last)
    {
        // Each run re-sends all twenty pretree lengths, four bits each, before its deltas.
        for (quint8 l : m_pretree.lengths)
            m_w.bits(l, 4);
        for (int x = first; x < last; ++x) {
            // Each delta is (previous - new) mod 17, so going from 0 to 5 sends 12. prev then
            // takes the new length, because the next block's deltas start from it.
            const int z = (prev[static_cast<size_t>(x)] - code.lengths[static_cast<size_t>(x)] + 17) % 17;
            m_pretree.put(m_w, z);
            prev[static_cast<size_t>(x)] = code.lengths[static_cast<size_t>(x)];
        }
    }
    void block(int type, quint32 size)
    {
        // Recorded so match() knows whether to route low offset bits through the aligned tree.
        m_blockType = type;
        m_w.bits(static_cast<quint32>(type), 3);
        m_w.bits(size, 24);
        if (type == 2)
            for (quint8 l : m_aligned.lengths)
                m_w.bits(l, 3);
        // The main tree goes out as two runs, literals and then match symbols, followed by the
        // length tree.
        lengths(m_main, m_mainPrev, 0, 256);
        lengths(m_main, m_mainPrev, 256, m_mainCount);
        lengths(m_length, m_lengthPrev, 0, 249);
    }

    LzxBitWriter m_w;
    int m_slots;
    int m_mainCount;
    FlatCode m_main, m_length, m_pretree, m_aligned;
    std::vector<quint8> m_mainPrev, m_lengthPrev;
    int m_blockType = 0;
};

struct Decoded {
    bool ok = true;
    QString error;
    QByteArray out;
};

// Decodes frames of the given sizes from the stream; the last one is the section's end.
Decoded decode(const QByteArray& stream, int windowBits, const std::vector<int>& frames,
               const std::vector<int>& resetBefore = {})
{
    // The bit reader covers the whole stream, and one decoder carries its window and state across
    // all the frames.
    MemorySource source(stream);
    BitReader in(&source, 0, stream.size());
    LzxDecoder d(windowBits);
    Decoded r;
    for (size_t i = 0; i < frames.size(); ++i) {
        // A frame whose index is listed starts after a reset of the decoder.
        if (std::find(resetBefore.begin(), resetBefore.end(), static_cast<int>(i)) != resetBefore.end())
            d.reset();
        QByteArray frame(frames[i], '\0');
        // Only the final frame is flagged as the section's end. Decoding stops at the first
        // failing frame and leaves its error in r.error.
        if (!d.decodeFrame(in, reinterpret_cast<uchar*>(frame.data()), frames[i], i + 1 == frames.size(), &r.error)) {
            r.ok = false;
            return r;
        }
        r.out += frame;
    }
    return r;
}

} // namespace

TEST(LzxDecoder, VerbatimLiteralsMatchesAndRepeatedOffsets)
{
    LzxTestEncoder e(15);
    e.streamHeader();
    e.verbatimBlock(27);
    e.literals("abc"); // abc
    e.match(6, 3);     // abcabc  (overlapping copy)
    e.literal('X');    // X
    e.repeat(3, 0);    // R0 = 3: "bcX"?  distance 3 from the end
    e.match(2, 10);    // two bytes from 10 back
    e.repeat(4, 1);    // R1 = 3 (swaps with R0 = 10)
    e.repeat(3, 1);    // R1 is now 10
    e.literals("ZZZZ");
    e.literal('!');
    e.endFrame();
    // Copying byte by byte lets an overlapping match reread bytes it has just written, as the
    // decoder must.
    const QByteArray expected = [] {
        QByteArray s = "abc";
        auto copy = [&s](int len, int off) {
            for (int i = 0; i < len; ++i)
                s.append(s.at(s.size() - off));
        };
        copy(6, 3);
        s.append('X');
        copy(3, 3);
        copy(2, 10);
        copy(4, 3);
        copy(3, 10);
        s.append("ZZZZ!");
        return s;
    }();
    // 3 + 6 + 1 + 3 + 2 + 4 + 3 + 5 literal and match bytes fill exactly the 27 the block
    // declares.
    ASSERT_EQ(expected.size(), 27);
    const Decoded d = decode(e.bytes(), 15, {27});
    ASSERT_TRUE(d.ok) << d.error.toStdString();
    EXPECT_EQ(d.out, expected);
}

TEST(LzxDecoder, AlignedBlockOffsetsAndLongLengths)
{
    // Offsets whose slots have 3 or more extra bits take their low three bits from
    // the aligned-offset tree; lengths over 8 take a footer from the length tree.
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text.append(static_cast<char>('a' + (i * 7) % 26));
    LzxTestEncoder e(16);
    e.streamHeader();
    const quint32 total = 3000 + 200 + 9 + 257;
    e.alignedBlock(total);
    e.literals(text);
    // 2999 + 2 is 3001, in slot 22 with base 2048 and ten extra bits: seven go out plain and three
    // as an aligned symbol.
    e.match(200, 2999); // slot with many extra bits
    e.match(9, 17);     // extra bits == 3: aligned symbol only
    e.match(257, 1234); // longest match
    e.endFrame();
    QByteArray expected = text;
    auto copy = [&expected](int len, int off) {
        for (int i = 0; i < len; ++i)
            expected.append(expected.at(expected.size() - off));
    };
    copy(200, 2999);
    copy(9, 17);
    copy(257, 1234);
    const Decoded d = decode(e.bytes(), 16, {static_cast<int>(total)});
    ASSERT_TRUE(d.ok) << d.error.toStdString();
    EXPECT_EQ(d.out, expected);
}

TEST(LzxDecoder, UncompressedBlockOfOddLengthThenVerbatim)
{
    LzxTestEncoder e(15);
    e.streamHeader();
    // After "helloab", R0 = 5 reaches back to the two 'l's, which gives "helloabll".
    e.uncompressedBlock("hello", 5); // odd length: one byte of padding follows
    e.verbatimBlock(4);
    e.literals("ab");
    e.repeat(2, 0); // R0 comes from the uncompressed block's header: 5 back
    e.endFrame();
    const Decoded d = decode(e.bytes(), 15, {9});
    ASSERT_TRUE(d.ok) << d.error.toStdString();
    EXPECT_EQ(d.out, QByteArray("helloabll"));
}

TEST(LzxDecoder, BlockSpanningFramesAndWindowWrap)
{
    // A 32 KiB window holds exactly one frame, so the second frame's matches
    // reach back across the window's end.
    QByteArray first;
    for (int i = 0; i < 32768; ++i)
        first.append(static_cast<char>(i % 251));
    LzxTestEncoder e(15);
    e.streamHeader();
    e.verbatimBlock(32768 + 300);
    e.literals(first);
    e.endFrame();
    e.literals("0123456789");
    // The second frame starts 32768 bytes in, so after ten literals this match reads from position
    // 2778 of a window that has already wrapped once. Together with the repeat, 290 bytes follow.
    e.match(257, 30000); // source lies in the previous frame, behind the window's wrap point
    e.repeat(33, 0);
    e.endFrame();
    QByteArray expected = first + "0123456789";
    for (int i = 0; i < 290; ++i)
        expected.append(expected.at(expected.size() - 30000));
    const Decoded d = decode(e.bytes(), 15, {32768, 300});
    ASSERT_TRUE(d.ok) << d.error.toStdString();
    EXPECT_EQ(d.out.size(), expected.size());
    EXPECT_EQ(d.out, expected);
}

TEST(LzxDecoder, E8TranslationTurnsAbsoluteCallTargetsRelative)
{
    auto le = [](qint32 v) {
        QByteArray b;
        for (int i = 0; i < 4; ++i)
            b.append(static_cast<char>(static_cast<quint32>(v) >> (8 * i)));
        return b;
    };
    const qint32 size = 100000;
    // The operands sit at 11, 16, 21 and 46, and the input is 55 bytes long, so the last E8, at
    // 45, falls inside the final ten bytes.
    QByteArray input = "0123456789"; // E8 at 10
    input += '\xE8' + le(1000);      // absolute 1000 -> 990
    input += '\xE8' + le(-5);        // at 15: -5 >= -15 -> -5 + size
    input += '\xE8' + le(size + 1);  // at 20: out of range, unchanged
    input += QByteArray(20, 'x');
    input += '\xE8' + le(7); // within the last 10 bytes: unchanged
    input += QByteArray(5, 'y');
    LzxTestEncoder e(15);
    e.streamHeader(static_cast<quint32>(size));
    e.verbatimBlock(static_cast<quint32>(input.size()));
    e.literals(input);
    e.endFrame();
    QByteArray expected = input;
    // Only the first two operands change; the third stays because its target lies past the
    // translation size.
    expected.replace(11, 4, le(990));
    expected.replace(16, 4, le(-5 + size));
    const Decoded d = decode(e.bytes(), 15, {static_cast<int>(input.size())});
    ASSERT_TRUE(d.ok) << d.error.toStdString();
    EXPECT_EQ(d.out.toHex(), expected.toHex());
}

TEST(LzxDecoder, ResetStartsAfreshAtTheNextFrame)
{
    // After a reset the stream starts with a new header and new trees (the previous
    // lengths count as zero), and the data before the reset cannot be referenced.
    QByteArray frame(32768, 'q');
    LzxTestEncoder a(15);
    a.streamHeader();
    a.uncompressedBlock(frame);
    a.endFrame();
    LzxTestEncoder b(15);
    b.streamHeader();
    b.verbatimBlock(4);
    b.literals("new!");
    b.endFrame();
    // The reset falls before frame 1, where the second encoder's fresh header begins.
    const Decoded ok = decode(a.bytes() + b.bytes(), 15, {32768, 4}, {1});
    ASSERT_TRUE(ok.ok) << ok.error.toStdString();
    EXPECT_EQ(ok.out, frame + "new!");

    LzxTestEncoder c(15);
    c.streamHeader();
    c.verbatimBlock(4);
    // Nothing has been decoded since the reset, so distance 100 has no source and decoding must
    // fail.
    c.match(4, 100); // nothing decoded since the reset
    c.endFrame();
    const Decoded bad = decode(a.bytes() + c.bytes(), 15, {32768, 4}, {1});
    EXPECT_FALSE(bad.ok);
}

TEST(LzxDecoder, DamagedStreamsFailCleanly)
{
    struct Case {
        const char* name;
        std::function<QByteArray()> stream;
        int windowBits;
        std::vector<int> frames;
    };
    const std::vector<Case> cases = {
        {"unknown block type",
         [] {
             LzxTestEncoder e(15);
             e.streamHeader();
             // Three bits of 5 give a block type the format does not define.
             e.writer().bits(5, 3);
             e.writer().bits(100, 24);
             e.endFrame();
             return e.bytes();
         },
         15,
         {100}},
        {"match before the start of the data",
         [] {
             LzxTestEncoder e(15);
             e.streamHeader();
             e.verbatimBlock(10);
             e.literals("ab");
             // Distance 3 after only two bytes reaches before the start of the output.
             e.match(8, 3);
             e.endFrame();
             return e.bytes();
         },
         15,
         {10}},
        {"repeated offset of zero from an uncompressed block",
         [] {
             LzxTestEncoder e(15);
             e.streamHeader();
             // R0 = 0 in the block header makes the following repeat a match of distance zero.
             e.uncompressedBlock("abcd", 0);
             e.verbatimBlock(2);
             e.repeat(2, 0);
             e.endFrame();
             return e.bytes();
         },
         15,
         {6}},
        {"match running past the end of a frame",
         [] {
             LzxTestEncoder e(15);
             e.streamHeader();
             // The match starts at 32760 and ends at 32780, across the 32768-byte frame boundary.
             e.verbatimBlock(32768 + 100);
             e.literals(QByteArray(32760, 'a'));
             e.match(20, 1);
             return e.bytes();
         },
         15,
         {32768, 100}},
        {"match running past the end of its block",
         [] {
             LzxTestEncoder e(15);
             e.streamHeader();
             // Three literals plus four matched bytes exceed the five the block declares.
             e.verbatimBlock(5);
             e.literals("abc");
             e.match(4, 1);
             e.endFrame();
             return e.bytes();
         },
         15,
         {5}},
        {"stream cut short",
         [] {
             LzxTestEncoder e(15);
             e.streamHeader();
             // The block declares 1000 bytes but the stream ends after 100 literals.
             e.verbatimBlock(1000);
             e.literals(QByteArray(100, 'a'));
             return e.bytes();
         },
         15,
         {1000}},
        {"uncompressed block cut short",
         [] {
             LzxTestEncoder e(15);
             e.streamHeader();
             e.uncompressedBlock(QByteArray(200, 'z'));
             // 100 bytes keep the block header but only part of its 200 data bytes.
             return e.bytes().left(100);
         },
         15,
         {200}},
        {"over-subscribed pretree",
         [] {
             // Built by hand: a header without translation, a verbatim block of 10 bytes, then a
             // pretree of twenty one-bit codes, ten times more than a one-bit code can hold.
             LzxBitWriter w;
             w.bits(0, 1);
             w.bits(1, 3);
             w.bits(10, 24);
             for (int i = 0; i < 20; ++i)
                 w.bits(1, 4); // twenty codes of one bit
             w.alignToWord();
             return w.bytes();
         },
         15,
         {10}},
        {"empty input", [] { return QByteArray(); }, 15, {10}},
    };
    // Every stream must fail with a non-empty error, not crash or return partial success.
    for (const Case& c : cases) {
        const Decoded d = decode(c.stream(), c.windowBits, c.frames);
        EXPECT_FALSE(d.ok) << c.name;
        EXPECT_FALSE(d.error.isEmpty()) << c.name;
    }
}
