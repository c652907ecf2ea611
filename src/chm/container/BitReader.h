#pragma once
// The bit stream of LZX data: 16-bit little-endian words whose bits are taken
// from the most significant end, with a way out to plain bytes for uncompressed
// blocks. Reads one compressed run [begin, end) of a byte source.

#include "chm/container/ByteSource.h"

#include <QtEndian>

#include <cstring>
#include <vector>

namespace tarvel::chm {

// The bit buffer taken out of a BitReader for a run of symbols that lies well
// inside its loaded bytes: refills without bounds checks, kept in registers.
struct FastBits {
    quint64 buf;
    int bits;
    const uchar* p;
    const uchar* limit; // stop the run once fewer than kMargin bytes remain
    static constexpr int kMargin = 32;

    bool more() const { return limit - p >= kMargin; }
    void ensure(int n)
    {
        if (bits < n)
            refill();
    }
    // Adds the next two 16-bit words when at most 32 bits are buffered.
    void refill()
    {
        if (bits > 32)
            return;
        quint32 v;
        std::memcpy(&v, p, sizeof v);
        v = qFromLittleEndian(v);
        // The first word's bits come first.
        v = (v << 16) | (v >> 16);
        buf |= static_cast<quint64>(v) << (32 - bits);
        bits += 32;
        p += 4;
    }
    quint32 peek(int n) const { return static_cast<quint32>(buf >> (64 - n)); }
    quint64 top() const { return buf; }
    void skip(int n)
    {
        buf <<= n;
        bits -= n;
    }
    quint32 read(int n)
    {
        ensure(n);
        const quint32 v = peek(n);
        skip(n);
        return v;
    }
};

class BitReader {
public:
    BitReader(ByteSource* source, qint64 begin, qint64 end);

    // Continues at byte position pos (absolute in the source), forgetting buffered bits.
    void restart(qint64 pos);

    // Makes at least n bits (n <= 48) available; past the end of the run zero
    // words are supplied and pastEnd() tells whether any of them was consumed.
    void ensure(int n)
    {
        if (m_bits < n)
            refill();
    }
    // The next n bits (1 <= n <= 32) without consuming them; ensure(n) first.
    quint32 peek(int n) const { return static_cast<quint32>(m_buf >> (64 - n)); }
    // The buffered bits, the next one at the top.
    quint64 top() const { return m_buf; }
    void skip(int n)
    {
        m_buf <<= n;
        m_bits -= n;
    }
    quint32 read(int n)
    {
        ensure(n);
        const quint32 v = peek(n);
        skip(n);
        return v;
    }
    // Drops the rest of the current 16-bit word (frames end on a word boundary).
    void alignToWord() { skip(m_bits & 15); }

    // Leaves the bit stream for the plain bytes of an uncompressed block: drops the
    // rest of the current word, a whole word when none was started.
    void enterByteMode();
    bool readBytes(uchar* dest, qint64 n);
    bool skipBytes(qint64 n);

    // Hands the bit buffer to a fast run when enough loaded bytes lie ahead; endFast
    // takes it back.
    bool beginFast(FastBits& f) const
    {
        const qint64 at = m_pos - m_windowStart;
        if (at < 0 || m_windowLen - at < 2 * FastBits::kMargin)
            return false;
        f.buf = m_buf;
        f.bits = m_bits;
        f.p = m_window.data() + at;
        f.limit = m_window.data() + m_windowLen;
        return true;
    }
    void endFast(const FastBits& f)
    {
        m_pos = m_windowStart + (f.p - m_window.data());
        m_buf = f.buf;
        m_bits = f.bits;
    }

    // Some consumed bits lay past the end of the run (the data is truncated),
    // or the source failed.
    bool pastEnd() const { return m_failed || (m_pos > m_end && (m_pos - m_end) * 8 > m_bits); }

private:
    void refill();
    bool fetch(qint64 pos, qint64 n);

    ByteSource* m_source;
    qint64 m_begin;
    qint64 m_end;
    qint64 m_pos;      // next byte to load
    quint64 m_buf = 0; // buffered bits, next bit at the top
    int m_bits = 0;
    bool m_failed = false;
    std::vector<uchar> m_window; // source bytes [m_windowStart, m_windowStart + m_windowLen)
    qint64 m_windowStart = 0;
    qint64 m_windowLen = 0;
};

} // namespace tarvel::chm
