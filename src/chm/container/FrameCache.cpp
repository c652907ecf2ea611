/*
 * Keeps decoded frames in a map, with m_uses ordering them by use. insert adds a frame at the
 * front, and evictOverBudget drops the least recently used ones, handing those m_wanted still
 * wants to spill, which appends them to an unlinked temporary file. find looks in memory first,
 * then reads a spilled frame back and inserts it again, which may push other frames out.
 */
#include "chm/container/FrameCache.h"

#include "util/FileSystem.h"
#include "util/FreeSpace.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace tarvel::chm {

FrameCache::~FrameCache()
{
    if (m_file >= 0)
        ::close(m_file);
}

bool FrameCache::find(qint64 frame, QByteArray& bytes)
{
    const auto it = m_memory.find(frame);
    if (it != m_memory.end()) {
        // splice moves the frame to the front without invalidating the iterator kept in its slot.
        m_uses.splice(m_uses.begin(), m_uses, it->second.use);
        bytes = it->second.bytes;
        return true;
    }
    const auto sp = m_spilled.find(frame);
    if (sp == m_spilled.end() || m_file < 0)
        return false;
    QByteArray data(sp->second.size, Qt::Uninitialized);
    if (!PReadAll(m_file, data.data(), data.size(), sp->second.offset)) {
        m_spilled.erase(sp); // gone; the frame will be decoded again
        return false;
    }
    // The spilled record stays, so if this frame leaves memory again, spill finds it already
    // written and skips it.
    insert(frame, data);
    bytes = data;
    return true;
}

void FrameCache::insert(qint64 frame, const QByteArray& bytes)
{
    // A frame already in memory is neither replaced nor moved to the front.
    if (m_memory.count(frame))
        return;
    m_uses.push_front(frame);
    m_memory.emplace(frame, Slot{bytes, m_uses.begin()});
    m_memoryBytes += bytes.size();
    evictOverBudget();
}

void FrameCache::evictOverBudget()
{
    // The frame just used always stays.
    while (m_memoryBytes > m_budget && m_uses.size() > 1) {
        const qint64 frame = m_uses.back();
        m_uses.pop_back();
        const auto it = m_memory.find(frame);
        if (m_wanted(frame))
            spill(frame, it->second.bytes);
        m_memoryBytes -= it->second.bytes.size();
        m_memory.erase(it);
    }
}

void FrameCache::limitSpill(qint64 moreBytes)
{
    // The limit counts from what is already written, so limitSpill(0) stops all further writing.
    m_fileLimit = m_fileSize + std::max<qint64>(0, moreBytes);
}

void FrameCache::spill(qint64 frame, const QByteArray& bytes)
{
    if (m_fileFailed || m_spilled.count(frame))
        return;
    if (m_file < 0) {
        const QString folder = m_spillFolder.isEmpty() ? QDir::tempPath() : m_spillFolder;
        QByteArray name = QFile::encodeName(folder + QStringLiteral("/tarvel-frames-XXXXXX"));
        m_file = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_file < 0) {
            m_fileFailed = true; // frames pushed out of memory are decoded again when needed
            return;
        }
        ::unlink(name.constData());
        if (m_fileLimit < 0)
            m_fileLimit = std::max<qint64>(0, FreeSpaceBytes(folder) / 2);
    }
    if (bytes.size() > m_fileLimit - m_fileSize)
        return; // no room: the frame is decoded again if it is asked for
    if (!PWriteAll(m_file, bytes.constData(), bytes.size(), m_fileSize)) {
        m_fileFailed = true;
        return;
    }
    m_spilled.emplace(frame, Spilled{m_fileSize, bytes.size()});
    m_fileSize += bytes.size();
}

} // namespace tarvel::chm
