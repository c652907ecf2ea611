#include "qthelp/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvel {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Data and name reach the disk before the run reports success, so that a crash
// of the machine right after it cannot leave an empty or torn output.
void syncPath(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool OutputFile::canReplace() const
{
    const QFileInfo output(m_path);
    const QByteArray folder = QFile::encodeName(output.absolutePath());
    struct stat st{};
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode)
        || ::access(folder.constData(), W_OK | X_OK) != 0)
        return false;
    const QByteArray path = QFile::encodeName(m_path);
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT;
    if (S_ISLNK(st.st_mode) && ::stat(path.constData(), &st) != 0)
        return true; // a dangling link: replaced like a missing file
    return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR);
}

bool OutputFile::prepare(QString* error)
{
    discard();
    const QString folder = QFileInfo(m_path).absolutePath();
    QByteArray name = QFile::encodeName(folder + QStringLiteral("/.tarvel-XXXXXX"));
    // mkdtemp makes a new folder only its owner may enter.
    if (::mkdtemp(name.data()) == nullptr) {
        *error = systemError(errno);
        return false;
    }
    m_folder = QFile::decodeName(name);
    return true;
}

QString OutputFile::temporaryPath() const
{
    return m_folder.isEmpty() ? QString() : m_folder + u'/' + QFileInfo(m_path).fileName();
}

bool OutputFile::commit(QString* error)
{
    if (m_folder.isEmpty()) {
        *error = QStringLiteral("no output was prepared");
        return false;
    }
    const QByteArray finished = QFile::encodeName(temporaryPath());
    const QByteArray output = QFile::encodeName(m_path);
    struct stat st{};
    if (::lstat(finished.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = QStringLiteral("qhelpgenerator wrote no file");
        return false;
    }
    // Whoever made the old output readable for a group or for everyone expects
    // the new one to be so too.
    if (::stat(output.constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::chmod(finished.constData(), st.st_mode & 0777);
    syncPath(finished, 0);
    if (::rename(finished.constData(), output.constData()) != 0) {
        *error = systemError(errno);
        return false;
    }
    syncPath(QFile::encodeName(QFileInfo(m_path).absolutePath()), O_DIRECTORY);
    discard();
    return true;
}

void OutputFile::discard()
{
    if (m_folder.isEmpty())
        return;
    QDir(m_folder).removeRecursively();
    m_folder.clear();
}

} // namespace tarvel
