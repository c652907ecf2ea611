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

NewFile WriteNewFile(const QString& path, const std::function<bool(QIODevice& file)>& write, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int why = errno;
        *error = QString::fromLocal8Bit(std::strerror(why));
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
    // QFile retries interrupted writes and closes the descriptor.
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        *error = file.errorString();
        ::close(fd);
        ::unlink(name.constData());
        return NewFile::Failed;
    }
    bool written = false;
    try {
        written = write(file);
    } catch (...) {
        file.close();
        ::unlink(name.constData());
        throw;
    }
    if (!written) {
        *error = file.errorString();
        file.close();
        ::unlink(name.constData());
        return NewFile::Failed;
    }
    file.close();
    return NewFile::Written;
}

NewFile WriteNewFile(const QString& path, const QByteArray& bytes, QString* error)
{
    return WriteNewFile(
        path, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); }, error);
}

} // namespace tarvel
