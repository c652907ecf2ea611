#pragma once
// Questions about files that a run asks before it writes anything (is this path
// that file?), and the one way the run creates its extracted files: new, never
// through a name that is already there.

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

#include <sys/types.h>

namespace tarvel {

// What a path names once symbolic links are followed.
struct FileIdentity {
    bool exists = false; // an existing file system object (links followed)
    dev_t device = 0;
    ino_t inode = 0;
    // For a path that names nothing yet: the absolute path a file created through
    // it would get, its folder and dangling links resolved.
    QString resolvedPath;
};

FileIdentity IdentifyFile(const QString& path);

// Both paths name the same file: the same device and inode when both exist; the
// same resolved path when neither does (a file created through one would be the
// other). Reading either touches nothing.
bool SameFile(const QString& a, const QString& b);

// Writes all size bytes to fd (at offset for PWriteAll), or reads all of them from
// it (PReadAll), retrying after interruptions and short transfers; false on an
// error or, for reads, at the end of the file.
bool WriteAll(int fd, const char* data, qint64 size);
bool PWriteAll(int fd, const char* data, qint64 size, qint64 offset);
bool PReadAll(int fd, char* data, qint64 size, qint64 offset);

// The kind of file a path names, links followed.
enum class FileKind { Missing, Regular, Folder, Other };
FileKind KindOfFile(const QString& path);

// Opens path to write a log into: created, or emptied when it is there. Only a
// regular file is taken: a named pipe (whose open would wait for a reader for
// good), a folder or a device is refused, and so is anything else the open finds
// there. The open never waits. Returns the descriptor, or -1 with *error saying
// why in plain words.
int OpenLogFile(const QString& path, QString* error);

// The system's words for the error number of the last failed call ("No space
// left on device").
QString LastErrorText();

// Creates path as a new file (never through an existing name, never through a
// symbolic link) and writes bytes into it. On failure error says why; a file that
// could not be written whole is removed. NameRefused: the file system takes no
// file of that name there (too long, a file where a folder should be, ...);
// Failed: the writing failed (a full disk, an error of the device).
enum class NewFile { Written, NameTaken, NameRefused, Failed };
NewFile WriteNewFile(const QString& path, const QByteArray& bytes, QString* error);
// The same with the bytes written by write, which returns false when it could not
// write them all; an exception from write removes the file and passes on.
NewFile WriteNewFile(const QString& path, const std::function<bool(QIODevice& file)>& write, QString* error);

} // namespace tarvel
