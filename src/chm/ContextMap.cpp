/*
 * Reads the "#IVB" context map. readPairs reads the table size at the start of the file, then
 * walks fixed-size pairs, turning each string offset into a cleaned topic path through a
 * PoolStrings budget. ReadContextMap clears the output, runs the walk, and turns the pool's cut
 * count and the full flag into notes.
 */
#include "chm/ContextMap.h"

namespace tarvel {

namespace {

// Pairs follow the 4-byte table size; each is a 32-bit context and then a 32-bit string offset.
constexpr qint64 kFirstPairAt = 4;
constexpr qint64 kPairSize = 8;

bool readPairs(const QByteArray& ivb, PoolStrings& strings, const HelpCodec& codec, TStringList& aStrings, bool* full)
{
    if (ivb.size() <= 1)
        return true;
    // The file starts with the byte size of the pair table that follows.
    qint32 tableSize = 0;
    if (!ReadInt32At(ivb, 0, tableSize))
        return false;
    // Example: tableSize 20 gives 2 pairs and the leftover 4 bytes are ignored; a size below 8,
    // negative included, gives none.
    const qint64 pairs = tableSize < kPairSize ? 0 : tableSize / kPairSize;
    // A size larger than the file ends at the first pair that is not there.
    for (qint64 i = 0; i < pairs; ++i) {
        // This is checked before each pair, so full is set only while a pair is still left to
        // read.
        if (aStrings.Count() >= kMaxContextMapPairs || strings.spent()) {
            *full = true;
            return true;
        }
        const qint64 at = kFirstPairAt + kPairSize * i;
        quint32 context = 0;
        qint32 offset = 0;
        if (!ReadUInt32At(ivb, at, context) || !ReadInt32At(ivb, at + 4, offset))
            return false;
        bool ok = false;
        const QByteArray path = CleanTopicPath(strings.at(offset, &ok));
        if (!ok)
            return false;
        // spent is checked again because reading this path may have used up the budget.
        if (!path.isEmpty() && !strings.spent())
            aStrings.AddObject(codec.text(path), qint64(context));
    }
    return true;
}

} // namespace

bool ReadContextMap(const QByteArray& ivb, const QByteArray& strings, const HelpCodec& codec, TStringList& aStrings,
                    QStringList* notes)
{
    aStrings.Clear();
    PoolStrings pool(strings);
    bool full = false;
    const bool complete = readPairs(ivb, pool, codec, aStrings, &full);
    if (notes && pool.cutStrings() > 0)
        *notes << QStringLiteral("%1 topic paths of the context map run on for more than %2 KiB in \"#STRINGS\": cut "
                                 "there")
                      .arg(pool.cutStrings())
                      .arg(kMaxPoolString / 1024);
    if (notes && full)
        *notes << QStringLiteral(
                      "The context map \"#IVB\" ties more than %1 identifiers to topics, or more than %2 MiB "
                      "of paths: the identifiers after the first %3 are left out")
                      .arg(kMaxContextMapPairs)
                      .arg(PoolStrings::kDefaultBudget / (1024 * 1024))
                      .arg(aStrings.Count());
    return complete;
}

} // namespace tarvel
