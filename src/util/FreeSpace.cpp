/*
 * Turns the count of blocks that statvfs says an unprivileged user may still fill on path's file
 * system into bytes.
 */
#include "util/FreeSpace.h"

#include <QFile>

#include <limits>
#include <sys/statvfs.h>

namespace tarvel {

qint64 FreeSpaceBytes(const QString& path)
{
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(path).constData(), &fs) != 0)
        return -1;
    const auto blocks = static_cast<unsigned long long>(fs.f_bavail);
    const auto blockSize = static_cast<unsigned long long>(fs.f_frsize ? fs.f_frsize : fs.f_bsize);
    const auto most = static_cast<unsigned long long>(std::numeric_limits<qint64>::max());
    // Block counts above max / blockSize would overflow the product, so the result is capped at
    // qint64's maximum instead.
    if (blockSize != 0 && blocks > most / blockSize)
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(blocks * blockSize);
}

} // namespace tarvel
