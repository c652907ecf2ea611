// What a killed run leaves behind goes with the next run, and only that: a folder
// whose marker names it and that no live run holds, and what that marker names.
// Never a folder merely named like a run's, a kept folder, a copy or a renamed
// one, the folder of a live run, or what a link points to.

#include "qthelp/output/OutputFile.h"
#include "qthelp/generator/OwnFolder.h"
#include "qthelp/generator/RunFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// An hour old, as a file or folder left by a run long ended.
void age(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Does what a run does in a process of its own, which then ends at once, as a
// SIGKILL ends it: no destructor, no clean-up, its locks let go by the system.
// What the run prints on its standard output comes back.
QByteArray killedRun(const std::function<QByteArray()>& run)
{
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        const QByteArray said = run();
        [[maybe_unused]] const ssize_t n = ::write(out[1], said.constData(), size_t(said.size()));
        ::_exit(0);
    }
    ::close(out[1]);
    QByteArray said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, qsizetype(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return said;
}

// The folder of a run killed among its files: the help's folder with a page.
// (Made as a run makes it, without the clean-up a run does first.)
QString killedRunFolder(const QString& base)
{
    return QString::fromUtf8(killedRun([&] {
        auto* folder = new OwnFolder; // never deleted: the run is killed
        QString error;
        if (!folder->create(base, QStringLiteral("tarvel-"), &error) || !folder->addEntry(QStringLiteral("help"))
            || !QDir().mkdir(folder->path() + QStringLiteral("/help")))
            return QByteArray();
        writeFile(folder->path() + QStringLiteral("/help/page.htm"), "page");
        return folder->path().toUtf8();
    }));
}

} // namespace

TEST(OwnFolder, OnlyWhatAKilledRunProvablyMadeIsRemoved)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    // A live run's folder.
    RunFolder live;
    QString error;
    ASSERT_TRUE(live.create(base, QStringLiteral("live"), &error)) << error.toStdString();

    const QString outside = base + QStringLiteral("/outside");
    QDir().mkpath(outside);
    writeFile(outside + QStringLiteral("/precious.txt"), "precious");

    // A user's folders with names like a run's: old, with a lock file Tarvel
    // never wrote, with an empty one.
    QDir().mkpath(base + QStringLiteral("/tarvel-src"));
    writeFile(base + QStringLiteral("/tarvel-src/main.c"), "int main;");
    age(base + QStringLiteral("/tarvel-src"));
    QDir().mkpath(base + QStringLiteral("/tarvel-notes"));
    writeFile(base + QStringLiteral("/tarvel-notes/.tarvel-lock"), "mine");
    writeFile(base + QStringLiteral("/tarvel-notes/todo.txt"), "todo");
    QDir().mkpath(base + QStringLiteral("/tarvel-a1B2c3"));
    writeFile(base + QStringLiteral("/tarvel-a1B2c3/.tarvel-lock"), "");
    age(base + QStringLiteral("/tarvel-a1B2c3"));
    QDir().mkpath(base + QStringLiteral("/tarvel-Notes1"));
    writeFile(base + QStringLiteral("/tarvel-Notes1/.tarvel-lock"), "Tarvel run folder\nname tarvel-Notes1\n");

    // Killed runs: one as it was left; one that the user copied, marker and all
    // (another inode); one the user renamed (another name); one a link to, from
    // a name like a run's; one whose page the user made a link to a file of
    // theirs; one the user put a file of their own into.
    const QString dead = killedRunFolder(base);
    ASSERT_FALSE(dead.isEmpty());
    const QString copied = killedRunFolder(base);
    ASSERT_EQ(
        ::system(
            ("cp -a '" + copied + "' '" + base + "/tarvel-Copy01' && rm -rf '" + copied + "'").toUtf8().constData()),
        0);
    const QString renamed = killedRunFolder(base);
    ASSERT_TRUE(QDir().rename(renamed, base + QStringLiteral("/tarvel-Renamd")));
    const QString linked = killedRunFolder(outside);
    ASSERT_TRUE(QFile::link(linked, base + QStringLiteral("/tarvel-Link01")));
    const QString withLink = killedRunFolder(base);
    QFile::remove(withLink + QStringLiteral("/help/page.htm"));
    QDir(withLink + QStringLiteral("/help")).removeRecursively();
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/precious.txt"), withLink + QStringLiteral("/help")));
    const QString withTheirs = killedRunFolder(base);
    writeFile(withTheirs + QStringLiteral("/theirs.txt"), "theirs");

    EXPECT_EQ(RemoveAbandonedRunFolders(base, QStringLiteral("tarvel-")), 2) << "the dead one and the linked page's";
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_FALSE(QFileInfo::exists(withLink));
    EXPECT_EQ(readFile(outside + QStringLiteral("/precious.txt")), "precious");
    EXPECT_TRUE(QFileInfo::exists(linked + QStringLiteral("/help/page.htm"))) << "no link is followed";
    EXPECT_EQ(readFile(base + QStringLiteral("/tarvel-src/main.c")), "int main;");
    EXPECT_EQ(FolderEntries(base + QStringLiteral("/tarvel-notes")), QStringList({".tarvel-lock", "todo.txt"}));
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("/tarvel-a1B2c3/.tarvel-lock")));
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("/tarvel-Notes1/.tarvel-lock")));
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("/tarvel-Copy01/help/page.htm")));
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral("/tarvel-Renamd/help/page.htm")));
    EXPECT_TRUE(QFileInfo::exists(live.filesFolder()));
    // What the run made went; the user's file, and so the folder, stay.
    EXPECT_EQ(FolderEntries(withTheirs), QStringList({"theirs.txt"}));

    EXPECT_EQ(RemoveAbandonedRunFolders(base, QStringLiteral("tarvel-")), 0) << "nothing else, however often";
    const QString livePath = live.path();
    live.remove();
    EXPECT_FALSE(QFileInfo::exists(livePath));
}

// "Keep temporary files": the folder is the user's from then on, also once it is
// old and its run has long ended.
TEST(OwnFolder, AKeptFolderIsNeverRemoved)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    const QString kept = QString::fromUtf8(killedRun([&] {
        auto* folder = new RunFolder;
        QString error;
        if (!folder->create(base, QStringLiteral("help"), &error))
            return QByteArray();
        writeFile(folder->filesFolder() + QStringLiteral("/page.htm"), "page");
        folder->keep();
        return folder->path().toUtf8();
    }));
    ASSERT_FALSE(kept.isEmpty());
    age(kept);
    EXPECT_EQ(RemoveAbandonedRunFolders(base, QStringLiteral("tarvel-")), 0);
    EXPECT_TRUE(QFileInfo::exists(kept + QStringLiteral("/help/page.htm")));
    {
        RunFolder folder;
        QString error;
        ASSERT_TRUE(folder.create(base, QStringLiteral("again"), &error)) << error.toStdString();
        folder.keep();
    }
    EXPECT_EQ(FolderEntries(base).size(), 2);
    RunFolder next;
    QString error;
    ASSERT_TRUE(next.create(base, QStringLiteral("next"), &error)) << error.toStdString();
    next.remove();
    EXPECT_EQ(FolderEntries(base).size(), 2) << "both kept folders stay";
}

// Beside the output: the private staging folder, and the staging file of a
// collection beside it, which its folder's marker names. A killed run's go with
// the next run there; a user's folder and a file named like a staging file stay.
TEST(OwnFolder, StagingBesideTheOutputIsRemovedThroughItsMarkedFolder)
{
    QTemporaryDir dir;
    const QString out = dir.path();
    QDir().mkpath(out + QStringLiteral("/.tarvel-config"));
    writeFile(out + QStringLiteral("/.tarvel-config/settings"), "mine");
    writeFile(out + QStringLiteral("/.c.tarvel-aaaaaa.qhc"), "mine too");
    age(out + QStringLiteral("/.c.tarvel-aaaaaa.qhc"));
    // Killed runs: one with its staging folder, then one of a collection, whose
    // clean-up before it removes the first one's.
    for (const Staging staging : {Staging::PrivateFolder, Staging::BesideOutput}) {
        const QString output =
            out + (staging == Staging::PrivateFolder ? QStringLiteral("/h.qch") : QStringLiteral("/c.qhc"));
        const QByteArray staged = killedRun([&] {
            auto* file = new OutputFile(output, staging);
            QString error;
            if (!file->prepare(&error))
                return QByteArray();
            writeFile(file->temporaryPath(), "partial");
            writeFile(file->temporaryPath() + QStringLiteral("-journal"), "journal");
            return file->temporaryPath().toUtf8();
        });
        ASSERT_FALSE(staged.isEmpty());
        EXPECT_EQ(readFile(QString::fromUtf8(staged)), "partial");
        // Beside the user's two: the folder, or the folder, the file and its journal.
        ASSERT_EQ(FolderEntries(out).size(), staging == Staging::PrivateFolder ? 2 + 1 : 2 + 3)
            << FolderEntries(out).join(u' ').toStdString();
    }

    // The next run beside the output, while it holds its own staging.
    OutputFile next(out + QStringLiteral("/c.qhc"), Staging::BesideOutput);
    QString error;
    ASSERT_TRUE(next.prepare(&error)) << error.toStdString();
    const QString tag = QFileInfo(next.temporaryPath()).fileName().section(u'-', 1).left(6);
    QStringList entries = FolderEntries(out);
    QStringList expected = {".c.tarvel-" + tag + ".qhc", ".c.tarvel-aaaaaa.qhc", ".tarvel-" + tag, ".tarvel-config"};
    entries.sort();
    expected.sort();
    EXPECT_EQ(entries, expected);
    next.discard();
    EXPECT_EQ(FolderEntries(out), QStringList({".c.tarvel-aaaaaa.qhc", ".tarvel-config"}));
    EXPECT_EQ(readFile(out + QStringLiteral("/.tarvel-config/settings")), "mine");
}

// A run's folder is marked and locked before any other run can see it under a
// name it cleans: a cleaner that runs all the time on another thread never takes
// one of a thousand new folders (run folders and staging folders), and every one
// keeps the file put in it until its run removes it.
TEST(OwnFolder, ACleanerRunningMeanwhileNeverTakesANewFolder)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    std::atomic<bool> done{false};
    std::atomic<int> sweeps{0};
    std::thread cleaner([&] {
        while (!done) {
            RemoveAbandonedRunFolders(base, QStringLiteral("tarvel-"));
            RemoveAbandonedRunFolders(base, QStringLiteral(".tarvel-"));
            ++sweeps;
        }
    });
    int failures = 0;
    for (int i = 0; i < 1000; ++i) {
        QString error;
        RunFolder folder;
        OutputFile output(base + QStringLiteral("/out.qch"));
        const bool made = i % 2 == 0 ? folder.create(base, QStringLiteral("help"), &error) : output.prepare(&error);
        const QString file = i % 2 == 0 ? folder.filesFolder() + QStringLiteral("/page.htm") : output.temporaryPath();
        if (!made || !QFile(file).open(QIODevice::WriteOnly)) {
            ++failures;
            continue;
        }
        std::this_thread::yield();
        if (!QFileInfo::exists(file))
            ++failures;
    }
    done = true;
    cleaner.join();
    EXPECT_EQ(failures, 0);
    EXPECT_GT(sweeps.load(), 0);
    EXPECT_TRUE(FolderEntries(base).isEmpty()) << FolderEntries(base).join(u' ').toStdString();
}

// The marker takes only names, which the folder's removal cannot follow out of it.
TEST(OwnFolder, EntriesAreNamesInTheFolder)
{
    QTemporaryDir dir;
    OwnFolder folder;
    QString error;
    ASSERT_TRUE(folder.create(dir.path(), QStringLiteral("tarvel-"), &error)) << error.toStdString();
    for (const char* bad : {"", ".", "..", "a/b", "../up", ".tarvel-lock"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(folder.addEntry(QString::fromUtf8(bad)));
        EXPECT_FALSE(folder.addBeside(QString::fromUtf8(bad)));
    }
    // A newline is a name like any other: the marker stays one name per line.
    EXPECT_TRUE(folder.addEntry(QStringLiteral("two\nlines")));
    EXPECT_TRUE(QDir().mkdir(folder.path() + QStringLiteral("/two\nlines")));
    const QString path = folder.path();
    folder.remove();
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A marker proves a folder only when every line of it is one the run writes and
// every name in it lies in the folder (or beside it): a marker that was tampered
// with, cut short or bloated proves nothing, and the folder stays whole.
TEST(OwnFolder, AMarkerThatSaysAnythingElseProvesNothing)
{
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/base");
    QDir().mkpath(base);
    writeFile(dir.path() + QStringLiteral("/outside"), "outside");
    const QString dead = killedRunFolder(base);
    ASSERT_FALSE(dead.isEmpty());
    const QString markerPath = dead + QStringLiteral("/.tarvel-lock");
    const QByteArray marker = readFile(markerPath);
    ASSERT_TRUE(marker.startsWith("Tarvel run folder\ndevice ")) << marker.toStdString();
    QByteArray otherInode = marker;
    const qsizetype inodeAt = otherInode.indexOf("\ninode ") + 7;
    otherInode.insert(inodeAt, "1");
    QByteArray otherName = marker;
    otherName.replace("name tarvel-", "name tarvel-x");
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"an entry out of the folder", marker + "entry ..%2Foutside\n"},
        {"an entry that is the parent", marker + "entry %2E%2E\n"},
        {"a file beside it in another folder", marker + "beside ..%2F..%2Foutside\n"},
        {"a line the run never writes", marker + "remove /\n"},
        {"an output set aside from another folder", marker + "aside old ..%2F..%2Foutside 1 2\n"},
        {"an output set aside out of the folder", marker + "aside ..%2F..%2Foutside out 1 2\n"},
        {"an output set aside that is an entry too", marker + "aside help out 1 2\n"},
        {"an output set aside without its new one", marker + "aside old out 1\n"},
        {"another inode", otherInode},
        {"another name", otherName},
        {"no header", marker.mid(marker.indexOf('\n') + 1)},
        {"the header alone", "Tarvel run folder\n"},
        {"cut in its first line", marker.left(5)},
        {"larger than any marker", marker + QByteArray("entry help\n").repeated(7000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(markerPath, c.bytes);
        EXPECT_EQ(RemoveAbandonedRunFolders(base, QStringLiteral("tarvel-")), 0);
        EXPECT_EQ(readFile(dead + QStringLiteral("/help/page.htm")), "page");
        EXPECT_EQ(readFile(dir.path() + QStringLiteral("/outside")), "outside");
    }
    writeFile(markerPath, marker);
    EXPECT_EQ(RemoveAbandonedRunFolders(base, QStringLiteral("tarvel-")), 1);
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_EQ(readFile(dir.path() + QStringLiteral("/outside")), "outside");
}
