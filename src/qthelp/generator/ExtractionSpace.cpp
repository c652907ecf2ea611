#include "qthelp/generator/ExtractionSpace.h"

#include "util/FreeSpace.h"

#include <algorithm>
#include <limits>

namespace tarvel {

namespace {
constexpr qint64 kMost = std::numeric_limits<qint64>::max();

QString megabytes(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(bytes / 1000000 + (bytes % 1000000 != 0 ? 1 : 0));
}
} // namespace

qint64 AddSizes(qint64 a, qint64 b)
{
    a = std::max<qint64>(0, a);
    b = std::max<qint64>(0, b);
    return a > kMost - b ? kMost : a + b;
}

qint64 ExtractionSpaceNeeded(qint64 sumOfSizes)
{
    return AddSizes(sumOfSizes, std::max<qint64>(0, sumOfSizes) / 4);
}

QString CheckExtractionSpace(const QString& folder, qint64 needed, qint64* freeBytes)
{
    const qint64 room = FreeSpaceBytes(folder);
    if (freeBytes)
        *freeBytes = room;
    // A file system that does not say how full it is gets no check; a write that
    // finds it full still fails cleanly.
    if (room < 0 || needed <= room)
        return QString();
    return QStringLiteral("Not enough free space in the temporary folder \"%1\": the help file's files need %2, "
                          "%3 are free")
        .arg(folder, megabytes(needed), megabytes(room));
}

} // namespace tarvel
