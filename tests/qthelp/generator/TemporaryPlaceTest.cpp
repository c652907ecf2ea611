// Where a run's temporary folder goes: a TMPDIR the user set, else a RAM file
// system with room for the help's files plus a quarter in its free space and in
// the machine's available memory, else the system's temporary folder. The
// system's answers are faked; the folders are real.

#include "qthelp/generator/TemporaryPlace.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;

namespace {

constexpr qint64 kSize = 800;    // the help's files
constexpr qint64 kNeeded = 1000; // plus a quarter

// Answers each probe question from sets and maps keyed by folder path; a folder absent from free
// reports -1.
struct FakeSystem {
    QHash<QString, QString> env;
    QSet<QString> ram;
    QSet<QString> readOnly;
    QHash<QString, qint64> free;
    // One GiB, far above kNeeded, so memory decides only in the cases that lower it.
    qint64 memory = 1 << 30;

    // The lambdas capture this, so the probe must not outlive the FakeSystem; systemTemp is
    // captured by value.
    TemporaryPlaceProbe probe(const QString& shm, const QString& systemTemp) const
    {
        TemporaryPlaceProbe p;
        p.environment = [this](const char* name) { return env.value(QString::fromLatin1(name)); };
        p.isRamFileSystem = [this](const QString& f) { return ram.contains(f); };
        p.isWritable = [this](const QString& f) { return !readOnly.contains(f); };
        p.freeBytes = [this](const QString& f) { return free.value(f, -1); };
        p.memAvailable = [this] { return memory; };
        p.systemTemporaryFolder = [systemTemp] { return systemTemp; };
        p.sharedMemoryFolder = shm;
        return p;
    }
};

} // namespace

TEST(TemporaryPlace, ChoosesRamOnlyWhenTheHelpFitsAndHonoursTmpdir)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString xdg = root.filePath(QStringLiteral("xdg"));
    const QString shm = root.filePath(QStringLiteral("shm"));
    const QString disk = root.filePath(QStringLiteral("disk"));
    for (const QString& f : {xdg, shm, disk})
        ASSERT_TRUE(QDir().mkdir(f));
    // Never created, so it stands for a runtime folder that is set but absent.
    const QString missing = root.filePath(QStringLiteral("gone"));

    enum Expect { Xdg, Shm, Disk, UserTmp };
    struct Case {
        const char* what;
        std::function<void(FakeSystem&)> change;
        Expect expect;
    };
    // Each case changes one thing in the baseline built in the loop below and names the folder it
    // expects.
    const Case cases[] = {
        {"both RAM folders fit: the runtime folder first", [](FakeSystem&) {}, Xdg},
        {"runtime folder not RAM", [&](FakeSystem& s) { s.ram.remove(xdg); }, Shm},
        {"runtime folder unset", [](FakeSystem& s) { s.env.remove(QStringLiteral("XDG_RUNTIME_DIR")); }, Shm},
        {"runtime folder relative",
         [](FakeSystem& s) { s.env[QStringLiteral("XDG_RUNTIME_DIR")] = QStringLiteral("xdg"); }, Shm},
        {"runtime folder missing",
         [&](FakeSystem& s) {
             // The missing folder is faked as RAM, writable and just roomy enough, yet it is
             // passed over, so existence is checked apart from the probe.
             s.env[QStringLiteral("XDG_RUNTIME_DIR")] = missing;
             s.ram.insert(missing);
             s.free[missing] = kNeeded;
         },
         Shm},
        {"free space exactly the files plus a quarter", [&](FakeSystem& s) { s.free[xdg] = kNeeded; }, Xdg},
        {"free space one byte short", [&](FakeSystem& s) { s.free[xdg] = kNeeded - 1; }, Shm},
        {"free space unknown", [&](FakeSystem& s) { s.free.remove(xdg); }, Shm},
        {"no RAM folder has room",
         [&](FakeSystem& s) {
             // 800 bytes free in each RAM folder is below the 1000 needed, so the disk wins.
             s.free[xdg] = kSize;
             s.free[shm] = kSize;
         },
         Disk},
        {"available memory exactly enough", [](FakeSystem& s) { s.memory = kNeeded; }, Xdg},
        {"available memory one byte short", [](FakeSystem& s) { s.memory = kNeeded - 1; }, Disk},
        {"available memory unknown", [](FakeSystem& s) { s.memory = -1; }, Disk},
        {"neither is RAM", [&](FakeSystem& s) { s.ram.clear(); }, Disk},
        {"TMPDIR set: honoured though RAM fits",
         [](FakeSystem& s) { s.env[QStringLiteral("TMPDIR")] = QStringLiteral("user/./tmp/"); }, UserTmp},
    };
    // Baseline: XDG_RUNTIME_DIR set, both RAM folders with 2^40 bytes free, and 1 GiB of memory,
    // so the runtime folder wins.
    for (const Case& c : cases) {
        FakeSystem sys;
        sys.env[QStringLiteral("XDG_RUNTIME_DIR")] = xdg;
        sys.ram = {xdg, shm};
        sys.free = {{xdg, qint64(1) << 40}, {shm, qint64(1) << 40}, {disk, qint64(1) << 40}};
        c.change(sys);
        // disk is given as the system temporary folder, so the Disk cases expect it.
        const QString chosen = ChooseTemporaryBase(kSize, sys.probe(shm, disk));
        // TMPDIR "user/./tmp/" is relative, so it is resolved against the current folder and
        // cleaned: the "." and the trailing slash go, giving <cwd>/user/tmp.
        const QString expected = c.expect == Xdg   ? xdg
                                 : c.expect == Shm ? shm
                                 : c.expect == Disk
                                     ? disk
                                     : QDir::cleanPath(QDir::current().absoluteFilePath(QStringLiteral("user/tmp")));
        EXPECT_EQ(chosen, expected) << c.what;
    }
}

TEST(TemporaryPlace, ReadOnlyRamFolderIsPassedOver)
{
    QTemporaryDir root;
    const QString xdg = root.filePath(QStringLiteral("xdg"));
    const QString shm = root.filePath(QStringLiteral("shm"));
    ASSERT_TRUE(QDir().mkdir(xdg) && QDir().mkdir(shm));
    FakeSystem sys;
    sys.env[QStringLiteral("XDG_RUNTIME_DIR")] = xdg;
    sys.ram = {xdg, shm};
    // Both have exactly the 1000 bytes needed, so only writability decides between them.
    sys.free = {{xdg, kNeeded}, {shm, kNeeded}};
    sys.readOnly = {xdg};
    EXPECT_EQ(ChooseTemporaryBase(kSize, sys.probe(shm, root.path())), shm);
    sys.readOnly = {xdg, shm};
    EXPECT_EQ(ChooseTemporaryBase(kSize, sys.probe(shm, root.path())), root.path()) << "neither: the disk";
}

TEST(TemporaryPlace, TheLiveSystemTellsAWritableFolderFromAMissingOne)
{
    QTemporaryDir root;
    // The real probe, not the fake, asked about real folders.
    const TemporaryPlaceProbe probe = SystemTemporaryPlace();
    EXPECT_TRUE(probe.isWritable(root.path()));
    EXPECT_FALSE(probe.isWritable(root.filePath(QStringLiteral("missing"))));
}

TEST(TemporaryPlace, MemAvailableIsReadInBytes)
{
    const struct {
        QByteArray text;
        qint64 bytes;
    } cases[] = {
        {"MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:    2048 kB\nBuffers: 1 kB\n", 2048 * 1024},
        {"MemAvailable: 7", 7},
        {"MemTotal:       16000000 kB\nMemFree:  100 kB\n", -1}, // old kernels: no figure, no RAM folder
        {"MemAvailable:  lots kB\n", -1},
        {"MemAvailable:  -5 kB\n", -1},
        {"MemAvailable:  5 MB\n", -1},
        {"MemAvailable:  99999999999999999999 kB\n", -1},
        {"MemAvailable:  9223372036854775807 kB\n", std::numeric_limits<qint64>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseMemAvailable(c.text), c.bytes) << c.text.constData();
}
