#pragma once
// Which frames of the compressed section files not yet read still need: a frame
// that leaves the memory cache goes to the temporary file only while some unread
// file needs it. Reading in directory order then writes nothing to disk.

#include <QtGlobal>

#include <utility>
#include <vector>

namespace tarvel::chm {

class FrameDemand {
public:
    // ranges: offset and length of every file in the section. When the bookkeeping
    // would cost more than maxFrames counters or maxWork steps (a hostile directory),
    // every frame counts as needed.
    FrameDemand(const std::vector<std::pair<qint64, qint64>>& ranges, qint64 frameCount, qint64 maxFrames,
                qint64 maxWork);

    // A file was read for the first time.
    void fileRead(qint64 offset, qint64 length);
    bool needed(qint64 frame) const;

private:
    bool m_tracking = false;
    std::vector<quint32> m_count;
};

} // namespace tarvel::chm
