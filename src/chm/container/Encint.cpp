/*
 * Decodes one ENCINT, moving p only when the whole value was read.
 */
#include "chm/container/Encint.h"

#include <limits>

namespace tarvel::chm {

bool ReadEncint(const uchar*& p, const uchar* end, qint64& value)
{
    constexpr qint64 kMaxBeforeShift = std::numeric_limits<qint64>::max() >> 7;
    const uchar* q = p;
    qint64 v = 0;
    for (;;) {
        if (q >= end)
            return false;
        const uchar b = *q++;
        // The value is checked before shifting, so v << 7 can never overflow.
        if (v > kMaxBeforeShift)
            return false;
        v = (v << 7) | (b & 0x7F);
        if ((b & 0x80) == 0)
            break;
    }
    p = q;
    value = v;
    return true;
}

} // namespace tarvel::chm
