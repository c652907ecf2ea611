#include "qthelp/generator/TemporaryPlace.h"

#include "qthelp/generator/ExtractionSpace.h"
#include "util/FreeSpace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>
#include <sys/vfs.h>
#include <unistd.h>

namespace tarvel {

namespace {

// The magic numbers of statfs(2) for the two RAM file systems.
constexpr unsigned long kTmpfsMagic = 0x01021994;
constexpr unsigned long kRamfsMagic = 0x858458f6;

bool onRamFileSystem(const QString& folder)
{
    struct statfs fs {};
    if (::statfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return false;
    const auto type = static_cast<unsigned long>(fs.f_type);
    return type == kTmpfsMagic || type == kRamfsMagic;
}

// Asks the kernel, which knows what permission bits alone do not tell: the
// superuser writes anywhere, a read-only mount refuses everyone.
bool writableFolder(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

qint64 systemMemAvailable()
{
    // /proc files report size 0: read until the end, but never more than a page's worth.
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return ParseMemAvailable(f.read(64 * 1024));
}

bool fits(const QString& folder, qint64 needed, const TemporaryPlaceProbe& probe)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return false;
    const QFileInfo info(folder);
    if (!info.isDir() || !probe.isWritable(folder) || !probe.isRamFileSystem(folder))
        return false;
    const qint64 room = probe.freeBytes(folder);
    const qint64 memory = probe.memAvailable();
    // Unknown figures count as no room: the disk is the safe default.
    return room >= 0 && memory >= 0 && needed <= room && needed <= memory;
}

} // namespace

qint64 ParseMemAvailable(const QByteArray& meminfo)
{
    for (const QByteArray& line : meminfo.split('\n')) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        const QList<QByteArray> parts = line.mid(13).simplified().split(' ');
        bool ok = false;
        const qint64 value = parts.value(0).toLongLong(&ok);
        if (!ok || value < 0)
            return -1;
        const QByteArray unit = parts.value(1).toLower();
        if (unit.isEmpty())
            return value;
        if (unit != "kb")
            return -1;
        return value > std::numeric_limits<qint64>::max() / 1024 ? std::numeric_limits<qint64>::max() : value * 1024;
    }
    return -1;
}

TemporaryPlaceProbe SystemTemporaryPlace()
{
    TemporaryPlaceProbe probe;
    probe.environment = [](const char* name) { return qEnvironmentVariable(name); };
    probe.isRamFileSystem = onRamFileSystem;
    probe.isWritable = writableFolder;
    probe.freeBytes = FreeSpaceBytes;
    probe.memAvailable = systemMemAvailable;
    probe.systemTemporaryFolder = [] { return QDir::tempPath(); };
    return probe;
}

QString ChooseTemporaryBase(qint64 sumOfSizes, const TemporaryPlaceProbe& probe)
{
    const QString tmpdir = probe.environment("TMPDIR");
    if (!tmpdir.isEmpty())
        return QDir::cleanPath(QDir::current().absoluteFilePath(tmpdir));
    const qint64 needed = ExtractionSpaceNeeded(sumOfSizes);
    for (const QString& folder : {probe.environment("XDG_RUNTIME_DIR"), probe.sharedMemoryFolder}) {
        if (fits(folder, needed, probe))
            return QDir::cleanPath(folder);
    }
    return probe.systemTemporaryFolder();
}

} // namespace tarvel
