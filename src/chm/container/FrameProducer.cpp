#include "chm/container/FrameProducer.h"

#include <algorithm>

namespace tarvel::chm {

namespace {
constexpr qint64 kFrame = LzxDecoder::kFrameSize;
}

FrameProducer::FrameProducer(std::unique_ptr<ByteSource> source, qint64 contentStart, qint64 contentEnd,
                             const LzxParameters& params, ResetTable table, qint64 length)
    : m_source(std::move(source)), m_contentStart(contentStart), m_params(params), m_table(std::move(table)),
      m_length(length), m_frameCount((length + kFrame - 1) / kFrame), m_decoder(params.windowBits),
      m_input(m_source.get(), contentStart, contentEnd)
{
    // Offsets past the compressed stream name no frame; the frames after them are
    // reached from an earlier reset point, if at all.
    auto& offsets = m_table.frameOffsets;
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (offsets[i] > contentEnd - contentStart) {
            offsets.resize(i);
            break;
        }
    }
}

qint64 FrameProducer::restartPoint(qint64 frame) const
{
    const qint64 interval = m_params.resetIntervalFrames;
    const qint64 r = frame - frame % interval;
    if (r == 0 || hasOffset(r))
        return r;
    // Every frame before the table's end has a start; take the last reset point there.
    const qint64 last = static_cast<qint64>(m_table.frameOffsets.size()) - 1;
    return last <= 0 ? 0 : last - last % interval;
}

qint64 FrameProducer::stretchEnd(qint64 frame) const
{
    const qint64 next = frame - frame % m_params.resetIntervalFrames + m_params.resetIntervalFrames;
    return next < m_frameCount && hasOffset(next) ? next - 1 : m_frameCount - 1;
}

bool FrameProducer::produce(qint64 from, qint64 through, const std::function<bool(qint64, const QByteArray&)>& keep,
                            QString* error)
{
    if (from < 0 || through < from || through >= m_frameCount) {
        *error = QStringLiteral("its data lies past the end of the compressed section");
        return false;
    }
    const qint64 start = restartPoint(from);
    const auto bad = m_badFrom.find(start);
    if (bad != m_badFrom.end()) {
        if (bad->second <= from) {
            *error = m_badWhy[start];
            return false;
        }
        through = std::min(through, bad->second - 1);
    }
    // Going on from where the decoder stands is cheaper than a restart when it
    // already stands between the reset point and the first frame wanted.
    if (m_nextFrame < start || m_nextFrame > from)
        m_nextFrame = start;

    while (m_nextFrame <= through) {
        const qint64 n = m_nextFrame;
        if (n % m_params.resetIntervalFrames == 0) {
            // A reset point: the decoder starts afresh, at the place the reset table
            // names when it names one (a stream without a table just goes on).
            m_decoder.reset();
            if (hasOffset(n))
                m_input.restart(m_contentStart + m_table.frameOffsets[static_cast<size_t>(n)]);
            else if (n == 0)
                m_input.restart(m_contentStart);
        }
        const int size = static_cast<int>(std::min<qint64>(kFrame, m_length - n * kFrame));
        QByteArray bytes(size, Qt::Uninitialized);
        QString why;
        if (!m_decoder.decodeFrame(m_input, reinterpret_cast<uchar*>(bytes.data()), size, n == m_frameCount - 1,
                                   &why)) {
            const qint64 point = restartPoint(n);
            const auto known = m_badFrom.find(point);
            m_badFrom[point] = known == m_badFrom.end() ? n : std::min(n, known->second);
            m_badWhy[point] = why;
            m_nextFrame = -1;
            *error = why;
            return false;
        }
        ++m_framesDecoded;
        ++m_nextFrame;
        if (!keep(n, bytes))
            break;
    }
    return true;
}

} // namespace tarvel::chm
