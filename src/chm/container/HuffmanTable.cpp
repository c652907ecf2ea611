/*
 * Builds a canonical Huffman decoder: build counts codes per length, rejects over-full codes,
 * works out each length's first code and its place in the symbol list, and fills a fast table
 * indexed by the next m_fastBits bits. Longer codes are found by decodeLong, which tries each
 * length in turn.
 */
#include "chm/container/HuffmanTable.h"

#include <algorithm>

namespace tarvel::chm {

bool HuffmanTable::build(const quint8* lengths, int count)
{
    m_count.fill(0);
    m_sorted.clear();
    if (count < 0 || count > static_cast<int>(kSymbolMask) + 1)
        return false;
    int longest = 1;
    for (int s = 0; s < count; ++s) {
        if (lengths[s] > kMaxCodeLength)
            return false;
        ++m_count[lengths[s]];
        longest = std::max<int>(longest, lengths[s]);
    }
    // Zero-length symbols have no code and must not take part in the sums below.
    m_count[0] = 0;
    // Small trees (the pretree, the aligned-offset tree) get small tables.
    m_fastBits = std::min(longest, kFastBits);
    m_fastShift = 64 - m_fastBits;
    m_fast.assign(static_cast<size_t>(1) << m_fastBits, 0);

    // Kraft: the codes of each length must fit in what the shorter ones left.
    qint64 left = 1;
    for (int len = 1; len <= kMaxCodeLength; ++len) {
        // Example: three codes of length 1 give left = 2 - 3 < 0, so the lengths are rejected.
        left = left * 2 - m_count[len];
        if (left < 0)
            return false;
    }

    quint32 code = 0;
    quint32 index = 0;
    for (int len = 1; len <= kMaxCodeLength; ++len) {
        m_first[len] = code;
        m_offset[len] = index;
        code = (code + m_count[len]) << 1;
        index += m_count[len];
    }
    m_sorted.resize(index);
    std::array<quint32, kMaxCodeLength + 1> next = m_offset;
    for (int s = 0; s < count; ++s)
        if (lengths[s] != 0)
            m_sorted[next[lengths[s]]++] = static_cast<quint16>(s);

    for (int len = 1; len <= m_fastBits; ++len) {
        for (quint32 i = 0; i < m_count[len]; ++i) {
            const quint32 c = m_first[len] + i;
            // The length sits in the high bits, so a filled entry is never zero; zero marks a
            // prefix with no short code.
            const quint16 entry = static_cast<quint16>((len << kLengthShift) | m_sorted[m_offset[len] + i]);
            const quint32 from = c << (m_fastBits - len);
            // A code of length 3 with m_fastBits 11 fills 256 entries, one for each value of the
            // bits that follow it.
            const quint32 to = (c + 1) << (m_fastBits - len);
            std::fill(m_fast.begin() + from, m_fast.begin() + to, entry);
        }
    }
    return true;
}

int HuffmanTable::decodeLong(quint32 bits, int& length) const
{
    for (int len = m_fastBits + 1; len <= kMaxCodeLength; ++len) {
        const quint32 c = bits >> (kMaxCodeLength - len);
        // When c is below the first code, i wraps around to a huge unsigned value; the c >= test
        // covers that case.
        const quint32 i = c - m_first[len];
        if (c >= m_first[len] && i < m_count[len]) {
            length = len;
            return m_sorted[m_offset[len] + i];
        }
    }
    return -1;
}

} // namespace tarvel::chm
