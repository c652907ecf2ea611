#pragma once
// Bounds-checked reads of strings and little-endian integers at byte offsets of an
// internal file held in memory ("#STRINGS", "#URLSTR", "#TOPICS", ...), and the
// cleaning that turns a stored topic path into a path inside the help file.

#include <QByteArray>
#include <QString>

namespace tarvel {

// A string of a pool is cut after this many bytes: no real help has one this
// long, and a pool without zero bytes would otherwise hand out all of its
// megabytes at every offset that points into it.
inline constexpr qint64 kMaxPoolString = 64 * 1024;

// The bytes from Offset up to the next zero byte, or up to the end of the data when
// none follows, at most kMaxPoolString of them (*cut, may be null, says whether
// the string went on). An offset at or past the end gives an empty string. A
// negative offset is a fault of the file: the result is empty and *ok false, so
// that the caller can stop reading.
QByteArray ReadStringAt(const QByteArray& stream, qint64 offset, bool* ok = nullptr, bool* cut = nullptr);

// The strings one reading (the window definitions, the context map, a keyword
// tree) takes from a pool: each one as ReadStringAt gives it, and all of them
// together at most `budget` bytes, counted at every reference, so that many
// references into long strings cannot multiply the pool. A reading holds its
// strings as bytes and as text, and then in lines: 8 MiB of them (a hundred
// thousand topic paths) come to some 40 MB.
class PoolStrings {
public:
    static constexpr qint64 kDefaultBudget = 8 * 1024 * 1024;

    explicit PoolStrings(const QByteArray& pool, qint64 budget = kDefaultBudget) : m_pool(pool), m_left(budget) {}

    // The string at offset, or an empty one once the budget is spent. *ok as for
    // ReadStringAt.
    QByteArray at(qint64 offset, bool* ok = nullptr);
    // Counts text that the reading builds from other sources against the same
    // budget; false once it is spent.
    bool spend(qint64 bytes);

    // Strings that were cut at kMaxPoolString.
    qint64 cutStrings() const { return m_cut; }
    // The budget ran out: strings asked for afterwards came back empty.
    bool spent() const { return m_spent; }

private:
    const QByteArray& m_pool;
    qint64 m_left;
    qint64 m_cut = 0;
    bool m_spent = false;
};

// Little-endian integers at Offset; false, leaving Value alone, when the value does
// not lie wholly inside the data.
bool ReadUInt16At(const QByteArray& data, qint64 offset, quint16& value);
bool ReadUInt32At(const QByteArray& data, qint64 offset, quint32& value);
bool ReadInt32At(const QByteArray& data, qint64 offset, qint32& value);

// Topic paths are stored as "/html/a.htm", "./html/a.htm" or "html/a.htm"; all of
// them name html\a.htm inside the container, which uses "\" between folders and no
// leading separator.
QByteArray CleanTopicPath(QByteArray path);

} // namespace tarvel
