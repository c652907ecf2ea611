#pragma once
// Which frames of the compressed section files not yet read still need: a frame
// that leaves the memory cache goes to the temporary file only while some unread
// file needs it, and the decode threads decode ahead only frames that are needed.
// Reading in directory order then writes nothing to disk.
//
// Files may overlap without measure (a thousand entries naming one long range), so
// the count of unread files per frame is kept as a Fenwick tree over the changes
// from frame to frame: adding or removing a file and asking about a frame each
// take a logarithmic number of steps, whatever the files' lengths.

#include <QtGlobal>

#include <utility>
#include <vector>

namespace tarvel::chm {

class FrameDemand {
public:
    // ranges: offset and length of every file in the section. With more than
    // maxFrames frames the bookkeeping is not done and every frame counts as needed.
    FrameDemand(const std::vector<std::pair<qint64, qint64>>& ranges, qint64 frameCount, qint64 maxFrames);

    // A file was read for the first time.
    void fileRead(qint64 offset, qint64 length);
    bool needed(qint64 frame) const;

private:
    // Adds delta to the change at frame (0-based).
    void add(qint64 frame, qint32 delta);

    bool m_tracking = false;
    std::vector<qint32> m_tree; // 1-based Fenwick tree; element 0 unused
};

} // namespace tarvel::chm
