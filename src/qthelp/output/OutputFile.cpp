#include "qthelp/output/OutputFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

// The prefix of the private folder beside the output.
constexpr char kFolderPrefix[] = ".tarvel-";

// The staging file and what SQLite, which writes it, keeps beside a database
// while it writes: a writer that was stopped leaves them behind.
constexpr const char* kStagingSuffixes[] = {"", "-journal", "-wal", "-shm"};

QString markerError()
{
    return systemError(errno ? errno : EIO);
}

// Where an output folder that cannot be exchanged is set aside in the private
// folder, unless the new one is staged under that name.
constexpr char kAsideName[] = ".set-aside";

// A file system without the flags of renameat2 fails with one of these.
bool isUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

} // namespace

bool OutputFile::canReplace() const
{
    const QFileInfo output(m_path);
    const QByteArray folder = QFile::encodeName(output.absolutePath());
    struct stat st = {};
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(folder.constData(), W_OK | X_OK) != 0)
        return false;
    const QByteArray path = QFile::encodeName(m_path);
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT;
    if (m_shape == OutputShape::Folder)
        return S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR);
    if (S_ISLNK(st.st_mode) && ::stat(path.constData(), &st) != 0)
        return true; // a dangling link: replaced like a missing file
    return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR);
}

bool OutputFile::prepare(QString* error)
{
    discard();
    const QFileInfo info(m_path);
    const QString folder = info.absolutePath();
    RemoveAbandonedRunFolders(folder, QLatin1String(kFolderPrefix));
    if (!m_folder.create(folder, QLatin1String(kFolderPrefix), error))
        return false;
    if (m_staging == Staging::PrivateFolder) {
        // The output's own name, unless that is the marker's.
        QString name = info.fileName();
        if (name == QLatin1String(OwnFolder::kMarkerName))
            name = QStringLiteral("staging") + name;
        for (const char* suffix : kStagingSuffixes) {
            // A folder output is its own name only.
            if (m_shape == OutputShape::Folder && *suffix)
                break;
            if (!m_folder.addEntry(name + QLatin1String(suffix))) {
                *error = markerError();
                discard();
                return false;
            }
        }
        m_file = m_folder.path() + u'/' + name;
        return true;
    }
    // ".<base>.tarvel-XXXXXX<ext>" with the folder's XXXXXX, named in its marker
    // before it is made. Made with O_EXCL, so it is never an existing file or a
    // link planted there, and with the permissions any new file of the user gets
    // (umask), which the output keeps after the rename.
    const QString ext = info.fileName().contains(u'.') ? u'.' + info.suffix() : QString();
    const QString base = info.fileName().left(info.fileName().size() - ext.size());
    const QString name = u'.' + base + QStringLiteral(".tarvel-") + m_folder.tag() + ext;
    for (const char* suffix : kStagingSuffixes) {
        if (!m_folder.addBeside(name + QLatin1String(suffix))) {
            *error = markerError();
            discard();
            return false;
        }
    }
    const QString path = folder + u'/' + name;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        *error = systemError(errno);
        discard();
        return false;
    }
    ::close(fd);
    m_file = path;
    return true;
}

QString OutputFile::temporaryPath() const
{
    return m_file;
}

bool OutputFile::commit(QString* error)
{
    if (temporaryPath().isEmpty()) {
        *error = QStringLiteral("no output was prepared");
        return false;
    }
    const QByteArray finished = QFile::encodeName(temporaryPath());
    const QByteArray output = QFile::encodeName(m_path);
    struct stat st = {};
    // The file beside the output exists from the start, empty until written.
    const bool folder = m_shape == OutputShape::Folder;
    if (::lstat(finished.constData(), &st) != 0 || (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        || (m_staging == Staging::BesideOutput && st.st_size == 0)) {
        *error = folder ? QStringLiteral("no folder was written") : QStringLiteral("qhelpgenerator wrote no file");
        return false;
    }
    // Whoever made the old output readable for a group or for everyone expects
    // the new one to be so too.
    const bool replacing = ::lstat(output.constData(), &st) == 0;
    if (replacing && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)))
        ::chmod(finished.constData(), st.st_mode & 0777);
    syncPath(finished, folder ? O_DIRECTORY : 0);
    if (folder && replacing && S_ISDIR(st.st_mode)) {
        // A folder cannot be renamed over one that holds files: the two change
        // places, and the old one now lies where the new one was staged.
        const int exchanged = m_swap.exchange ? m_swap.exchange(finished, output)
                                              : ::renameat2(AT_FDCWD, finished.constData(), AT_FDCWD,
                                                            output.constData(), RENAME_EXCHANGE);
        if (exchanged != 0) {
            const int why = errno;
            if (!isUnsupported(why)) {
                *error = systemError(why);
                return false;
            }
            if (!replaceStepwise(finished, output, error))
                return false;
        }
    } else if (::rename(finished.constData(), output.constData()) != 0) {
        *error = systemError(errno);
        return false;
    }
    syncPath(QFile::encodeName(QFileInfo(m_path).absolutePath()), O_DIRECTORY);
    // The name is the output's now; the folder, and any journals or old output
    // folder the marker names, remain to go.
    m_file.clear();
    discard();
    return true;
}

bool OutputFile::replaceStepwise(const QByteArray& finished, const QByteArray& output, QString* error)
{
    struct stat staged = {};
    if (::lstat(finished.constData(), &staged) != 0) {
        *error = systemError(errno);
        return false;
    }
    const QString stagedName = QFileInfo(temporaryPath()).fileName();
    const QString asideName = stagedName == QLatin1String(kAsideName)
                                  ? QLatin1String(kAsideName) + QStringLiteral("-old")
                                  : QString::fromLatin1(kAsideName);
    if (!m_folder.addAside(asideName, QFileInfo(m_path).fileName(), staged.st_dev, staged.st_ino)) {
        *error = markerError();
        return false;
    }
    const QByteArray aside = QFile::encodeName(m_folder.path() + u'/' + asideName);
    if (::rename(output.constData(), aside.constData()) != 0) {
        *error = systemError(errno);
        return false;
    }
    if (m_swap.stepDone)
        m_swap.stepDone(FolderSwap::OldSetAside);
    if (::rename(finished.constData(), output.constData()) != 0) {
        const int why = errno;
        // Back to its name, which was free a moment ago; should that fail, the
        // marker brings it back when the private folder goes.
        ::rename(aside.constData(), output.constData());
        *error = systemError(why);
        return false;
    }
    if (m_swap.stepDone)
        m_swap.stepDone(FolderSwap::NewInPlace);
    return true;
}

void OutputFile::discard()
{
    m_file.clear();
    m_folder.remove();
}

} // namespace tarvel
