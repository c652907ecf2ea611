#include "qthelp/generator/RunLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tarvel {

namespace {

// A staging file or a folder without its lock file younger than this may belong
// to a run that has not locked it yet.
constexpr qint64 kFreshFileSeconds = 600;

// Opens path and takes its lock without waiting; the descriptor, or -1.
int lockPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool RunLock::holdFolder(const QString& folder)
{
    release();
    m_fd = lockPath(folder + u'/' + QLatin1String(kLockFileName), O_RDWR | O_CREAT);
    return m_fd >= 0;
}

bool RunLock::holdFile(const QString& file)
{
    release();
    m_fd = lockPath(file, O_RDWR);
    return m_fd >= 0;
}

void RunLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int RemoveAbandonedRunFolders(const QString& parent, const QString& prefix, bool files)
{
    int removed = 0;
    const QDir dir(parent);
    const QFileInfoList entries = dir.entryInfoList({prefix + u'*'}, QDir::Dirs | QDir::Files | QDir::Hidden
                                                                         | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            const QString lockFile = entry.absoluteFilePath() + u'/' + QLatin1String(RunLock::kLockFileName);
            if (!QFileInfo::exists(lockFile)) {
                // A run makes its lock file right after its folder: one killed in
                // between left a folder without one, which is old by now.
                if (entry.lastModified().secsTo(QDateTime::currentDateTime()) > kFreshFileSeconds
                    && QDir(entry.absoluteFilePath()).removeRecursively())
                    ++removed;
                continue;
            }
            const int fd = lockPath(lockFile, O_RDWR);
            if (fd < 0)
                continue; // held by a live run
            // Removed while we hold its lock: no other run takes it meanwhile.
            if (QDir(entry.absoluteFilePath()).removeRecursively())
                ++removed;
            ::close(fd);
        } else if (files && entry.isFile()
                   && entry.lastModified().secsTo(QDateTime::currentDateTime()) > kFreshFileSeconds) {
            const int fd = lockPath(entry.absoluteFilePath(), O_RDWR);
            if (fd < 0)
                continue;
            if (QFile::remove(entry.absoluteFilePath()))
                ++removed;
            ::close(fd);
        }
    }
    return removed;
}

} // namespace tarvel
