#pragma once
// The variable-length integers of the container directory ("ENCINT"): seven bits
// per byte, most significant group first, the top bit set on every byte but the last.

#include <QtGlobal>

namespace tarvel::chm {

// Reads one value at p, not reading at or past end, and advances p past it.
// False when the value runs past end or does not fit in 63 bits.
bool ReadEncint(const uchar*& p, const uchar* end, qint64& value);

} // namespace tarvel::chm
