/*
 * Counts, for each frame, the unread files that cover it. The constructor adds +1 at each range's
 * first frame and -1 after its last into a difference array, then turns that array into a Fenwick
 * tree in place. needed sums the prefix up to a frame, and fileRead undoes one range, so each file
 * should be reported once.
 */
#include "chm/container/FrameDemand.h"

#include "chm/container/LzxDecoder.h"

namespace tarvel::chm {

namespace {
constexpr qint64 kFrame = LzxDecoder::kFrameSize;

// Frames [first, last] that hold [offset, offset + length); false for an empty range
// or one that reaches past the section.
bool frameRange(qint64 offset, qint64 length, qint64 frameCount, qint64& first, qint64& last)
{
    // Each test is written so that no sum can overflow; a range reaching past frameCount frames is
    // rejected.
    if (length <= 0 || offset < 0 || offset > frameCount * kFrame || length > frameCount * kFrame - offset)
        return false;
    first = offset / kFrame;
    last = (offset + length - 1) / kFrame;
    return last < frameCount;
}
} // namespace

FrameDemand::FrameDemand(const std::vector<std::pair<qint64, qint64>>& ranges, qint64 frameCount, qint64 maxFrames)
{
    if (frameCount <= 0 || frameCount > maxFrames)
        return;
    // The changes first, then the tree built over them in one pass.
    const auto n = static_cast<size_t>(frameCount);
    m_tree.assign(n + 1, 0);
    for (const auto& [offset, length] : ranges) {
        qint64 first = 0;
        qint64 last = 0;
        if (!frameRange(offset, length, frameCount, first, last))
            continue;
        ++m_tree[static_cast<size_t>(first) + 1];
        // A range ending at the last frame needs no -1, since nothing lies after it.
        if (static_cast<size_t>(last) + 2 <= n)
            --m_tree[static_cast<size_t>(last) + 2];
    }
    for (size_t i = 1; i <= n; ++i) {
        // i & (~i + 1) is i's lowest set bit. Each node passes its sum to its parent, for example
        // 6 to 8, which builds the tree in linear time.
        const size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            m_tree[parent] += m_tree[i];
    }
    m_tracking = true;
}

void FrameDemand::add(qint64 frame, qint32 delta)
{
    const size_t n = m_tree.size() - 1;
    for (auto i = static_cast<size_t>(frame) + 1; i <= n; i += i & (~i + 1))
        m_tree[i] += delta;
}

void FrameDemand::fileRead(qint64 offset, qint64 length)
{
    qint64 first = 0;
    qint64 last = 0;
    if (!m_tracking || !frameRange(offset, length, static_cast<qint64>(m_tree.size()) - 1, first, last))
        return;
    add(first, -1);
    // For the last frame, last + 1 indexes past the tree and add changes nothing.
    add(last + 1, 1);
}

bool FrameDemand::needed(qint64 frame) const
{
    if (!m_tracking)
        return true;
    if (frame < 0 || frame >= static_cast<qint64>(m_tree.size()) - 1)
        return false;
    qint64 count = 0;
    for (auto i = static_cast<size_t>(frame) + 1; i > 0; i -= i & (~i + 1))
        count += m_tree[i];
    return count > 0;
}

} // namespace tarvel::chm
