#include "chm/container/ByteSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvel::chm {

QByteArray ByteSource::read(qint64 offset, qint64 len, bool* ok)
{
    *ok = false;
    if (!contains(offset, len))
        return QByteArray();
    QByteArray out(len, Qt::Uninitialized);
    if (!readAt(offset, out.data(), len))
        return QByteArray();
    *ok = true;
    return out;
}

bool MemorySource::readAt(qint64 offset, char* dest, qint64 len)
{
    if (!contains(offset, len))
        return false;
    if (len > 0)
        std::memcpy(dest, m_bytes.constData() + offset, static_cast<size_t>(len));
    return true;
}

bool FileSource::open(const QString& path, QString* error)
{
    m_path = path;
    // Opened without waiting and looked at before the first read: a named pipe
    // would block the open, and a device would never end.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = S_ISDIR(st.st_mode) ? QStringLiteral("it is a folder") : QStringLiteral("it is not a regular file");
        return false;
    }
    // Reads come in whole chunks and compressed runs, so Qt's own buffer would
    // only add a copy.
    if (!m_file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = m_file.errorString();
        return false;
    }
    m_size = m_file.size();
    return true;
}

std::unique_ptr<ByteSource> FileSource::clone() const
{
    auto other = std::make_unique<FileSource>();
    QString ignored;
    // The same file, as long as it has not changed size since it was opened.
    if (!other->open(m_path, &ignored) || other->size() != m_size)
        return nullptr;
    return other;
}

bool FileSource::readAt(qint64 offset, char* dest, qint64 len)
{
    if (!contains(offset, len))
        return false;
    if (len == 0)
        return true;
    // At an offset, with no position shared between calls: any number of threads
    // may read through one handle.
    const int fd = m_file.handle();
    qint64 done = 0;
    while (done < len) {
        const ssize_t n = ::pread(fd, dest + done, static_cast<size_t>(len - done), static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false; // the file shrank or the device failed
        done += n;
    }
    return true;
}

} // namespace tarvel::chm
