#pragma once
// Room left on the file system that holds a folder, for the checks that keep a
// run from filling it.

#include <QString>

namespace tarvel {

// Bytes an unprivileged user may still write on the file system of path; -1 when
// that cannot be found out.
qint64 FreeSpaceBytes(const QString& path);

} // namespace tarvel
