#include "qthelp/generator/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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

// SQLite, which the generator writes with, keeps these beside a database while it
// writes; a generator that was stopped leaves them behind.
constexpr const char* kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

// A new, empty file in folder with a name of its own: ".<base>.tarvel-XXXXXX<ext>".
// Made with O_EXCL, so it is never an existing file or a link planted there, and
// with the permissions any new file of the user gets (umask), which the output
// keeps after the rename.
bool createTemporaryBeside(const QString& output, QString* created, int* error)
{
    const QFileInfo info(output);
    const QString ext = info.fileName().contains(u'.') ? u'.' + info.suffix() : QString();
    const QString base = info.fileName().left(info.fileName().size() - ext.size());
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString tag;
        for (int i = 0; i < 6; ++i)
            tag += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
        const QString path = info.absolutePath() + QStringLiteral("/.") + base + QStringLiteral(".tarvel-") + tag + ext;
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::close(fd);
            *created = path;
            return true;
        }
        if (errno != EEXIST) {
            *error = errno;
            return false;
        }
    }
    *error = EEXIST;
    return false;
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
    if (S_ISLNK(st.st_mode) && ::stat(path.constData(), &st) != 0)
        return true; // a dangling link: replaced like a missing file
    return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR);
}

bool OutputFile::prepare(QString* error)
{
    discard();
    const QString folder = QFileInfo(m_path).absolutePath();
    if (m_staging == Staging::BesideOutput) {
        const QFileInfo info(m_path);
        const QString ext = info.fileName().contains(u'.') ? u'.' + info.suffix() : QString();
        RemoveAbandonedRunFolders(
            folder, u'.' + info.fileName().left(info.fileName().size() - ext.size()) + QStringLiteral(".tarvel-"),
            true);
        int why = 0;
        if (!createTemporaryBeside(m_path, &m_file, &why)) {
            *error = systemError(why);
            return false;
        }
        m_lock.holdFile(m_file);
        return true;
    }
    RemoveAbandonedRunFolders(folder, QStringLiteral(".tarvel-"));
    QByteArray name = QFile::encodeName(folder + QStringLiteral("/.tarvel-XXXXXX"));
    // mkdtemp makes a new folder only its owner may enter.
    if (::mkdtemp(name.data()) == nullptr) {
        *error = systemError(errno);
        return false;
    }
    m_folder = QFile::decodeName(name);
    m_lock.holdFolder(m_folder);
    return true;
}

QString OutputFile::temporaryPath() const
{
    if (m_staging == Staging::BesideOutput)
        return m_file;
    return m_folder.isEmpty() ? QString() : m_folder + u'/' + QFileInfo(m_path).fileName();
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
    if (::lstat(finished.constData(), &st) != 0 || !S_ISREG(st.st_mode)
        || (m_staging == Staging::BesideOutput && st.st_size == 0)) {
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
    if (m_staging == Staging::BesideOutput) {
        // The name is the output's now; only left-over journals remain to go.
        const QString renamed = m_file;
        m_file.clear();
        for (const char* suffix : kJournalSuffixes)
            ::unlink(QFile::encodeName(renamed + QLatin1String(suffix)).constData());
    }
    discard();
    return true;
}

void OutputFile::discard()
{
    m_lock.release();
    if (!m_file.isEmpty()) {
        ::unlink(QFile::encodeName(m_file).constData());
        for (const char* suffix : kJournalSuffixes)
            ::unlink(QFile::encodeName(m_file + QLatin1String(suffix)).constData());
        m_file.clear();
    }
    if (m_folder.isEmpty())
        return;
    QDir(m_folder).removeRecursively();
    m_folder.clear();
}

} // namespace tarvel
