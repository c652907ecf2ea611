#pragma once
// Questions about files that a run asks before it writes anything: is this path
// that file, what kind of file is it.

#include <QString>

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

// The kind of file a path names, links followed.
enum class FileKind { Missing, Regular, Folder, Other };
FileKind KindOfFile(const QString& path);

} // namespace tarvel
