// What a killed run leaves behind goes with the next run, and only that: a folder
// whose lock file nobody holds, or an old staging file nobody holds; never the
// folder of a live run, a folder without a lock file, or what a link points to.

#include "qthelp/generator/OutputFile.h"
#include "qthelp/generator/RunFolder.h"
#include "qthelp/generator/RunLock.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// A folder of a run: with a lock file, held by this process or not.
void makeRunFolder(const QString& path, bool lockFile)
{
    QDir().mkpath(path + QStringLiteral("/help"));
    writeFile(path + QStringLiteral("/help/page.htm"), "page");
    if (lockFile)
        writeFile(path + u'/' + QLatin1String(RunLock::kLockFileName), "");
}

// An hour old, as a file or folder left by a run long ended.
void age(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
}

} // namespace

TEST(RunLock, OnlyWhatNobodyHoldsIsRemoved)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    makeRunFolder(base + QStringLiteral("/tarvel-dead01"), true);
    makeRunFolder(base + QStringLiteral("/tarvel-live01"), true);
    makeRunFolder(base + QStringLiteral("/tarvel-new001"), false); // being made
    makeRunFolder(base + QStringLiteral("/tarvel-old001"), false); // killed before its lock file came
    age(base + QStringLiteral("/tarvel-old001"));
    makeRunFolder(base + QStringLiteral("/other-dead"), true); // another name
    QDir().mkpath(base + QStringLiteral("/elsewhere"));
    makeRunFolder(base + QStringLiteral("/elsewhere/tarvel-target"), true);
    QFile::link(base + QStringLiteral("/elsewhere/tarvel-target"), base + QStringLiteral("/tarvel-link01"));

    RunLock live; // a run of this process
    ASSERT_TRUE(live.holdFolder(base + QStringLiteral("/tarvel-live01")));

    EXPECT_EQ(RemoveAbandonedRunFolders(base, QStringLiteral("tarvel-")), 2);
    EXPECT_EQ(FolderEntries(base),
              QStringList({"elsewhere", "other-dead", "tarvel-link01", "tarvel-live01", "tarvel-new001"}));
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("/elsewhere/tarvel-target/help/page.htm")));

    // Once its run has ended, the live one goes too.
    live.release();
    EXPECT_EQ(RemoveAbandonedRunFolders(base, QStringLiteral("tarvel-")), 1);
    EXPECT_FALSE(QFile::exists(base + QStringLiteral("/tarvel-live01")));
}

TEST(RunLock, StagingFilesGoWhenOldAndNotHeld)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    const QString old = base + QStringLiteral("/.help.tarvel-aaaaaa.qhc");
    const QString fresh = base + QStringLiteral("/.help.tarvel-bbbbbb.qhc");
    const QString held = base + QStringLiteral("/.help.tarvel-cccccc.qhc");
    for (const QString& f : {old, fresh, held})
        writeFile(f, "x");
    age(old);
    age(held);
    RunLock holding;
    ASSERT_TRUE(holding.holdFile(held));
    EXPECT_EQ(RemoveAbandonedRunFolders(base, QStringLiteral(".help.tarvel-"), true), 1);
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(fresh)) << "a new one may not be held yet";
    EXPECT_TRUE(QFile::exists(held));
}

// The folders a run makes are held while it lives, and a folder the user keeps is
// no run's any more: no later run removes it.
TEST(RunLock, RunFoldersAndStagingFoldersAreHeldAndKeptOnesAreLeft)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    {
        RunFolder folder;
        QString error;
        ASSERT_TRUE(folder.create(base, QStringLiteral("help"), &error)) << error.toStdString();
        OutputFile output(base + QStringLiteral("/out.qch"));
        ASSERT_TRUE(output.prepare(&error)) << error.toStdString();
        EXPECT_EQ(RemoveAbandonedRunFolders(base, QStringLiteral("tarvel-")), 0);
        EXPECT_EQ(RemoveAbandonedRunFolders(base, QStringLiteral(".tarvel-")), 0);
        EXPECT_EQ(FolderEntries(base).size(), 2);

        RunFolder kept;
        ASSERT_TRUE(kept.create(base, QStringLiteral("kept"), &error));
        kept.keep();
    }
    ASSERT_EQ(FolderEntries(base).size(), 1) << "the kept folder";
    EXPECT_EQ(RemoveAbandonedRunFolders(base, QStringLiteral("tarvel-")), 0);
    EXPECT_EQ(FolderEntries(base).size(), 1);
}
