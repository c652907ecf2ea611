#include "chm/KeywordBTree.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace tarvel {

namespace {

constexpr qint64 kLastListingBlockAt = 26;
constexpr qint64 kFirstBlockAt = 76;
constexpr qint64 kBlockSize = 2048;
constexpr qint64 kTopicRecordSize = 16;
constexpr qint64 kTopicUrlAt = 8;
constexpr qint64 kUrlStringAt = 8;
constexpr qint64 kPathAt = 8;

// A read position inside one listing block. Entries never cross into the next block
// (the block header's free-space field keeps them apart), so a read past the block's
// end, or past the end of a truncated last block, means the block is broken.
class BlockReader {
public:
    BlockReader(const QByteArray& data, qint64 pos, qint64 end) : m_data(data), m_pos(pos), m_end(end) {}

    qint64 remaining() const { return m_end - m_pos; }
    bool skip(qint64 n)
    {
        if (n > m_end - m_pos)
            return false;
        m_pos += n;
        return true;
    }
    bool readUInt16(quint16& v) { return m_end - m_pos >= 2 && ReadUInt16At(m_data, m_pos, v) && skip(2); }
    bool readUInt32(quint32& v) { return m_end - m_pos >= 4 && ReadUInt32At(m_data, m_pos, v) && skip(4); }
    bool readInt32(qint32& v) { return m_end - m_pos >= 4 && ReadInt32At(m_data, m_pos, v) && skip(4); }

    // UTF-16LE code units up to a 0 character, kept as stored: keywords are Unicode
    // whatever the help file's code page.
    bool readWideString(QString& s)
    {
        s.clear();
        quint16 c = 0;
        while (readUInt16(c)) {
            if (c == 0)
                return true;
            s.append(QChar(c));
        }
        return false;
    }

private:
    const QByteArray& m_data;
    qint64 m_pos;
    qint64 m_end;
};

enum class Topic { Resolved, Unknown, Broken };

// What one reading of a tree has taken so far: the paths' strings and the text
// of its pairs against one budget, and the pairs against maxPairs.
struct Reading {
    Reading(const KeywordLookupFiles& files, qint64 bound)
        : lookup(files), paths(files.urlstr), maxPairs(std::clamp<qint64>(bound, 0, kMaxKeywordTreePairs))
    {
    }

    const KeywordLookupFiles& lookup;
    PoolStrings paths;
    qint64 maxPairs;   // kMaxKeywordTreePairs, or what a conversion has left of it
    qint64 pairs = 0;  // kept so far
    bool full = false; // a bound was reached: the rest of the tree is left out
};

// Topic t -> "#TOPICS" record (URL table offset at +8) -> "#URLTBL" record (string
// offset at +8) -> "#URLSTR" record (path at +8). An offset outside its file leaves
// the pair without a path; a record that starts inside but runs past the end of its
// file is a broken lookup file.
Topic resolveTopic(Reading& reading, quint32 t, QByteArray& path)
{
    const KeywordLookupFiles& files = reading.lookup;
    const qint64 topicAt = kTopicRecordSize * qint64(t);
    if (topicAt >= files.topics.size())
        return Topic::Unknown;
    quint32 urlEntry = 0;
    if (!ReadUInt32At(files.topics, topicAt + kTopicUrlAt, urlEntry))
        return Topic::Broken;
    const qint64 urlAt = qint64(urlEntry) + kUrlStringAt;
    if (urlAt >= files.urltbl.size())
        return Topic::Unknown;
    quint32 stringEntry = 0;
    if (!ReadUInt32At(files.urltbl, urlAt, stringEntry))
        return Topic::Broken;
    path = CleanTopicPath(reading.paths.at(qint64(stringEntry) + kPathAt));
    return Topic::Resolved;
}

// Takes each pair as it is read.
using PairSink = std::function<void(KeywordTreeEntry&& entry)>;

bool readEntries(BlockReader& block, quint16 count, Reading& reading, const HelpCodec& codec, const PairSink& out)
{
    for (quint16 e = 0; e < count; ++e) {
        QString keyword;
        quint16 seeAlso = 0;
        quint16 depth = 0;
        quint32 lastLevelAt = 0;
        quint32 topics = 0;
        // Keyword, see-also flag, depth, where the last level's text starts, an
        // unused value, topic count.
        if (!block.readWideString(keyword) || !block.readUInt16(seeAlso) || !block.readUInt16(depth)
            || !block.readUInt32(lastLevelAt) || !block.skip(4) || !block.readUInt32(topics))
            return false;
        // A start outside the keyword would cut nothing off: read the keyword as
        // one level.
        if (lastLevelAt > quint32(keyword.size()) || (depth > 0) != (lastLevelAt > 0)) {
            depth = 0;
            lastLevelAt = 0;
        }
        if (seeAlso != 0) {
            // A see-also entry stores the UTF-16 name of the keyword it points to in place
            // of topic numbers (whatever its count says); it leads to no page.
            QString target;
            if (!block.readWideString(target))
                return false;
        } else {
            // Topic numbers and the two closing values must fit in the block; a count that
            // does not fit marks a broken entry, whose numbers (block padding, most likely)
            // would resolve to arbitrary pages.
            if (qint64(topics) * 4 + 8 > block.remaining())
                return false;
            for (quint32 i = 0; i < topics; ++i) {
                quint32 t = 0;
                if (!block.readUInt32(t))
                    return false;
                QByteArray path;
                const Topic topic = resolveTopic(reading, t, path);
                if (topic == Topic::Broken)
                    return false;
                if (topic == Topic::Unknown)
                    continue;
                // Each pair becomes a line of its keyword and its path somewhere.
                if (reading.paths.spent() || reading.pairs >= reading.maxPairs
                    || !reading.paths.spend(keyword.size())) {
                    reading.full = true;
                    return true;
                }
                ++reading.pairs;
                out({keyword, depth, int(lastLevelAt), codec.text(path), path});
            }
        }
        if (!block.skip(8))
            return false;
    }
    return true;
}

// Listing blocks are read in file order, 0 to the last listing block named in the
// header, and never beyond the end of the file: a header or "next" field cannot
// make the walk run longer than the file is.
bool walkListingBlocks(const QByteArray& btree, Reading& reading, const HelpCodec& codec, const PairSink& out)
{
    const qint64 size = btree.size();
    if (size <= 1)
        return true;
    qint32 lastBlock = 0;
    if (!ReadInt32At(btree, kLastListingBlockAt, lastBlock))
        return false;
    for (qint64 b = 0; b <= lastBlock; ++b) {
        const qint64 start = kFirstBlockAt + kBlockSize * b;
        if (start >= size)
            return false;
        BlockReader block(btree, start, std::min(start + kBlockSize, size));
        quint16 count = 0;
        qint32 next = 0;
        if (!block.skip(2) || !block.readUInt16(count) || !block.skip(4) || !block.readInt32(next))
            return false;
        if (!readEntries(block, count, reading, codec, out))
            return false;
        if (next < 0 || reading.full)
            break;
    }
    return true;
}

// One line each for the paths that were cut and for what was left out.
void noteReading(const Reading& reading, const QString& treeName, QStringList* notes)
{
    if (!notes)
        return;
    if (reading.paths.cutStrings() > 0)
        *notes << QStringLiteral("%1 topic paths of \"%2\" run on for more than %3 KiB in \"#URLSTR\": cut there")
                      .arg(reading.paths.cutStrings())
                      .arg(treeName)
                      .arg(kMaxPoolString / 1024);
    if (reading.full && reading.maxPairs < kMaxKeywordTreePairs && reading.pairs == reading.maxPairs)
        *notes << QStringLiteral("The keyword tree \"%1\" is cut where the help files converted together reach %2 "
                                 "keyword/topic pairs: the pairs after its first %3 are left out")
                      .arg(treeName)
                      .arg(kMaxKeywordTreePairs)
                      .arg(reading.pairs);
    else if (reading.full)
        *notes << QStringLiteral("The keyword tree \"%1\" leads to more than %2 keyword/topic pairs or %3 MiB of "
                                 "text: the pairs after the first %4 are left out")
                      .arg(treeName)
                      .arg(kMaxKeywordTreePairs)
                      .arg(PoolStrings::kDefaultBudget / (1024 * 1024))
                      .arg(reading.pairs);
}

} // namespace

bool ReadKeywordTreeEntries(const QByteArray& btree, const KeywordLookupFiles& lookup, const HelpCodec& codec,
                            std::vector<KeywordTreeEntry>& out, const QString& treeName, QStringList* notes,
                            qint64 maxPairs)
{
    Reading reading(lookup, maxPairs);
    const bool complete =
        walkListingBlocks(btree, reading, codec, [&out](KeywordTreeEntry&& e) { out.push_back(std::move(e)); });
    noteReading(reading, treeName, notes);
    return complete;
}

bool ReadKeywordTree(const QByteArray& btree, const KeywordLookupFiles& lookup, bool Reverse, const HelpCodec& codec,
                     TStringList& aStrings, const QString& treeName, QStringList* notes, qint64 maxPairs)
{
    aStrings.setNameValueSeparator(u'\t');
    const QChar tab(u'\t');
    Reading reading(lookup, maxPairs);
    // Each pair becomes its line at once: the pairs themselves are never held.
    const bool complete = walkListingBlocks(btree, reading, codec, [&](KeywordTreeEntry&& e) {
        aStrings.Add(Reverse ? e.path + tab + e.keyword : e.keyword + tab + e.path);
    });
    noteReading(reading, treeName, notes);
    aStrings.Sort();
    return complete;
}

} // namespace tarvel
