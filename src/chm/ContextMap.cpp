#include "chm/ContextMap.h"

namespace tarvel {

namespace {

constexpr qint64 kFirstPairAt = 4;
constexpr qint64 kPairSize = 8;

} // namespace

bool ReadContextMap(const QByteArray& ivb, const QByteArray& strings, const HelpCodec& codec, TStringList& aStrings)
{
    aStrings.Clear();
    if (ivb.size() <= 1)
        return true;
    // The file starts with the byte size of the pair table that follows.
    qint32 tableSize = 0;
    if (!ReadInt32At(ivb, 0, tableSize))
        return false;
    const qint64 pairs = tableSize < kPairSize ? 0 : tableSize / kPairSize;
    // A size larger than the file ends at the first pair that is not there.
    for (qint64 i = 0; i < pairs; ++i) {
        const qint64 at = kFirstPairAt + kPairSize * i;
        quint32 context = 0;
        qint32 offset = 0;
        if (!ReadUInt32At(ivb, at, context) || !ReadInt32At(ivb, at + 4, offset))
            return false;
        bool ok = false;
        const QByteArray path = CleanTopicPath(ReadStringAt(strings, offset, &ok));
        if (!ok)
            return false;
        if (!path.isEmpty())
            aStrings.AddObject(codec.text(path), qint64(context));
    }
    return true;
}

} // namespace tarvel
