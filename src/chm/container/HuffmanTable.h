#pragma once
// A canonical Huffman code as LZX uses it: codes assigned in order of length,
// then of symbol, read most significant bit first.

#include "chm/container/BitReader.h"

#include <array>
#include <vector>

namespace tarvel::chm {

class HuffmanTable {
public:
    static constexpr int kMaxCodeLength = 16;

    // Builds the decoder from one code length per symbol (0 = unused). False when the
    // lengths claim more codes than exist; an incomplete code is accepted, and its
    // unassigned codes fail when they are met.
    bool build(const quint8* lengths, int count);
    bool empty() const { return m_sorted.empty(); }

    // The decoder's hot state copied out, for loops that write bytes: a byte store
    // could alias the table's own fields and force reloads after every symbol.
    struct View {
        const quint16* fast;
        int shift;
        const HuffmanTable* table;

        // Decodes one symbol from a BitReader or FastBits; -1 for a code that names
        // no symbol.
        template <class Bits>
        int decode(Bits& in) const
        {
            in.ensure(kMaxCodeLength);
            const quint16 e = fast[in.top() >> shift];
            if (e != 0) {
                in.skip(e >> kLengthShift);
                return e & kSymbolMask;
            }
            int length = 0;
            const int symbol = table->decodeLong(in.peek(kMaxCodeLength), length);
            if (symbol >= 0)
                in.skip(length);
            return symbol;
        }
    };
    View view() const { return View{m_fast.data(), m_fastShift, this}; }

    template <class Bits>
    int decode(Bits& in) const
    {
        return view().decode(in);
    }

private:
    static constexpr int kFastBits = 11;
    static constexpr int kLengthShift = 11;
    static constexpr quint16 kSymbolMask = (1u << kLengthShift) - 1;

    // A code longer than the fast table's index, from the next 16 bits.
    int decodeLong(quint32 bits, int& length) const;

    int m_fastBits = 1;   // index bits of m_fast: the longest code, at most kFastBits
    int m_fastShift = 63; // 64 - m_fastBits
    std::vector<quint16> m_fast = std::vector<quint16>(2);
    std::array<quint32, kMaxCodeLength + 1> m_first{};  // first code of each length
    std::array<quint32, kMaxCodeLength + 1> m_count{};  // codes of each length
    std::array<quint32, kMaxCodeLength + 1> m_offset{}; // index in m_sorted of the first such code
    std::vector<quint16> m_sorted;                      // symbols by (length, symbol)
};

} // namespace tarvel::chm
