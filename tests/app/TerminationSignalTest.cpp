// SIGINT, SIGTERM and SIGHUP during the extraction or the generator: the run
// stops its generator (its whole process group), removes its temporary folder
// and file, leaves the output as it was, and ends by the same signal; and the
// generator cannot outlive a tarvel that was killed outright.

#include "support/ChmWriter.h"
#include "support/FakeGenerator.h"
#include "support/ProcessWatch.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvel::test;

namespace {

// Two hours old, as a user's folder that no run has touched for long.
void TouchOld(const QString& path)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 7200, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

const char* SignalName(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
}

class TerminationSignalTest : public ::testing::Test {
protected:
    TerminationSignalTest()
    {
        chm = path("help.chm");
        writeFile(chm, WriteChm({{"#SYSTEM", "s"}, {"a.htm", "<p>a</p>"}, {"img/c.png", "png", true}}));
        outFolder = path("out");
        qch = outFolder + QStringLiteral("/help.qch");
        writeFile(qch, "the good old output");
    }

    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    // A generator that notes its process id, starts writing, and then takes a
    // minute, with a child of its own in its process group.
    QString slowGenerator() const
    {
        return WriteFakeGenerator(path("fake-qhelpgenerator"),
                                  kReadProjectFiles + QByteArray("printf partial > \"$3\"\necho $$ > '")
                                      + path("generator.pid").toUtf8() + "'\nsleep 60\nprintf complete > \"$3\"\n");
    }

    // A killed process takes a moment to die after its parent has seen the
    // leader end; ten seconds are plenty.
    static bool GroupEnds(pid_t group)
    {
        for (int i = 0; i < 1000 && !LiveProcessesOfGroup(group).isEmpty(); ++i)
            QThread::msleep(10);
        return LiveProcessesOfGroup(group).isEmpty();
    }

    pid_t generatorPid() const { return QString::fromUtf8(readFile(path("generator.pid"))).trimmed().toInt(); }

    // The output and the folders are as they were before the run.
    void expectNothingChanged(const TarvelRunner& user) const
    {
        EXPECT_EQ(readFile(qch), "the good old output");
        EXPECT_EQ(FolderEntries(outFolder), QStringList({"help.qch"})) << "no temporary file remains";
        EXPECT_TRUE(user.tmpLeftovers().isEmpty()) << user.tmpLeftovers().join(u' ').toStdString();
    }

    QTemporaryDir m_dir;
    QString chm;
    QString outFolder;
    QString qch;
};

} // namespace

TEST_F(TerminationSignalTest, WhileTheGeneratorRunsTheRunCleansUpAndEndsByTheSignal)
{
    struct Case {
        int signal;
        bool toProcessGroup; // as a terminal sends Ctrl-C: to tarvel's whole process group
    } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGINT, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "signal " << c.signal << (c.toProcessGroup ? " to the group" : ""));
        QFile::remove(path("generator.pid"));
        TarvelRunner user(slowGenerator());
        pid_t generator = 0;
        const TarvelRunner::Result r = user.run({chm, "-o", qch, "-qhelpgenerator"}, [&](qint64 pid) {
            ASSERT_TRUE(WaitForFile(path("generator.pid"), static_cast<pid_t>(pid)));
            generator = generatorPid();
            EXPECT_EQ(ProcessGroupOf(generator), generator) << "the generator leads a process group of its own";
            ::kill(c.toProcessGroup ? -static_cast<pid_t>(pid) : static_cast<pid_t>(pid), c.signal);
        });
        EXPECT_EQ(r.signal, c.signal) << r.describe();
        EXPECT_TRUE(r.log().contains(QStringLiteral("\nStart fake-qhelpgenerator\n")));
        EXPECT_TRUE(r.log().trimmed().endsWith(QStringLiteral("Stopped by %1").arg(SignalName(c.signal))))
            << r.describe();
        ASSERT_GT(generator, 0);
        EXPECT_TRUE(GroupEnds(generator)) << "the generator and its child are gone";
        expectNothingChanged(user);
    }
}

// Among the files the run stops at once, whichever writer it uses: as soon as
// Tarvel's writer has its staging file beside the output, or the first file is
// in the generator's folder, the signal comes; no generator ever runs.
TEST_F(TerminationSignalTest, AmongTheFilesTheRunStops)
{
    // Enough files that the run is still among them when the signal comes.
    QList<ChmWriterFile> files = {{"#SYSTEM", "s"}};
    for (int i = 0; i < 20000; ++i)
        files.append({QStringLiteral("p%1.htm").arg(i), QByteArray(200, 'x')});
    writeFile(chm, WriteChm(files));
    for (const QStringList& writer : kWriterArguments) {
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(::testing::Message() << writer.join(u' ').toStdString() << " signal " << signal);
            QFile::remove(path("generator.pid"));
            TarvelRunner user(
                WriteFakeGenerator(path("fake-qhelpgenerator"), "echo $$ > '" + path("generator.pid").toUtf8()
                                                                    + "'\nsleep 60\nprintf complete > \"$3\"\n"));
            const TarvelRunner::Result r =
                user.run(QStringList{chm, "-o", qch, "-namespace", "org.example"} + writer, [&](qint64 pid) {
                    const QString runs = user.tmpDir();
                    for (;;) {
                        const QStringList folders = FolderEntries(runs);
                        if (writer.isEmpty()
                                ? FolderEntries(outFolder).size() > 1
                                : !folders.isEmpty()
                                      && !FolderEntries(runs + u'/' + folders[0] + QStringLiteral("/help")).isEmpty())
                            break;
                        if (!ProcessIsLive(static_cast<pid_t>(pid)))
                            return;
                        QThread::usleep(200);
                    }
                    ::kill(static_cast<pid_t>(pid), signal);
                });
            EXPECT_EQ(r.signal, signal) << r.describe();
            EXPECT_FALSE(r.log().contains(QStringLiteral("Start fake-qhelpgenerator")));
            EXPECT_FALSE(QFileInfo::exists(path("generator.pid"))) << "no generator ran";
            expectNothingChanged(user);
        }
    }
}

TEST_F(TerminationSignalTest, TheGeneratorDoesNotOutliveAKilledTarvel)
{
    // exec: the generator itself sleeps, as qhelpgenerator would work, alone.
    const QString generator = WriteFakeGenerator(path("fake-qhelpgenerator"),
                                                 "echo $$ > '" + path("generator.pid").toUtf8() + "'\nexec sleep 60\n");
    TarvelRunner user(generator);
    pid_t sleeping = 0;
    const TarvelRunner::Result r = user.run({chm, "-o", qch, "-qhelpgenerator"}, [&](qint64 pid) {
        ASSERT_TRUE(WaitForFile(path("generator.pid"), static_cast<pid_t>(pid)));
        sleeping = generatorPid();
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    });
    EXPECT_EQ(r.signal, SIGKILL);
    ASSERT_GT(sleeping, 0);
    // The kernel sends the generator its parent-death signal as tarvel ends.
    EXPECT_TRUE(GroupEnds(sleeping));
    EXPECT_EQ(readFile(qch), "the good old output") << "a killed run cannot clean up, but the output is whole";
}

TEST_F(TerminationSignalTest, TheGeneratorStartsWithNoSignalBlockedOrIgnoredByUs)
{
    // The generator reports the signal mask and ignored signals it passes on to
    // what it starts (the shell itself blocks signals while it waits).
    const QString generator =
        WriteFakeGenerator(path("fake-qhelpgenerator"), "grep -E '^(SigBlk|SigIgn)' /proc/self/status > '"
                                                            + path("signals").toUtf8() + "'\nprintf new > \"$3\"\n");
    TarvelRunner user(generator);
    const TarvelRunner::Result r = user.run({chm, "-o", qch, "-qhelpgenerator"});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_EQ(QString::fromUtf8(readFile(path("signals"))),
              QStringLiteral("SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n"))
        << "tarvel ignores SIGPIPE and handles SIGINT, SIGTERM and SIGHUP; its generator must not inherit that";
}

// The new output is the run's last act: a signal that comes once it has replaced
// the old one changes nothing, and the run ends as it succeeded. (Sent as soon as
// the output is replaced, while the run removes its 20,000 extracted files.)
TEST_F(TerminationSignalTest, ASignalAfterTheOutputWasReplacedChangesNothing)
{
    QList<ChmWriterFile> files = {{"#SYSTEM", "s"}};
    for (int i = 0; i < 20000; ++i)
        files.append({QStringLiteral("p%1.htm").arg(i), QByteArray(100, 'x')});
    writeFile(chm, WriteChm(files));
    TarvelRunner user(WriteFakeGenerator(path("fake-qhelpgenerator"), "printf complete > \"$3\"\n"));
    bool sent = false;
    const TarvelRunner::Result r =
        user.run({chm, "-o", qch, "-namespace", "org.example", "-qhelpgenerator"}, [&](qint64 pid) {
            while (ProcessIsLive(static_cast<pid_t>(pid))) {
                if (readFile(qch) == "complete") {
                    sent = ::kill(static_cast<pid_t>(pid), SIGINT) == 0;
                    return;
                }
                QThread::usleep(100);
            }
        });
    EXPECT_EQ(r.signal, 0) << r.describe();
    EXPECT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_FALSE(r.log().contains(QStringLiteral("Stopped by"))) << r.describe();
    EXPECT_EQ(readFile(qch), "complete");
    if (!sent)
        std::printf("note: the run had ended before the signal could be sent\n");
}

// A run killed outright cannot clean up: its staging folder beside the output
// (Tarvel's writer) or its folder of extracted files (the generator) stays,
// whether it converted one help or a shelf. The next run there removes them,
// and nothing else.
TEST_F(TerminationSignalTest, WhatAKilledRunLeftGoesWithTheNextRun)
{
    QList<ChmWriterFile> files = {{"#SYSTEM", "s"}};
    for (int i = 0; i < 20000; ++i)
        files.append({QStringLiteral("p%1.htm").arg(i), QByteArray(200, 'x')});
    writeFile(chm, WriteChm(files));
    for (const auto& [writer, shelf] : {std::pair{kWriterArguments[0], false}, std::pair{kWriterArguments[1], false},
                                        std::pair{kWriterArguments[0], true}, std::pair{kWriterArguments[1], true}}) {
        SCOPED_TRACE(writer.join(u' ').toStdString() + (shelf ? " a shelf" : " a conversion"));
        TarvelRunner user(WriteFakeGenerator(path("fake-qhelpgenerator"), "sleep 60\n"));
        // A user's folders of the same kind of names stay: one of hours ago, one
        // with a lock file Tarvel never wrote, one beside the output.
        QDir().mkpath(user.tmpDir() + QStringLiteral("/tarvel-src"));
        writeFile(user.tmpDir() + QStringLiteral("/tarvel-src/main.c"), "int main;");
        TouchOld(user.tmpDir() + QStringLiteral("/tarvel-src"));
        QDir().mkpath(user.tmpDir() + QStringLiteral("/tarvel-notes"));
        writeFile(user.tmpDir() + QStringLiteral("/tarvel-notes/.tarvel-lock"), "");
        QDir().mkpath(user.tmpDir() + QStringLiteral("/tarvel-Notes1"));
        writeFile(user.tmpDir() + QStringLiteral("/tarvel-Notes1/.tarvel-lock"), "");
        TouchOld(user.tmpDir() + QStringLiteral("/tarvel-Notes1"));
        QDir().mkpath(outFolder + QStringLiteral("/.tarvel-config"));
        writeFile(outFolder + QStringLiteral("/.tarvel-config/settings"), "mine");
        const QStringList users = FolderEntries(user.tmpDir());
        const TarvelRunner::Result killed = user.run(
            (shelf ? QStringList{chm, "-d", outFolder} : QStringList{chm, "-o", qch})
                + QStringList{"-namespace", "org.example"} + writer,
            [&](qint64 pid) {
                // Killed once the run's folder is in place, marked and locked.
                const auto placed = [&](const QString& parent, const QString& prefix) {
                    for (const QString& entry : FolderEntries(parent))
                        if (entry.startsWith(prefix) && entry.size() == prefix.size() + 6 && !users.contains(entry)
                            && QFile::exists(parent + u'/' + entry + QStringLiteral("/.tarvel-lock")))
                            return true;
                    return false;
                };
                for (;;) {
                    const bool started = writer.isEmpty() ? placed(outFolder, QStringLiteral(".tarvel-"))
                                                          : placed(user.tmpDir(), QStringLiteral("tarvel-"));
                    if (started || !ProcessIsLive(static_cast<pid_t>(pid)))
                        break;
                    QThread::usleep(200);
                }
                ::kill(static_cast<pid_t>(pid), SIGKILL);
            });
        ASSERT_EQ(killed.signal, SIGKILL) << killed.describe();
        // Beside the output and the other program's folder, the run's own.
        const QStringList left = writer.isEmpty() ? FolderEntries(outFolder) : FolderEntries(user.tmpDir());
        ASSERT_EQ(left.size(), writer.isEmpty() ? 3 : users.size() + 1) << left.join(u' ').toStdString();

        // The next run (a quick one of a small help) removes what was left.
        const QString small = path("small.chm");
        writeFile(small, WriteChm({{"#SYSTEM", "s"}, {"a.htm", "<p>a</p>"}}));
        TarvelRunner next(WriteFakeGenerator(path("fake-qhelpgenerator"), "printf new > \"$3\"\n"));
        next.setTmpDir(user.tmpDir());
        const TarvelRunner::Result r = next.run(QStringList{small, "-o", qch, "-namespace", "org.example"} + writer);
        ASSERT_EQ(r.exitCode, 0) << r.describe();
        EXPECT_EQ(FolderEntries(outFolder), QStringList({".tarvel-config", "help.qch"}));
        EXPECT_EQ(FolderEntries(user.tmpDir()), users);
        EXPECT_EQ(readFile(user.tmpDir() + QStringLiteral("/tarvel-src/main.c")), "int main;");
        EXPECT_EQ(readFile(outFolder + QStringLiteral("/.tarvel-config/settings")), "mine");
        QDir(outFolder + QStringLiteral("/.tarvel-config")).removeRecursively();
        for (const QString& entry : users)
            QDir(user.tmpDir() + u'/' + entry).removeRecursively();
        writeFile(qch, "the good old output");
    }
}

// A collection run killed while its generator writes leaves its staging file
// beside the collection and the marked folder that names it; the next collection
// run there removes both, and a user's files of the same kind of names stay.
TEST_F(TerminationSignalTest, WhatAKilledCollectionRunLeftGoesWithTheNextOne)
{
    const QString collection = outFolder + QStringLiteral("/c.qhc");
    writeFile(collection, "the good old collection");
    writeFile(outFolder + QStringLiteral("/.c.tarvel-aaaaaa.qhc"), "mine");
    TouchOld(outFolder + QStringLiteral("/.c.tarvel-aaaaaa.qhc"));
    TarvelRunner user(WriteFakeGenerator(path("fake-qhelpgenerator"), "printf partial > \"$3\"\necho $$ > '"
                                                                          + path("generator.pid").toUtf8()
                                                                          + "'\nexec sleep 60\n"));
    const TarvelRunner::Result killed = user.run({"--collection", collection, qch}, [&](qint64 pid) {
        ASSERT_TRUE(WaitForFile(path("generator.pid"), static_cast<pid_t>(pid)));
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    });
    ASSERT_EQ(killed.signal, SIGKILL) << killed.describe();
    ASSERT_TRUE(GroupEnds(generatorPid()));
    EXPECT_EQ(user.tmpLeftovers().size(), 1) << "the run's folder, with the generator's runtime files";
    // The project, the marked folder and the staging file it names.
    EXPECT_EQ(FolderEntries(outFolder).size(), 4 + 2) << FolderEntries(outFolder).join(u' ').toStdString();

    TarvelRunner next(WriteFakeGenerator(path("fake-qhelpgenerator"), "printf new > \"$3\"\n"));
    next.setTmpDir(user.tmpDir());
    const TarvelRunner::Result r = next.run({"--collection", collection, qch});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_EQ(readFile(collection), "new");
    EXPECT_TRUE(user.tmpLeftovers().isEmpty()) << user.tmpLeftovers().join(u' ').toStdString();
    EXPECT_EQ(FolderEntries(outFolder), QStringList({".c.tarvel-aaaaaa.qhc", "c.qhc", "c.qhcp", "help.qch"}));
}

// A signal at any moment before the new output replaced the old one ends the
// process by that signal, also one that comes during start-up, before the run
// begins its work (here as soon as tarvel handles the signal), whichever door:
// nothing is written and the output is as it was.
TEST_F(TerminationSignalTest, ASignalDuringStartUpEndsTheRunByIt)
{
    const QString collectionFolder = path("collection");
    const QString collection = collectionFolder + QStringLiteral("/c.qhc");
    QDir().mkpath(collectionFolder);
    writeFile(collection, "the good old collection");
    const struct Door {
        const char* name;
        QStringList args;
    } doors[] = {
        {"Tarvel's writer", {chm, "-o", qch, "-namespace", "org.example"}},
        {"qhelpgenerator", {chm, "-o", qch, "-namespace", "org.example", "-qhelpgenerator"}},
        {"shelf", {chm, "-d", outFolder, "-namespace", "org.example"}},
        {"collection", {"--collection", collection, qch}},
    };
    for (const Door& door : doors) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(::testing::Message() << door.name << " signal " << signal);
            TarvelRunner user(WriteFakeGenerator(path("fake-qhelpgenerator"), "printf new > \"$3\"\n"));
            const TarvelRunner::Result r = user.run(door.args, [&](qint64 pid) {
                ASSERT_TRUE(WaitForSignalHandler(static_cast<pid_t>(pid), signal));
                ::kill(static_cast<pid_t>(pid), signal);
            });
            EXPECT_EQ(r.signal, signal) << r.describe();
            EXPECT_TRUE(r.log().trimmed().endsWith(QStringLiteral("Stopped by %1").arg(SignalName(signal))))
                << r.describe();
            expectNothingChanged(user);
            // The collection's project, which a failed run leaves too, may have
            // been written before the signal came; nothing else is.
            QStringList besideCollection = FolderEntries(collectionFolder);
            besideCollection.removeOne(QStringLiteral("c.qhcp"));
            EXPECT_EQ(besideCollection, QStringList({"c.qhc"}));
            EXPECT_EQ(readFile(collection), "the good old collection");
        }
    }
}

// A docset is staged in a hidden folder beside it: a signal among the files
// leaves the old docset as it was and nothing beside it; a run killed
// outright leaves its staging folder, which the next run there removes while
// it replaces the docset, and a user's folder of the same kind of name stays.
TEST_F(TerminationSignalTest, ADocsetStoppedOrKilledAmongTheFilesStaysAsItWas)
{
    QList<ChmWriterFile> files = {{"#SYSTEM", "s"}};
    for (int i = 0; i < 20000; ++i)
        files.append({QStringLiteral("p%1.htm").arg(i), QByteArray(200, 'x')});
    writeFile(chm, WriteChm(files));
    QFile::remove(qch);
    const QString docset = outFolder + QStringLiteral("/help.docset");
    const QString oldPage = docset + QStringLiteral("/Contents/Resources/Documents/old.htm");
    QDir().mkpath(QFileInfo(oldPage).path());
    writeFile(oldPage, "the good old page");
    QDir().mkpath(outFolder + QStringLiteral("/.tarvel-config"));
    writeFile(outFolder + QStringLiteral("/.tarvel-config/settings"), "mine");
    const QStringList before = FolderEntries(outFolder);
    // The run's staging folder is in place, marked, locked and filling.
    const auto staging = [&] {
        for (const QString& entry : FolderEntries(outFolder))
            if (!before.contains(entry) && QFile::exists(outFolder + u'/' + entry + QStringLiteral("/.tarvel-lock"))
                && QFileInfo::exists(outFolder + u'/' + entry + QStringLiteral("/help.docset/Contents")))
                return true;
        return false;
    };
    for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(::testing::Message() << "signal " << signal);
        TarvelRunner user;
        const TarvelRunner::Result r = user.run({chm, "-o", docset, "-namespace", "org.example"}, [&](qint64 pid) {
            while (!staging() && ProcessIsLive(static_cast<pid_t>(pid)))
                QThread::usleep(200);
            ::kill(static_cast<pid_t>(pid), signal);
        });
        EXPECT_EQ(r.signal, signal) << r.describe();
        EXPECT_EQ(readFile(oldPage), "the good old page");
        EXPECT_EQ(FolderEntries(docset + QStringLiteral("/Contents/Resources/Documents")), QStringList{"old.htm"});
        if (signal != SIGKILL) {
            EXPECT_EQ(FolderEntries(outFolder), before);
            continue;
        }
        EXPECT_EQ(FolderEntries(outFolder).size(), before.size() + 1) << "the killed run's staging folder";
        const QString small = path("small.chm");
        writeFile(small, WriteChm({{"#SYSTEM", "s"}, {"a.htm", "<p>a</p>"}}));
        TarvelRunner next;
        const TarvelRunner::Result replaced = next.run({small, "-o", docset, "-namespace", "org.example"});
        ASSERT_EQ(replaced.exitCode, 0) << replaced.describe();
        EXPECT_EQ(FolderEntries(outFolder), before);
        EXPECT_FALSE(QFileInfo::exists(oldPage));
        EXPECT_TRUE(QFileInfo::exists(docset + QStringLiteral("/Contents/Resources/Documents/a.htm")));
        EXPECT_EQ(readFile(outFolder + QStringLiteral("/.tarvel-config/settings")), "mine");
    }
}
