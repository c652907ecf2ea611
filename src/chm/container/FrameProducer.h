#pragma once
// Decodes the frames of the compressed stream one after another: going on from
// where it stands when that reaches the wanted frame, otherwise starting afresh
// at the nearest reset point the reset table names. Remembers where the data is
// damaged so that a damaged stretch is not decoded again and again.

#include "chm/container/BitReader.h"
#include "chm/container/LzxControl.h"
#include "chm/container/LzxDecoder.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace tarvel::chm {

class FrameProducer {
public:
    // The compressed stream is [contentStart, contentEnd) of source.
    FrameProducer(std::unique_ptr<ByteSource> source, qint64 contentStart, qint64 contentEnd,
                  const LzxParameters& params, ResetTable table, qint64 length);

    qint64 frameCount() const { return m_frameCount; }
    // The frame decoded next when going on, or -1 after damage.
    qint64 next() const { return m_nextFrame; }
    // May be asked from another thread than the one decoding.
    qint64 framesDecoded() const { return m_framesDecoded.load(); }

    // Decodes frames from..through, handing every frame decoded on the way (some
    // before from, when it has to start at a reset point) to keep; it stops early,
    // with success, when keep returns false. False with a message when the data is
    // damaged.
    bool produce(qint64 from, qint64 through, const std::function<bool(qint64, const QByteArray&)>& keep,
                 QString* error);

    // Where decoding has to start to reach frame: the latest reset point at or
    // before it whose start the reset table names (frame 0 always starts).
    qint64 restartPoint(qint64 frame) const;
    // The last frame decoded before the next point where decoding could start afresh.
    qint64 stretchEnd(qint64 frame) const;

private:
    bool hasOffset(qint64 frame) const { return frame < static_cast<qint64>(m_table.frameOffsets.size()); }

    std::unique_ptr<ByteSource> m_source;
    qint64 m_contentStart;
    LzxParameters m_params;
    ResetTable m_table;
    qint64 m_length;
    qint64 m_frameCount;
    LzxDecoder m_decoder;
    BitReader m_input;
    qint64 m_nextFrame = -1;            // -1: the next frame needs a restart
    std::map<qint64, qint64> m_badFrom; // reset point -> first frame after it that failed
    std::map<qint64, QString> m_badWhy;
    std::atomic<qint64> m_framesDecoded{0};
};

} // namespace tarvel::chm
