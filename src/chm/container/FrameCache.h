#pragma once
// Decoded 32 KiB frames of the compressed section, kept so that no frame needs to
// be decoded twice: the most recently used ones in memory up to a byte budget; of
// the ones pushed out of memory, those still wanted go to a temporary file in a
// folder the owner chooses. The file's name is removed as soon as it is made, so it
// disappears with the cache even when the program is killed. It grows to at most
// the section's size and never past its limit: by default half the space that was
// free in its folder when it was made. Frames that find no room are dropped and
// decoded again when they are asked for.

#include <QByteArray>
#include <QString>

#include <functional>
#include <list>
#include <unordered_map>

namespace tarvel::chm {

class FrameCache {
public:
    // wanted tells whether a frame leaving memory is still worth keeping on disk.
    // The temporary file goes to spillFolder (empty: the system's temporary folder).
    FrameCache(qint64 memoryBudget, std::function<bool(qint64)> wanted, QString spillFolder = QString())
        : m_budget(memoryBudget), m_wanted(std::move(wanted)), m_spillFolder(std::move(spillFolder))
    {
    }
    ~FrameCache();
    FrameCache(const FrameCache&) = delete;
    FrameCache& operator=(const FrameCache&) = delete;

    // The frame's bytes, from memory or from the temporary file; false when the
    // frame is not kept.
    bool find(qint64 frame, QByteArray& bytes);
    bool contains(qint64 frame) const { return m_memory.count(frame) || m_spilled.count(frame); }
    void insert(qint64 frame, const QByteArray& bytes);

    // From now on at most this many more bytes go to the temporary file.
    void limitSpill(qint64 moreBytes);
    // The folder of the temporary file; ignored once that file exists.
    void setSpillFolder(const QString& folder)
    {
        if (m_file < 0 && !m_fileFailed)
            m_spillFolder = folder;
    }
    // Bytes written to the temporary file so far.
    qint64 spilledBytes() const { return m_fileSize; }

private:
    struct Slot {
        QByteArray bytes;
        std::list<qint64>::iterator use;
    };
    struct Spilled {
        qint64 offset;
        qint64 size;
    };

    void evictOverBudget();
    void spill(qint64 frame, const QByteArray& bytes);

    qint64 m_budget;
    std::function<bool(qint64)> m_wanted;
    qint64 m_memoryBytes = 0;
    std::list<qint64> m_uses; // most recent first
    std::unordered_map<qint64, Slot> m_memory;
    std::unordered_map<qint64, Spilled> m_spilled;
    QString m_spillFolder;
    int m_file = -1; // descriptor of the temporary file
    qint64 m_fileSize = 0;
    qint64 m_fileLimit = -1; // -1: not set yet
    bool m_fileFailed = false;
};

} // namespace tarvel::chm
