#pragma once
// Reads the context map "#IVB" of a compiled help file: the numeric help context
// identifiers that programs pass to the viewer, each tied to a topic path.

#include "chm/StringAt.h"
#include "util/HelpCodec.h"
#include "util/StringList.h"

#include <QByteArray>
#include <QStringList>

namespace tarvel {

// A help ties at most this many context identifiers to topics; the rest are left out.
inline constexpr qint64 kMaxContextMapPairs = 300000;

// Clears aStrings, then adds one entry per pair whose path (an offset into
// "#STRINGS") is not empty: the cleaned path as text, with the context identifier
// attached as the entry's integer. Returns false when "#IVB" breaks off or a pair
// holds a negative string offset (the entries read before remain); a missing or
// one-byte "#IVB" is no fault and gives no entries. Paths come as PoolStrings
// hands them out; paths cut there, and pairs left out past its budget or
// kMaxContextMapPairs, are one line each in notes (may be null).
bool ReadContextMap(const QByteArray& ivb, const QByteArray& strings, const HelpCodec& codec, TStringList& aStrings,
                    QStringList* notes = nullptr);

} // namespace tarvel
