#include "qthelp/generator/OwnFolder.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvel {

namespace {

// The first line of every marker; another first line is no marker of ours.
constexpr char kMarkerHeader[] = "Tarvel run folder";
// Markers name a few entries; a larger file is not one.
constexpr qint64 kMaxMarkerBytes = 64 * 1024;
// The random part of a folder's name, as mkdtemp makes it too.
constexpr int kTagLength = 6;
constexpr char kTagLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr char kMakingPart[] = "new-";

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A name as the marker writes it: its bytes, percent-encoded, so that any
// name (a newline in it too) is one word of one line.
QByteArray markerWord(const QByteArray& name)
{
    return name.toPercentEncoding();
}

// One name of a folder, never a path: nothing the marker names can lead
// elsewhere.
bool isPlainName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0')
           && name != OwnFolder::kMarkerName;
}

bool isTag(const QByteArray& text)
{
    if (text.size() != kTagLength)
        return false;
    for (const char c : text)
        if (std::strchr(kTagLetters, c) == nullptr || c == '\0')
            return false;
    return true;
}

// The name of a run's folder of this prefix once it is in place,
// "<prefix>XXXXXX"; never the "<prefix>new-XXXXXX" of one being made.
bool isRunFolderName(const QByteArray& name, const QByteArray& prefix)
{
    return name.startsWith(prefix) && isTag(name.mid(prefix.size()));
}

QByteArray randomTag()
{
    QByteArray tag;
    for (int i = 0; i < kTagLength; ++i)
        tag += kTagLetters[QRandomGenerator::system()->bounded(int(sizeof kTagLetters - 1))];
    return tag;
}

// What a marker says.
struct Marker {
    bool valid = false;
    dev_t device = 0;
    ino_t inode = 0;
    QList<QByteArray> names;
    QList<QByteArray> entries;
    QList<QByteArray> beside;
    QList<OwnFolder::Aside> asides;
};

// "aside <entry> <output> <device> <inode>": two names and the new output's
// device and inode.
bool parseAside(const QByteArray& value, OwnFolder::Aside* aside)
{
    const QList<QByteArray> words = value.split(' ');
    if (words.size() != 4)
        return false;
    aside->entry = QByteArray::fromPercentEncoding(words[0]);
    aside->output = QByteArray::fromPercentEncoding(words[1]);
    bool deviceOk = false;
    bool inodeOk = false;
    aside->device = dev_t(words[2].toULongLong(&deviceOk));
    aside->inode = ino_t(words[3].toULongLong(&inodeOk));
    return deviceOk && inodeOk && isPlainName(aside->entry) && isPlainName(aside->output);
}

Marker parseMarker(const QByteArray& bytes)
{
    Marker m;
    QList<QByteArray> lines = bytes.split('\n');
    // A line is complete only with its newline: the last piece never counts.
    lines.removeLast();
    if (lines.isEmpty() || lines.first() != kMarkerHeader)
        return m;
    bool haveDevice = false;
    bool haveInode = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype space = line.indexOf(' ');
        if (space <= 0)
            return m;
        const QByteArray key = line.left(space);
        const QByteArray value = line.mid(space + 1);
        bool ok = true;
        if (key == "device" && !haveDevice) {
            m.device = dev_t(value.toULongLong(&ok));
            haveDevice = ok;
        } else if (key == "inode" && !haveInode) {
            m.inode = ino_t(value.toULongLong(&ok));
            haveInode = ok;
        } else if (key == "aside") {
            OwnFolder::Aside aside;
            ok = parseAside(value, &aside);
            m.asides << aside;
        } else {
            const QByteArray name = QByteArray::fromPercentEncoding(value);
            if (!isPlainName(name))
                return m;
            if (key == "name")
                m.names << name;
            else if (key == "entry")
                m.entries << name;
            else if (key == "beside")
                m.beside << name;
            else
                return m;
        }
        if (!ok)
            return m;
    }
    // An output set aside is never also an entry to remove.
    for (const OwnFolder::Aside& aside : std::as_const(m.asides))
        if (m.entries.contains(aside.entry))
            return m;
    m.valid = haveDevice && haveInode;
    return m;
}

// Removes name in the folder dirFd and, when it is a folder, everything in it;
// never through a link (a link is removed itself).
void removeTreeAt(int dirFd, const QByteArray& name)
{
    struct stat st = {};
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(dirFd, name.constData(), 0);
        return;
    }
    const int sub = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) {
        // The names first, then the stream goes: one descriptor per level.
        QList<QByteArray> children;
        if (DIR* listing = ::fdopendir(::dup(sub))) {
            while (const dirent* e = ::readdir(listing)) {
                const QByteArray child(e->d_name);
                if (child != "." && child != "..")
                    children << child;
            }
            ::closedir(listing);
        }
        for (const QByteArray& child : children)
            removeTreeAt(sub, child);
        ::close(sub);
    }
    ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR);
}

// A file system without the flags of renameat2 fails with one of these.
bool isUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// What becomes of an output set aside in a run's folder.
enum class AsideFate {
    Absent,   // never moved there, or back already
    Restored, // back under its name
    Replaced, // the new output holds its name: it goes with the folder
    Kept,     // neither: it stays, and the folder with it
};

AsideFate settleAside(int parentFd, int dirFd, const OwnFolder::Aside& aside)
{
    struct stat st = {};
    if (::fstatat(dirFd, aside.entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? AsideFate::Absent : AsideFate::Kept;
    // Only ever a folder is set aside: anything else there is not the run's.
    if (!S_ISDIR(st.st_mode))
        return AsideFate::Kept;
    if (::fstatat(parentFd, aside.output.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return st.st_dev == aside.device && st.st_ino == aside.inode ? AsideFate::Replaced : AsideFate::Kept;
    if (errno != ENOENT)
        return AsideFate::Kept;
    // The name is free: the run stopped before the new output took it.
    if (::renameat2(dirFd, aside.entry.constData(), parentFd, aside.output.constData(), RENAME_NOREPLACE) == 0)
        return AsideFate::Restored;
    // Without RENAME_NOREPLACE a plain rename, onto the name that was free a
    // moment ago: a folder renamed onto a name replaces at most an empty folder,
    // never a file or a folder that holds something.
    if (isUnsupported(errno) && ::renameat(dirFd, aside.entry.constData(), parentFd, aside.output.constData()) == 0)
        return AsideFate::Restored;
    return AsideFate::Kept;
}

// Removes what the marker of the folder dirFd (named folderName in parentFd)
// names, the marker, and the folder when it is empty then; an output set aside
// goes back to its name first, and one that can neither go back nor go keeps
// the folder whole. True when the folder is gone.
bool removeMarked(int parentFd, int dirFd, const QByteArray& folderName, QList<QByteArray> entries,
                  const QList<QByteArray>& beside, const QList<OwnFolder::Aside>& asides)
{
    for (const OwnFolder::Aside& aside : asides) {
        switch (settleAside(parentFd, dirFd, aside)) {
        case AsideFate::Absent:
        case AsideFate::Restored:
            break;
        case AsideFate::Replaced:
            entries << aside.entry;
            break;
        case AsideFate::Kept:
            return false;
        }
    }
    for (const QByteArray& entry : std::as_const(entries))
        removeTreeAt(dirFd, entry);
    for (const QByteArray& file : beside) {
        struct stat st = {};
        if (::fstatat(parentFd, file.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(parentFd, file.constData(), 0);
    }
    ::unlinkat(dirFd, OwnFolder::kMarkerName, 0);
    return ::unlinkat(parentFd, folderName.constData(), AT_REMOVEDIR) == 0;
}

// Removes the folder name of parentFd if a run provably made it and no live run
// holds it. True when it removed it.
bool removeIfAbandoned(int parentFd, const QByteArray& name)
{
    const int dirFd = ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    bool removed = false;
    struct stat folder = {};
    const int marker = ::fstat(dirFd, &folder) == 0 && folder.st_uid == ::geteuid()
                           ? ::openat(dirFd, OwnFolder::kMarkerName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                           : -1;
    struct stat st = {};
    struct stat linked = {};
    // Held by a live run, or not a marker of this user: not ours to touch.
    if (marker >= 0 && ::fstat(marker, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && st.st_size <= kMaxMarkerBytes
        && ::flock(marker, LOCK_EX | LOCK_NB) == 0
        // Still the folder's marker, not one that another run removed meanwhile.
        && ::fstatat(dirFd, OwnFolder::kMarkerName, &linked, AT_SYMLINK_NOFOLLOW) == 0 && linked.st_ino == st.st_ino
        && linked.st_dev == st.st_dev) {
        QByteArray bytes(kMaxMarkerBytes, '\0');
        const ssize_t n = ::pread(marker, bytes.data(), size_t(bytes.size()), 0);
        bytes.truncate(n > 0 ? qsizetype(n) : 0);
        const Marker m = parseMarker(bytes);
        if (m.valid && m.device == folder.st_dev && m.inode == folder.st_ino && m.names.contains(name))
            removed = removeMarked(parentFd, dirFd, name, m.entries, m.beside, m.asides);
    }
    // The lock is let go only after the marker went with the folder.
    if (marker >= 0)
        ::close(marker);
    ::close(dirFd);
    return removed;
}

} // namespace

bool OwnFolder::create(const QString& parent, const QString& prefix, QString* error)
{
    remove();
    forget();
    const QByteArray parentName = QFile::encodeName(parent);
    const QByteArray prefixName = QFile::encodeName(prefix);
    QByteArray making = parentName + '/' + prefixName + kMakingPart + "XXXXXX";
    // mkdtemp makes a new folder only its owner may enter.
    if (::mkdtemp(making.data()) == nullptr) {
        *error = systemError(errno);
        return false;
    }
    const auto fail = [&](int why, int fd) {
        if (fd >= 0) {
            ::unlink((making + '/' + kMarkerName).constData());
            ::close(fd);
        }
        ::rmdir(making.constData());
        *error = systemError(why);
        return false;
    };
    const int fd = ::open((making + '/' + kMarkerName).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_APPEND, 0600);
    if (fd < 0)
        return fail(errno, -1);
    // Locked before it says anything: a marker that names the folder is always
    // held while its run lives. Nobody else can see the folder yet, but a lock
    // not taken is a folder not ours to use.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno, fd);
    struct stat st = {};
    if (::stat(making.constData(), &st) != 0)
        return fail(errno, fd);
    m_marker = fd;
    if (!append(QByteArray(kMarkerHeader) + "\ndevice " + QByteArray::number(quint64(st.st_dev)) + "\ninode "
                + QByteArray::number(quint64(st.st_ino)) + '\n')) {
        m_marker = -1;
        return fail(errno ? errno : EIO, fd);
    }
    // Into its place under a name nobody has; each name is written down before
    // it is tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray tag = randomTag();
        const QByteArray name = prefixName + tag;
        const QByteArray target = parentName + '/' + name;
        if (!append("name " + markerWord(name) + '\n')) {
            m_marker = -1;
            return fail(errno ? errno : EIO, fd);
        }
        int renamed = ::renameat2(AT_FDCWD, making.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
        if (renamed != 0 && isUnsupported(errno)) {
            // A file system without RENAME_NOREPLACE: an empty folder of our own
            // there first, which rename replaces; never one that was there.
            if (::mkdir(target.constData(), 0700) == 0) {
                renamed = ::rename(making.constData(), target.constData());
                if (renamed != 0) {
                    const int why = errno;
                    ::rmdir(target.constData());
                    errno = why;
                }
            }
        }
        if (renamed == 0) {
            m_parent = parent;
            m_path = QFile::decodeName(target);
            m_name = name;
            m_tag = QString::fromLatin1(tag);
            m_device = st.st_dev;
            m_inode = st.st_ino;
            return true;
        }
        if (errno != EEXIST && errno != ENOTEMPTY) {
            m_marker = -1;
            return fail(errno, fd);
        }
    }
    m_marker = -1;
    return fail(EEXIST, fd);
}

bool OwnFolder::append(const QByteArray& line)
{
    errno = 0;
    if (m_marker < 0)
        return false;
    // One write per line: a line is whole or missing, never torn.
    const ssize_t n = ::write(m_marker, line.constData(), size_t(line.size()));
    return n == ssize_t(line.size());
}

bool OwnFolder::addEntry(const QString& name)
{
    const QByteArray bytes = QFile::encodeName(name);
    if (!isPlainName(bytes) || !append("entry " + markerWord(bytes) + '\n'))
        return false;
    m_entries << name;
    return true;
}

bool OwnFolder::addBeside(const QString& name)
{
    const QByteArray bytes = QFile::encodeName(name);
    if (!isPlainName(bytes) || !append("beside " + markerWord(bytes) + '\n'))
        return false;
    m_beside << name;
    return true;
}

bool OwnFolder::addAside(const QString& entry, const QString& output, dev_t device, ino_t inode)
{
    Aside aside{QFile::encodeName(entry), QFile::encodeName(output), device, inode};
    if (!isPlainName(aside.entry) || !isPlainName(aside.output) || m_entries.contains(entry)
        || !append("aside " + markerWord(aside.entry) + ' ' + markerWord(aside.output) + ' '
                   + QByteArray::number(quint64(device)) + ' ' + QByteArray::number(quint64(inode)) + '\n'))
        return false;
    m_aside << aside;
    // A crash of the machine must not keep the move and lose the line that
    // says where the output went.
    return ::fdatasync(m_marker) == 0;
}

void OwnFolder::keep()
{
    if (m_path.isEmpty())
        return;
    // No marker, no proof: the folder is the user's from now on.
    ::unlink(QFile::encodeName(m_path + u'/' + QLatin1String(kMarkerName)).constData());
    if (m_marker >= 0)
        ::close(m_marker);
    m_marker = -1;
    m_kept = true;
}

void OwnFolder::remove()
{
    if (m_path.isEmpty() || m_kept)
        return;
    const int parentFd = ::open(QFile::encodeName(m_parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int dirFd =
        parentFd >= 0 ? ::openat(parentFd, m_name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    struct stat st = {};
    // Only the folder that was made, should its name lead elsewhere by now.
    if (dirFd >= 0 && ::fstat(dirFd, &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode) {
        QList<QByteArray> entries;
        QList<QByteArray> beside;
        for (const QString& entry : std::as_const(m_entries))
            entries << QFile::encodeName(entry);
        for (const QString& file : std::as_const(m_beside))
            beside << QFile::encodeName(file);
        removeMarked(parentFd, dirFd, m_name, entries, beside, m_aside);
    }
    if (dirFd >= 0)
        ::close(dirFd);
    if (parentFd >= 0)
        ::close(parentFd);
    if (m_marker >= 0)
        ::close(m_marker);
    m_marker = -1;
    forget();
}

void OwnFolder::forget()
{
    m_parent.clear();
    m_path.clear();
    m_name.clear();
    m_tag.clear();
    m_device = 0;
    m_inode = 0;
    m_entries.clear();
    m_beside.clear();
    m_aside.clear();
    m_kept = false;
}

int RemoveAbandonedRunFolders(const QString& parent, const QString& prefix)
{
    const int parentFd = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return 0;
    const QByteArray prefixName = QFile::encodeName(prefix);
    QList<QByteArray> candidates;
    if (DIR* listing = ::fdopendir(::dup(parentFd))) {
        while (const dirent* e = ::readdir(listing)) {
            const QByteArray name(e->d_name);
            if (isRunFolderName(name, prefixName))
                candidates << name;
        }
        ::closedir(listing);
    }
    int removed = 0;
    for (const QByteArray& name : std::as_const(candidates))
        if (removeIfAbandoned(parentFd, name))
            ++removed;
    ::close(parentFd);
    return removed;
}

} // namespace tarvel
