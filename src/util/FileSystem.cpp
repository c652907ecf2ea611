#include "util/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvel {

namespace {

// Linux gives up after 40 links in a row (ELOOP); so do we.
constexpr int kMaxLinks = 40;

bool statPath(const QString& path, struct stat* st)
{
    return ::stat(QFile::encodeName(path).constData(), st) == 0;
}

// The path a file created through path would get: dangling links followed,
// the folder made canonical.
QString resolveMissing(const QString& path)
{
    QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (int i = 0; i < kMaxLinks; ++i) {
        const QString target = QFileInfo(p).symLinkTarget();
        if (target.isEmpty())
            break;
        p = QDir::cleanPath(target);
    }
    const QFileInfo info(p);
    const QString folder = QFileInfo(info.path()).canonicalFilePath();
    return (folder.isEmpty() ? info.path() : folder) + u'/' + info.fileName();
}

} // namespace

FileIdentity IdentifyFile(const QString& path)
{
    FileIdentity id;
    struct stat st = {};
    if (statPath(path, &st)) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
    } else {
        id.resolvedPath = resolveMissing(path);
    }
    return id;
}

bool SameFile(const QString& a, const QString& b)
{
    const FileIdentity x = IdentifyFile(a);
    const FileIdentity y = IdentifyFile(b);
    if (x.exists && y.exists)
        return x.device == y.device && x.inode == y.inode;
    if (!x.exists && !y.exists)
        return x.resolvedPath == y.resolvedPath;
    return false;
}

FileKind KindOfFile(const QString& path)
{
    struct stat st = {};
    if (!statPath(path, &st))
        return FileKind::Missing;
    if (S_ISREG(st.st_mode))
        return FileKind::Regular;
    if (S_ISDIR(st.st_mode))
        return FileKind::Folder;
    return FileKind::Other;
}

namespace {

// One transfer loop for the three: op moves at most n bytes at offset and returns
// how many, or -1 with errno set.
template <typename Op>
bool transferAll(qint64 size, qint64 offset, Op op)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = op(done, size - done, offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

bool WriteAll(int fd, const char* data, qint64 size)
{
    return transferAll(size, 0, [&](qint64 at, qint64 n, qint64) { return ::write(fd, data + at, size_t(n)); });
}

bool PWriteAll(int fd, const char* data, qint64 size, qint64 offset)
{
    return transferAll(size, offset,
                       [&](qint64 at, qint64 n, qint64 where) { return ::pwrite(fd, data + at, size_t(n), where); });
}

bool PReadAll(int fd, char* data, qint64 size, qint64 offset)
{
    return transferAll(size, offset,
                       [&](qint64 at, qint64 n, qint64 where) { return ::pread(fd, data + at, size_t(n), where); });
}

namespace {

// The system's words for an error number ("No space left on device").
QString errorText(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

// Why a file system object of this kind takes no log.
QString notRegular(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe, not a regular file");
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a regular file");
    return QStringLiteral("it is not a regular file");
}

// A file descriptor as a device that says why a write failed. (QFile over a
// descriptor takes a short write, which is how a full disk first shows, for
// success and then has no reason to give: "Unknown error".)
class DescriptorWriter : public QIODevice {
public:
    explicit DescriptorWriter(int fd) : m_fd(fd) { QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    ~DescriptorWriter() override { finish(); }

    bool isSequential() const override { return true; }
    // Closes the descriptor; false when the system reports a late write error
    // there (file systems that write behind the program's back do).
    bool finish()
    {
        if (m_fd < 0)
            return true;
        const bool closed = ::close(m_fd) == 0 || errno == EINTR;
        if (!closed)
            setErrorString(errorText(errno));
        m_fd = -1;
        QIODevice::close();
        return closed;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        errno = 0;
        if (!WriteAll(m_fd, data, size)) {
            // A write that made no progress at all leaves no error number.
            setErrorString(errno != 0 ? errorText(errno) : QStringLiteral("the file system took no more bytes"));
            return -1;
        }
        return size;
    }

private:
    int m_fd;
};

} // namespace

QString LastErrorText()
{
    return errorText(errno);
}

int OpenLogFile(const QString& path, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *error = notRegular(st.st_mode);
        return -1;
    }
    // Without waiting: the path may have become a named pipe since it was looked
    // at. It is looked at again once it is open.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = errno == ENXIO ? notRegular(S_IFIFO) : errorText(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = notRegular(st.st_mode);
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

NewFile WriteNewFile(const QString& path, const std::function<bool(QIODevice& file)>& write, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int why = errno;
        *error = errorText(why);
        switch (why) {
        case EEXIST:
            return NewFile::NameTaken;
        case ENAMETOOLONG:
        case ENOTDIR:
        case EISDIR:
        case EINVAL:
        case EILSEQ:
        case ELOOP:
            return NewFile::NameRefused;
        default:
            return NewFile::Failed;
        }
    }
    DescriptorWriter file(fd);
    bool written = false;
    try {
        written = write(file);
    } catch (...) {
        file.finish();
        ::unlink(name.constData());
        throw;
    }
    if (written && !file.finish())
        written = false;
    if (!written) {
        *error = file.errorString();
        file.finish();
        ::unlink(name.constData());
        return NewFile::Failed;
    }
    return NewFile::Written;
}

NewFile WriteNewFile(const QString& path, const QByteArray& bytes, QString* error)
{
    return WriteNewFile(
        path, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); }, error);
}

} // namespace tarvel
