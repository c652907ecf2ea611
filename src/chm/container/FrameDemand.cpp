#include "chm/container/FrameDemand.h"

#include "chm/container/LzxDecoder.h"

namespace tarvel::chm {

namespace {
constexpr qint64 kFrame = LzxDecoder::kFrameSize;

// Frames [first, last] that hold [offset, offset + length); false for an empty range.
bool frameRange(qint64 offset, qint64 length, qint64 frameCount, qint64& first, qint64& last)
{
    if (length <= 0 || offset < 0)
        return false;
    first = offset / kFrame;
    last = (offset + length - 1) / kFrame;
    return last < frameCount;
}
} // namespace

FrameDemand::FrameDemand(const std::vector<std::pair<qint64, qint64>>& ranges, qint64 frameCount,
                         qint64 maxFrames, qint64 maxWork)
{
    if (frameCount <= 0 || frameCount > maxFrames)
        return;
    std::vector<quint32> count(static_cast<size_t>(frameCount), 0);
    qint64 work = 0;
    for (const auto& [offset, length] : ranges) {
        qint64 first = 0;
        qint64 last = 0;
        if (!frameRange(offset, length, frameCount, first, last))
            continue;
        work += last - first + 1;
        if (work > maxWork)
            return;
        for (qint64 f = first; f <= last; ++f)
            ++count[static_cast<size_t>(f)];
    }
    m_count = std::move(count);
    m_tracking = true;
}

void FrameDemand::fileRead(qint64 offset, qint64 length)
{
    qint64 first = 0;
    qint64 last = 0;
    if (!m_tracking || !frameRange(offset, length, static_cast<qint64>(m_count.size()), first, last))
        return;
    for (qint64 f = first; f <= last; ++f)
        if (m_count[static_cast<size_t>(f)] > 0)
            --m_count[static_cast<size_t>(f)];
}

bool FrameDemand::needed(qint64 frame) const
{
    if (!m_tracking)
        return true;
    return frame >= 0 && frame < static_cast<qint64>(m_count.size()) && m_count[static_cast<size_t>(frame)] > 0;
}

} // namespace tarvel::chm
