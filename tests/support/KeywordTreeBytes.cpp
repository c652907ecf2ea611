/*
 * Writes keyword-tree fixtures in little-endian order. Integers and zero-terminated UTF-16 text
 * build each entry record. Blocks are padded to kBlock bytes, and a tree puts a 76-byte header
 * before blocks chained through their next field. lookupFor builds its three lookup files in step,
 * adding one record to each for every path.
 */
#include "support/KeywordTreeBytes.h"

#include <gtest/gtest.h>

namespace tarvel::test {

void putU16(QByteArray& b, quint32 v)
{
    // The low byte comes first, and any bits of v above 16 are dropped.
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

void putU32(QByteArray& b, quint32 v)
{
    putU16(b, v & 0xFFFF);
    putU16(b, v >> 16);
}

void putWide(QByteArray& b, const QString& s)
{
    for (QChar c : s)
        putU16(b, c.unicode());
    putU16(b, 0);
}

QByteArray entryBytes(const Entry& e)
{
    QByteArray b;
    putWide(b, e.keyword);
    // 2 marks a see-also entry and 0 an entry that lists topics.
    putU16(b, e.seeAlso.isEmpty() ? 0 : 2);
    putU16(b, e.depth);
    putU32(b, e.lastLevelAt);
    b.append(QByteArray(4, '\0')); // not used
    if (e.seeAlso.isEmpty()) {
        putU32(b, quint32(e.topics.size()));
        for (quint32 t : e.topics)
            putU32(b, t);
    } else {
        putU32(b, e.seeAlsoCount);
        putWide(b, e.seeAlso);
    }
    // Every entry ends with the same two words, 1 then 0.
    putU32(b, 1);
    putU32(b, 0);
    return b;
}

QByteArray blockBytes(const std::vector<Entry>& entries, qint32 next, quint32 count)
{
    QByteArray body;
    for (const Entry& e : entries)
        body += entryBytes(e);
    QByteArray b;
    // The first header field is the block's free space: kBlock minus the 12 header bytes minus the
    // entries. For example, 100 bytes of entries give 2048 - 12 - 100 = 1936.
    putU16(b, quint32(kBlock - 12 - body.size()));
    // The default count 0xFFFFFFFF stands for the real number of entries; any other value lets a
    // test claim a count that disagrees with them.
    putU16(b, count == 0xFFFFFFFF ? quint32(entries.size()) : count);
    putU32(b, 0xFFFFFFFF);
    putU32(b, quint32(next));
    b += body;
    EXPECT_LE(b.size(), kBlock) << "fixture block overflows";
    // The padding is filled with 0xAB, so a read that runs past the entries finds nonzero bytes.
    return b + QByteArray(kBlock - b.size(), '\xAB');
}

QByteArray header(qint32 lastBlock)
{
    QByteArray h(76, '\0');
    h[0] = ';';
    h[1] = ')';
    QByteArray field;
    putU32(field, quint32(lastBlock));
    h.replace(26, 4, field);
    return h;
}

QByteArray tree(const std::vector<std::vector<Entry>>& blocks)
{
    // The header records the index of the last block, blocks.size() - 1. Block i's next is i + 1,
    // and -1 on the last block.
    QByteArray t = header(qint32(blocks.size()) - 1);
    for (size_t i = 0; i < blocks.size(); ++i)
        t += blockBytes(blocks[i], i + 1 == blocks.size() ? -1 : qint32(i + 1));
    return t;
}

KeywordLookupFiles lookupFor(const QList<QByteArray>& paths)
{
    KeywordLookupFiles f;
    // The leading zero byte means the first path's record starts at offset 1, not 0.
    f.urlstr.append('\0');
    for (int t = 0; t < paths.size(); ++t) {
        const quint32 stringAt = quint32(f.urlstr.size());
        // Each #URLSTR record is 8 zero bytes followed by the zero-terminated path, and the
        // #URLTBL entry stores the offset of the record's start.
        f.urlstr += QByteArray(8, '\0') + paths[t] + '\0';
        const quint32 urlAt = quint32(f.urltbl.size());
        putU32(f.urltbl, 0x1234);
        putU32(f.urltbl, quint32(t));
        putU32(f.urltbl, stringAt);
        // Each #TOPICS record is 16 bytes and each #URLTBL entry 12 bytes. So topic t is at t *
        // 16, and its third word is t * 12, where its URL table entry starts.
        putU32(f.topics, 0);
        putU32(f.topics, 0);
        putU32(f.topics, urlAt);
        putU32(f.topics, 0x00060000);
    }
    return f;
}

} // namespace tarvel::test
