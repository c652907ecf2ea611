/*
 * Shifts bits into a 16-bit word, the most significant first, and appends each full word to the
 * output low byte first. byte, le32 and append write straight to the output, so they belong only
 * where no bits are pending.
 */
#include "support/LzxBitWriter.h"

namespace tarvel::test {

void LzxBitWriter::bits(quint32 value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        m_word = static_cast<quint16>((m_word << 1) | ((value >> i) & 1));
        if (++m_used == 16)
            flushWord();
    }
}

void LzxBitWriter::alignToWord()
{
    if (m_used != 0)
        bits(0, 16 - m_used);
}

void LzxBitWriter::alignForBytes()
{
    // When already aligned this still emits a whole word of zero bits, unlike alignToWord.
    bits(0, m_used == 0 ? 16 : 16 - m_used);
}

void LzxBitWriter::le32(quint32 v)
{
    for (int i = 0; i < 4; ++i)
        byte(static_cast<uchar>(v >> (8 * i)));
}

void LzxBitWriter::flushWord()
{
    byte(static_cast<uchar>(m_word & 0xFF));
    byte(static_cast<uchar>(m_word >> 8));
    m_word = 0;
    m_used = 0;
}

} // namespace tarvel::test
