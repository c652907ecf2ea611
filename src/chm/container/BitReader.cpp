/*
 * Implements the windowed bit reader of one LZX run. Bytes come from the source in windows of up
 * to 64 KiB, and refill moves 16-bit little-endian words into a 64-bit buffer from the top. Past
 * the run's end it supplies zero words while the position keeps counting, which pastEnd uses to
 * spot truncated data. enterByteMode, readBytes and skipBytes switch to byte-aligned reads for
 * uncompressed blocks.
 */
#include "chm/container/BitReader.h"

#include <algorithm>
#include <cstring>

namespace tarvel::chm {

namespace {
constexpr qint64 kWindowSize = 64 * 1024;
}

// An end before begin is taken as begin, giving an empty run.
BitReader::BitReader(ByteSource* source, qint64 begin, qint64 end)
    : m_source(source), m_begin(begin), m_end(std::max(begin, end)), m_pos(begin)
{
}

void BitReader::restart(qint64 pos)
{
    // The loaded window stays, so restarting at a position inside it needs no new read.
    m_pos = pos;
    m_buf = 0;
    m_bits = 0;
}

// Makes [pos, pos + n) available in the window when it lies inside the run.
bool BitReader::fetch(qint64 pos, qint64 n)
{
    // A range already in the window is served without touching the source or checking the run
    // bounds.
    if (pos >= m_windowStart && pos + n <= m_windowStart + m_windowLen)
        return true;
    if (pos < m_begin || pos + n > m_end)
        return false;
    // Loads at least n bytes and up to 64 KiB, never past the run's end: 100 bytes before the end,
    // only 100 are loaded.
    const qint64 len = std::min(std::max(kWindowSize, n), m_end - pos);
    m_window.resize(static_cast<size_t>(len));
    if (!m_source->readAt(pos, reinterpret_cast<char*>(m_window.data()), len)) {
        // A failed read sets m_failed, which pastEnd reports, and empties the window.
        m_failed = true;
        m_windowLen = 0;
        return false;
    }
    m_windowStart = pos;
    m_windowLen = len;
    return true;
}

void BitReader::refill()
{
    // Fast path: four words lie in the window.
    const qint64 at = m_pos - m_windowStart;
    // With at most 48 bits buffered the loop adds at most four words (from 0 bits it runs at 0,
    // 16, 32 and 48), so 8 bytes in the window suffice.
    if (at >= 0 && at + 8 <= m_windowLen) {
        const uchar* p = m_window.data() + at;
        while (m_bits <= 48) {
            const quint64 word = static_cast<quint64>(p[0]) | (static_cast<quint64>(p[1]) << 8);
            m_buf |= word << (48 - m_bits);
            m_bits += 16;
            p += 2;
            m_pos += 2;
        }
        return;
    }
    while (m_bits <= 48) {
        quint32 word = 0;
        if (m_pos + 2 <= m_end && fetch(m_pos, 2)) {
            const uchar* p = m_window.data() + (m_pos - m_windowStart);
            word = static_cast<quint32>(p[0]) | (static_cast<quint32>(p[1]) << 8);
        } else if (m_pos + 1 == m_end && fetch(m_pos, 1)) {
            word = m_window[static_cast<size_t>(m_pos - m_windowStart)];
        }
        // The position moves by 2 even when no bytes were left, so pastEnd can tell how far
        // consumed bits reach past the end.
        m_pos += 2;
        m_buf |= static_cast<quint64>(word) << (48 - m_bits);
        m_bits += 16;
    }
}

void BitReader::enterByteMode()
{
    const int partial = m_bits & 15;
    if (partial == 0) {
        ensure(16);
        skip(16);
    } else {
        skip(partial);
    }
    // Whole words still buffered were loaded ahead; give them back.
    m_pos -= m_bits / 8;
    m_buf = 0;
    m_bits = 0;
}

bool BitReader::readBytes(uchar* dest, qint64 n)
{
    if (n < 0 || m_pos < m_begin || m_pos > m_end || n > m_end - m_pos)
        return false;
    while (n > 0) {
        // Copies in pieces of at most the window size, so fetch never has to load more than 64 KiB
        // at once.
        const qint64 run = std::min(n, kWindowSize);
        if (!fetch(m_pos, run))
            return false;
        std::memcpy(dest, m_window.data() + (m_pos - m_windowStart), static_cast<size_t>(run));
        dest += run;
        m_pos += run;
        n -= run;
    }
    return true;
}

bool BitReader::skipBytes(qint64 n)
{
    // Only moves the position within the run; the bytes are loaded when they are next read.
    if (n < 0 || m_pos > m_end || n > m_end - m_pos)
        return false;
    m_pos += n;
    return true;
}

} // namespace tarvel::chm
