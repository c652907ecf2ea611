#pragma once
// The LZX decompressor of the compressed content section: 32 KiB output frames,
// verbatim, aligned-offset and uncompressed blocks, a window of 32 KiB to 2 MiB,
// the E8 call translation, and the state reset that the container asks for at
// every reset interval.

#include "chm/container/BitReader.h"
#include "chm/container/HuffmanTable.h"

#include <QString>

#include <array>
#include <vector>

namespace tarvel::chm {

class LzxDecoder {
public:
    static constexpr int kFrameSize = 32768;
    static constexpr int kMinWindowBits = 15;
    static constexpr int kMaxWindowBits = 21;

    // windowBits must lie between kMinWindowBits and kMaxWindowBits.
    explicit LzxDecoder(int windowBits);

    // Returns to the state at the start of a stream: the next frame begins with
    // the E8 header, the trees are empty and the repeated offsets are 1.
    void reset();

    // Decodes the next frame into out. frameSize is kFrameSize except for the
    // section's last frame, which may be shorter; its data may run on to the full
    // frame, which is decoded and dropped. False with a message for damaged data.
    bool decodeFrame(BitReader& in, uchar* out, int frameSize, bool lastFrame, QString* error);

private:
    enum BlockType { kNoBlock = 0, kVerbatim = 1, kAligned = 2, kUncompressed = 3 };

    bool readBlockHeader(BitReader& in, QString* error);
    bool readLengths(BitReader& in, quint8* lengths, int first, int last);
    // Where decoding of a verbatim or aligned block stands, in locals of the hot loop.
    struct Run {
        int pos;          // window position of the next byte
        int done;         // bytes of the frame produced
        qint64 blockLeft; // bytes of the block still to come
        quint32 r0, r1, r2;
    };
    bool decodeSymbols(BitReader& in, int frameStart, int& produced, int want, int limit, QString* error);
    template <class Bits, bool kSingle>
    bool decodeRun(Bits& in, Run& run, int want, int limit, QString* error);
    void translateE8(uchar* data, int size) const;

    const int m_windowSize;
    const int m_mainSymbols;
    std::vector<uchar> m_window;
    int m_windowPos = 0;

    quint32 m_r0 = 1, m_r1 = 1, m_r2 = 1;
    BlockType m_blockType = kNoBlock;
    qint64 m_blockLength = 0;
    qint64 m_blockRemaining = 0;
    bool m_headerRead = false;
    qint32 m_e8Size = 0;
    qint64 m_framesSinceReset = 0;
    qint64 m_bytesSinceReset = 0;

    std::vector<quint8> m_mainLengths;
    std::array<quint8, 249> m_lengthLengths{};
    std::array<quint8, 8> m_alignedLengths{};
    HuffmanTable m_mainTree;
    HuffmanTable m_lengthTree;
    HuffmanTable m_alignedTree;
};

} // namespace tarvel::chm
