/*
 * Decodes an LZX stream one output frame at a time into a sliding window. decodeFrame reads the E8
 * header once after each reset(). It then reads block headers through readBlockHeader, which
 * rebuilds the Huffman trees from length differences via readLengths, and fills the frame either
 * by copying raw bytes or through decodeSymbols. decodeSymbols alternates a register-buffered
 * decodeRun with a checked one-symbol-at-a-time decodeRun. The window, the repeated offsets r0-r2,
 * the block's remaining length and the tree lengths carry over from frame to frame until reset()
 * is called. Each finished frame is copied out, and only that copy is E8-translated.
 */
#include "chm/container/LzxDecoder.h"

#include "chm/container/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace tarvel::chm {

namespace {

// Main symbols below 256 are literal bytes; the rest come 8 per position slot.
constexpr int kNumChars = 256;
// A length footer is added to the header value 7 and to kMinMatch, so matches run up to 7 + 248 +
// 2 = 257 bytes.
constexpr int kLengthSymbols = 249;
constexpr int kPretreeSymbols = 20;
constexpr int kMinMatch = 2;
// The slot count of a 2^21 window, the largest, which sizes the slot tables and m_mainLengths.
constexpr int kMaxPositionSlots = 50;
// E8 translation covers only the first gigabyte after a reset.
constexpr qint64 kE8FrameLimit = 32768;

// Position slots needed for each window size from 2^15 to 2^21.
constexpr int kPositionSlots[] = {30, 32, 34, 36, 38, 42, 50};

// Slots 0-3 have no extra bits; from slot 4 on, extra bits are i/2-1 capped at 17, and each base
// is the running sum of 2^extra. For example, slot 4 gets base 4 with 1 bit, slot 5 base 6 with 1
// bit, and slot 6 base 8 with 2 bits.
struct SlotTables {
    int extraBits[kMaxPositionSlots];
    quint32 base[kMaxPositionSlots];
    constexpr SlotTables() : extraBits(), base()
    {
        quint32 b = 0;
        for (int i = 0; i < kMaxPositionSlots; ++i) {
            extraBits[i] = i < 4 ? 0 : std::min(i / 2 - 1, 17);
            base[i] = b;
            b += 1u << extraBits[i];
        }
    }
};
constexpr SlotTables kSlots;

QString damaged(const char* what)
{
    return QStringLiteral("damaged compressed data (%1)").arg(QLatin1String(what));
}

} // namespace

// The main tree size depends on the window; for example, 16 bits gives 32 slots and 256 + 8*32 =
// 512 symbols. m_mainLengths is always sized for the 50-slot maximum.
LzxDecoder::LzxDecoder(int windowBits)
    : m_windowSize(1 << windowBits), m_mainSymbols(kNumChars + 8 * kPositionSlots[windowBits - kMinWindowBits]),
      m_window(static_cast<size_t>(1) << windowBits),
      m_mainLengths(static_cast<size_t>(kNumChars + 8 * kMaxPositionSlots))
{
    reset();
}

void LzxDecoder::reset()
{
    m_windowPos = 0;
    // All three repeated offsets start at 1.
    m_r0 = m_r1 = m_r2 = 1;
    m_blockType = kNoBlock;
    m_blockLength = 0;
    m_blockRemaining = 0;
    m_headerRead = false;
    // Zero disables E8 translation until a header turns it on.
    m_e8Size = 0;
    m_framesSinceReset = 0;
    m_bytesSinceReset = 0;
    // Code lengths are sent as differences to the previous block's, starting from zero.
    std::fill(m_mainLengths.begin(), m_mainLengths.end(), 0);
    m_lengthLengths.fill(0);
}

bool LzxDecoder::decodeFrame(BitReader& in, uchar* out, int frameSize, bool lastFrame, QString* error)
{
    if (frameSize <= 0 || frameSize > kFrameSize) {
        *error = damaged("frame size");
        return false;
    }
    // Read once after each reset: one flag bit and, if it is set, a 32-bit size sent as the high
    // 16 bits and then the low 16.
    if (!m_headerRead) {
        m_e8Size = 0;
        if (in.read(1)) {
            const quint32 high = in.read(16);
            const quint32 low = in.read(16);
            m_e8Size = static_cast<qint32>((high << 16) | low);
        }
        m_headerRead = true;
    }

    // Frames start at multiples of 32 KiB and the window is a power of two of at least 32 KiB, so
    // a whole frame always fits from frameStart without wrapping.
    const int frameStart = m_windowPos;
    // Only the last frame may hold data beyond the section's end.
    const int limit = lastFrame ? kFrameSize : frameSize;
    int produced = 0;
    // A block may span several frames and a frame several blocks, so this loop switches blocks as
    // they run out.
    while (produced < frameSize) {
        if (in.pastEnd()) {
            *error = QStringLiteral("the compressed data ends early");
            return false;
        }
        // The continue makes sure the pastEnd check runs again after each header.
        if (m_blockRemaining == 0) {
            if (!readBlockHeader(in, error))
                return false;
            continue;
        }
        if (m_blockType == kUncompressed) {
            // An uncompressed block copies no more than the rest of the frame; the remainder waits
            // for the next frame.
            const int n = static_cast<int>(std::min<qint64>(m_blockRemaining, frameSize - produced));
            if (!in.readBytes(m_window.data() + frameStart + produced, n)) {
                *error = QStringLiteral("the compressed data ends early");
                return false;
            }
            produced += n;
            m_blockRemaining -= n;
            // An uncompressed block of odd length is followed by one byte of padding.
            if (m_blockRemaining == 0 && (m_blockLength & 1))
                in.skipBytes(1);
        } else if (!decodeSymbols(in, frameStart, produced, frameSize, limit, error)) {
            return false;
        }
    }
    // Bits read past the end mean that the last symbols were decoded from made-up input.
    if (in.pastEnd()) {
        *error = QStringLiteral("the compressed data ends early");
        return false;
    }

    // The copy is taken before translation, so the window keeps the untranslated bytes that later
    // matches refer to.
    std::memcpy(out, m_window.data() + frameStart, static_cast<size_t>(frameSize));
    // 32768 frames of 32 KiB is the first gigabyte after a reset; frames of 10 bytes or fewer have
    // nothing to translate.
    if (m_e8Size != 0 && m_framesSinceReset < kE8FrameLimit && frameSize > 10)
        translateE8(out, frameSize);
    m_bytesSinceReset += frameSize;
    ++m_framesSinceReset;
    // The position advances by a full frame even after a short last frame, which keeps frames
    // aligned to 32 KiB.
    m_windowPos = (frameStart + kFrameSize) % m_windowSize;
    in.alignToWord();
    return true;
}

bool LzxDecoder::readBlockHeader(BitReader& in, QString* error)
{
    // Every block begins with a 3-bit type and a 24-bit uncompressed length.
    const int type = static_cast<int>(in.read(3));
    const qint64 length = in.read(24);
    switch (type) {
    // Aligned blocks first read eight 3-bit lengths and then read the main and length trees just
    // as verbatim blocks do.
    case kAligned:
        for (quint8& len : m_alignedLengths)
            len = static_cast<quint8>(in.read(3));
        if (!m_alignedTree.build(m_alignedLengths.data(), static_cast<int>(m_alignedLengths.size()))) {
            *error = damaged("aligned offset tree");
            return false;
        }
        [[fallthrough]];
    case kVerbatim:
        // The literals and the match symbols are read as two runs, each with its own pretree, into
        // one length array.
        if (!readLengths(in, m_mainLengths.data(), 0, kNumChars)
            || !readLengths(in, m_mainLengths.data(), kNumChars, m_mainSymbols)
            || !m_mainTree.build(m_mainLengths.data(), m_mainSymbols)) {
            *error = damaged("main tree");
            return false;
        }
        if (!readLengths(in, m_lengthLengths.data(), 0, kLengthSymbols)
            || !m_lengthTree.build(m_lengthLengths.data(), kLengthSymbols)) {
            *error = damaged("length tree");
            return false;
        }
        break;
    // Uncompressed blocks switch the reader to bytes and replace r0-r2 with three little-endian
    // 32-bit values.
    case kUncompressed: {
        in.enterByteMode();
        uchar r[12];
        if (!in.readBytes(r, sizeof r)) {
            *error = QStringLiteral("the compressed data ends early");
            return false;
        }
        m_r0 = le32(r);
        m_r1 = le32(r + 4);
        m_r2 = le32(r + 8);
        break;
    }
    // Types 0 and 4-7 are rejected.
    default:
        *error = damaged("block type");
        return false;
    }
    m_blockType = static_cast<BlockType>(type);
    m_blockLength = length;
    m_blockRemaining = length;
    return true;
}

// Code lengths of symbols [first, last) as differences to the previous ones, coded
// with a small tree of 20 symbols: 0-16 give a difference, 17 and 18 runs of zeros,
// 19 a run of one difference.
bool LzxDecoder::readLengths(BitReader& in, quint8* lengths, int first, int last)
{
    quint8 preLengths[kPretreeSymbols];
    for (quint8& len : preLengths)
        len = static_cast<quint8>(in.read(4));
    HuffmanTable pretree;
    if (!pretree.build(preLengths, kPretreeSymbols))
        return false;
    // The new length is the previous one minus z, mod 17; for example, a previous length of 3 with
    // z = 5 gives (3+17-5)%17 = 15.
    auto delta = [](quint8 previous, int z) { return static_cast<quint8>((previous + 17 - z) % 17); };
    for (int x = first; x < last;) {
        const int z = pretree.decode(in);
        if (z < 0 || in.pastEnd())
            return false;
        if (z == 17 || z == 18) {
            // Symbol 17 writes 4-19 zeros and symbol 18 writes 20-51; either run is clipped at
            // last.
            const int run = z == 17 ? static_cast<int>(in.read(4)) + 4 : static_cast<int>(in.read(5)) + 20;
            const int end = std::min(last, x + run);
            std::fill(lengths + x, lengths + end, 0);
            x = end;
        } else if (z == 19) {
            // The run writes 4 or 5 copies of one value, derived from lengths[x] alone, not from
            // each position's previous length.
            const int run = static_cast<int>(in.read(1)) + 4;
            const int d = pretree.decode(in);
            if (d < 0 || d > 16)
                return false;
            const quint8 value = delta(lengths[x], d);
            const int end = std::min(last, x + run);
            std::fill(lengths + x, lengths + end, value);
            x = end;
        } else {
            lengths[x] = delta(lengths[x], z);
            ++x;
        }
    }
    return !in.pastEnd();
}

bool LzxDecoder::decodeSymbols(BitReader& in, int frameStart, int& produced, int want, int limit, QString* error)
{
    // The frame's progress, the block's remainder and the offsets are copied into Run and written
    // back only at the end.
    Run run{frameStart + produced, produced, m_blockRemaining, m_r0, m_r1, m_r2};
    bool ok = true;
    // A fast run stops early when its buffered bytes run low; the loop then falls back to the
    // checked reader for a symbol before trying the fast path again.
    while (ok && run.done < want && run.blockLeft > 0) {
        // Most symbols are decoded with the bit buffer in registers; near the end of
        // the loaded bytes, one symbol at a time through the checked reader.
        FastBits fast;
        if (in.beginFast(fast)) {
            ok = decodeRun<FastBits, false>(fast, run, want, limit, error);
            in.endFast(fast);
        } else {
            ok = decodeRun<BitReader, true>(in, run, want, limit, error);
        }
    }
    m_r0 = run.r0;
    m_r1 = run.r1;
    m_r2 = run.r2;
    m_blockRemaining = run.blockLeft;
    produced = run.done;
    return ok;
}

template <class Bits, bool kSingle>
bool LzxDecoder::decodeRun(Bits& source, Run& run, int want, int limit, QString* error)
{
    // A fast run works on its own copy of the bit buffer, which stays in registers:
    // the byte writes into the window could otherwise alias it.
    constexpr bool kFast = std::is_same_v<Bits, FastBits>;
    // For FastBits this is a copy, written back at the end; for BitReader it is a reference.
    std::conditional_t<kFast, FastBits, Bits&> in = source;
    uchar* const window = m_window.data();
    const int windowSize = m_windowSize;
    const bool aligned = m_blockType == kAligned;
    const auto mainTree = m_mainTree.view();
    const auto lengthTree = m_lengthTree.view();
    const auto alignedTree = m_alignedTree.view();
    const int start = run.pos;
    // Decoding stops at the frame's wanted end or the block's end; a match may reach
    // no further than the block's end and the frame's limit.
    const int end = start + static_cast<int>(std::min<qint64>(want - run.done, run.blockLeft));
    // hardEnd bounds matches by the frame limit; for a last frame that limit is the full 32 KiB,
    // so a match may cross frameSize.
    const int hardEnd = start + static_cast<int>(std::min<qint64>(limit - run.done, run.blockLeft));
    // Output before this run that matches may reach back into.
    const qint64 history = m_bytesSinceReset + run.done - start;
    int pos = start;
    quint32 r0 = run.r0, r1 = run.r1, r2 = run.r2;
    bool ok = true;

    while (pos < end) {
        if constexpr (kFast) {
            if (!in.more())
                break;
            in.refill();
        }
        int sym = mainTree.decode(in);
        // The unsigned cast lets a negative error code skip the literal branch.
        if (static_cast<unsigned>(sym) < kNumChars) {
            window[pos++] = static_cast<uchar>(sym);
            // In single mode each call decodes exactly one symbol.
            if constexpr (kSingle)
                break;
            continue;
        }
        if (sym < 0) {
            *error = damaged("invalid code");
            ok = false;
            break;
        }
        // The low 3 bits of what remains are the length header and the rest is the slot; for
        // example, 256 + 8*5 + 7 gives header 7 with a footer and slot 5.
        sym -= kNumChars;
        int length = sym & 7;
        if (length == 7) {
            const int footer = lengthTree.decode(in);
            if (footer < 0) {
                *error = damaged("invalid length code");
                ok = false;
                break;
            }
            length += footer;
        }
        length += kMinMatch;

        const int slot = sym >> 3;
        quint32 offset;
        // Slots 0-2 reuse r0, r1 or r2; using r1 or r2 swaps it with r0.
        if (slot == 0) {
            offset = r0;
        } else if (slot == 1) {
            offset = r1;
            r1 = r0;
            r0 = offset;
        } else if (slot == 2) {
            offset = r2;
            r2 = r0;
            r0 = offset;
        } else {
            if constexpr (kFast)
                in.refill();
            // The offset is base - 2 plus the extra bits; for example, slot 3 always gives 1, and
            // slot 4 gives 2 or 3.
            const int extra = kSlots.extraBits[slot];
            offset = kSlots.base[slot] - 2;
            // With 3 or more extra bits in an aligned block, the high bits are read as they are,
            // shifted by 3, and the low 3 bits come from the aligned tree.
            if (aligned && extra >= 3) {
                if (extra > 3)
                    offset += in.read(extra - 3) << 3;
                const int low = alignedTree.decode(in);
                if (low < 0) {
                    *error = damaged("invalid aligned offset code");
                    ok = false;
                    break;
                }
                offset += static_cast<quint32>(low);
            } else if (extra > 0) {
                offset += in.read(extra);
            }
            // A new offset pushes r0 to r1 and r1 to r2.
            r2 = r1;
            r1 = r0;
            r0 = offset;
        }

        if (length > hardEnd - pos) {
            *error = damaged("match runs past the end of its block or frame");
            ok = false;
            break;
        }
        // An offset must be nonzero, within the output since the last reset (history + pos) and no
        // larger than the window.
        if (offset == 0 || offset > static_cast<quint64>(history + pos) || offset > static_cast<quint32>(windowSize)) {
            *error = damaged("match reaches before the start of the data");
            ok = false;
            break;
        }
        // Offsets reaching back past window index 0 wrap to its end.
        int src = pos - static_cast<int>(offset);
        if (src < 0)
            src += windowSize;
        if (src < pos) {
            // Forward copy; a source at least 8 bytes back allows 8-byte steps even
            // where source and target overlap, since each step reads finished bytes.
            uchar* d = window + pos;
            const uchar* from = window + src;
            int n = length;
            if (offset >= 8) {
                for (; n >= 8; n -= 8, d += 8, from += 8)
                    std::memcpy(d, from, 8);
            }
            while (n-- > 0)
                *d++ = *from++;
        } else {
            // The source lies past pos in the window's storage, so it may run into the window's
            // end; this loop copies byte by byte and wraps the source to index 0.
            for (int i = 0; i < length; ++i) {
                window[pos + i] = window[src];
                if (++src == windowSize)
                    src = 0;
            }
        }
        pos += length;
        if constexpr (kSingle)
            break;
    }

    if constexpr (kFast)
        source = in;
    run.done += pos - start;
    run.blockLeft -= pos - start;
    run.pos = pos;
    run.r0 = r0;
    run.r1 = r1;
    run.r2 = r2;
    return ok;
}

void LzxDecoder::translateE8(uchar* data, int size) const
{
    // m_bytesSinceReset does not yet count this frame, so start is the stream offset of data[0].
    const qint64 start = m_bytesSinceReset;
    // The last 10 bytes are never scanned.
    for (int i = 0; i < size - 10;) {
        if (data[i] != 0xE8) {
            ++i;
            continue;
        }
        const qint64 position = start + i;
        const qint64 absolute = static_cast<qint32>(le32(data + i + 1));
        // Values in [-position, e8Size) are converted: non-negative ones become absolute -
        // position, and negative ones become absolute + e8Size. For example, at position 100 with
        // size 1000, 150 becomes 50 and -50 becomes 950.
        if (absolute >= -position && absolute < m_e8Size) {
            const qint64 relative = absolute >= 0 ? absolute - position : absolute + m_e8Size;
            const quint32 v = static_cast<quint32>(relative);
            data[i + 1] = static_cast<uchar>(v);
            data[i + 2] = static_cast<uchar>(v >> 8);
            data[i + 3] = static_cast<uchar>(v >> 16);
            data[i + 4] = static_cast<uchar>(v >> 24);
        }
        // The four operand bytes are skipped whether or not they were changed.
        i += 5;
    }
}

} // namespace tarvel::chm
