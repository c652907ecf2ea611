#pragma once
// The bit stream of LZX as the decoder reads it: bits most significant first,
// packed into 16-bit words stored little-endian; the bytes of an uncompressed
// block follow whole words. Used by the container writer, the crafted bombs and
// the decoder's tests to write streams symbol by symbol.

#include <QByteArray>
#include <QtGlobal>

namespace tarvel::test {

class LzxBitWriter {
public:
    // The count low bits of value, the highest first.
    void bits(quint32 value, int count);
    // Pads with zero bits to the next word; nothing when already on one.
    void alignToWord();
    // The padding before an uncompressed block's bytes: to the next word, a
    // whole word when already on one.
    void alignForBytes();

    // Bytes as they are (an uncompressed block's data and header), after alignForBytes.
    void byte(uchar b) { m_out.append(static_cast<char>(b)); }
    void le32(quint32 v);
    void append(const QByteArray& bytes) { m_out.append(bytes); }

    // What is written so far, whole words only: its size is where the next word starts.
    const QByteArray& bytes() const { return m_out; }
    qint64 size() const { return m_out.size(); }

private:
    void flushWord();

    QByteArray m_out;
    quint16 m_word = 0;
    int m_used = 0; // bits in m_word
};

} // namespace tarvel::test
