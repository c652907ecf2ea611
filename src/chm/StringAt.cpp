/*
 * Reads zero-terminated strings and little-endian integers at offsets of in-memory data, checking
 * each offset against the data's size in 64-bit arithmetic before any byte is read. PoolStrings
 * wraps ReadStringAt with one byte budget that covers every reference a reading makes. It counts
 * the strings that were cut, and it sets a spent flag the first time a request is larger than what
 * is left. CleanTopicPath turns a stored topic path into backslash form with no leading dots or
 * separators.
 */
#include "chm/StringAt.h"

#include <algorithm>
#include <cstring>

namespace tarvel {

namespace {

// True when Width bytes starting at Offset lie inside the data (64-bit arithmetic,
// so no offset read from a file can wrap around).
bool inside(const QByteArray& data, qint64 offset, qint64 width)
{
    // Comparing against size minus width, rather than offset plus width, keeps the sum from
    // overflowing; size 10 and width 4 accept offsets 0 through 6.
    return offset >= 0 && offset <= qint64(data.size()) - width;
}

quint32 byteAt(const QByteArray& data, qint64 i)
{
    // The cast to unsigned char keeps bytes of 0x80 and above from sign-extending before the
    // callers shift them.
    return static_cast<unsigned char>(data[i]);
}

} // namespace

QByteArray ReadStringAt(const QByteArray& stream, qint64 offset, bool* ok, bool* cut)
{
    // Only a negative offset reports failure; an offset at or past the end is ok but gives an
    // empty string.
    if (ok)
        *ok = offset >= 0;
    if (cut)
        *cut = false;
    if (offset < 0 || offset >= stream.size())
        return QByteArray();
    // The zero byte is looked for only as far as a string may reach.
    const qint64 reach = std::min<qint64>(stream.size() - offset, kMaxPoolString);
    const void* zero = std::memchr(stream.constData() + offset, 0, size_t(reach));
    const qint64 length = zero ? static_cast<const char*>(zero) - (stream.constData() + offset) : reach;
    if (cut)
        *cut = !zero && reach < stream.size() - offset;
    return stream.mid(offset, length);
}

QByteArray PoolStrings::at(qint64 offset, bool* ok)
{
    // Once the budget is spent, every later call returns empty without reading the pool.
    if (m_spent) {
        if (ok)
            *ok = offset >= 0;
        return QByteArray();
    }
    bool cut = false;
    QByteArray s = ReadStringAt(m_pool, offset, ok, &cut);
    if (cut)
        ++m_cut;
    // A string that does not fit the budget is dropped rather than returned, and spend sets
    // m_spent for all later calls.
    if (!spend(s.size()))
        return QByteArray();
    return s;
}

bool PoolStrings::spend(qint64 bytes)
{
    // A request larger than what is left spends the whole budget at once; nothing is taken in
    // part.
    if (m_spent || bytes > m_left) {
        m_spent = true;
        return false;
    }
    m_left -= bytes;
    return true;
}

bool ReadUInt16At(const QByteArray& data, qint64 offset, quint16& value)
{
    if (!inside(data, offset, 2))
        return false;
    value = static_cast<quint16>(byteAt(data, offset) | byteAt(data, offset + 1) << 8);
    return true;
}

bool ReadUInt32At(const QByteArray& data, qint64 offset, quint32& value)
{
    if (!inside(data, offset, 4))
        return false;
    value = byteAt(data, offset) | byteAt(data, offset + 1) << 8 | byteAt(data, offset + 2) << 16
            | byteAt(data, offset + 3) << 24;
    return true;
}

bool ReadInt32At(const QByteArray& data, qint64 offset, qint32& value)
{
    quint32 raw = 0;
    if (!ReadUInt32At(data, offset, raw))
        return false;
    value = static_cast<qint32>(raw);
    return true;
}

QByteArray CleanTopicPath(QByteArray path)
{
    path.replace('/', '\\');
    qsizetype skip = 0;
    // Drops the whole leading run of dots and backslashes, so "./html/a.htm" becomes "html\a.htm".
    while (skip < path.size() && (path[skip] == '.' || path[skip] == '\\'))
        ++skip;
    return path.mid(skip);
}

} // namespace tarvel
