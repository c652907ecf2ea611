#pragma once
// Where a run puts its temporary folder. Twenty thousand short-lived files cost
// little on a RAM file system and much on a shared disk, so the run extracts into
// RAM when the help fits there and the machine has the memory to spare.

#include <QString>

#include <functional>

namespace tarvel {

// What the choice asks of the system; tests answer with fake folders and figures.
struct TemporaryPlaceProbe {
    std::function<QString(const char* name)> environment;       // "" when not set
    std::function<bool(const QString& folder)> isRamFileSystem; // tmpfs or ramfs
    std::function<bool(const QString& folder)> isWritable;      // this process may make files in it
    std::function<qint64(const QString& folder)> freeBytes;     // -1: unknown
    std::function<qint64()> memAvailable;                       // bytes, -1: unknown
    std::function<QString()> systemTemporaryFolder;
    QString sharedMemoryFolder = QStringLiteral("/dev/shm");
};

// The live system: getenv, statfs, access, /proc/meminfo, QDir::tempPath.
TemporaryPlaceProbe SystemTemporaryPlace();

// The folder below which a run that extracts sumOfSizes bytes makes its own
// folder. A TMPDIR the user set is always honoured (made absolute, not
// canonical: a missing one must fail, not turn into "/"). Otherwise the first of
// $XDG_RUNTIME_DIR and /dev/shm that is a writable folder on a RAM file system
// whose free space and the machine's available memory both hold the files plus
// a quarter; otherwise the system's temporary folder.
QString ChooseTemporaryBase(qint64 sumOfSizes, const TemporaryPlaceProbe& probe = SystemTemporaryPlace());

// The MemAvailable line of /proc/meminfo in bytes; -1 when it is missing or
// not a number.
qint64 ParseMemAvailable(const QByteArray& meminfo);

} // namespace tarvel
