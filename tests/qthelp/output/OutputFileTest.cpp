// An output that is a folder (a docset, say) is staged beside its place and
// replaces what was there as a whole, in one step, or not at all; nothing of
// the staging stays beside it. Where the file system cannot do it in one step,
// no step of the way around loses the old folder.

#include "qthelp/output/OutputFile.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// What the folder holds, names below it with "/" after folders, sorted.
QStringList tree(const QString& folder)
{
    QStringList names;
    const QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        if (info.isDir() && !info.isSymLink()) {
            names << info.fileName() + u'/';
            for (const QString& inner : tree(info.filePath()))
                names << info.fileName() + u'/' + inner;
        } else {
            names << info.fileName();
        }
    }
    return names;
}

// Writes a small docset-like folder where the output file says to.
void writeFolder(const QString& path, const QByteArray& page)
{
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/Contents/Resources")));
    writeFile(path + QStringLiteral("/Contents/Resources/page.html"), page);
    writeFile(path + QStringLiteral("/Contents/Info.plist"), "plist");
}

} // namespace

TEST(OutputFile, AFolderOutputIsPutInPlaceWholeOrNotAtAll)
{
    struct Case {
        const char* name;
        bool existed; // an older output folder with a file of its own
        bool commit;  // else the run failed: discarded
    };
    for (const Case& c : {Case{"new, committed", false, true}, Case{"replaced, committed", true, true},
                          Case{"new, discarded", false, false}, Case{"replaced, discarded", true, false}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString output = dir.filePath(QStringLiteral("help.docset"));
        if (c.existed) {
            writeFolder(output, "old");
            writeFile(output + QStringLiteral("/only-old.txt"), "old");
        }
        const QStringList before = tree(dir.path());
        {
            OutputFile staged(output, Staging::PrivateFolder, OutputShape::Folder);
            ASSERT_TRUE(staged.canReplace());
            QString why;
            ASSERT_TRUE(staged.prepare(&why)) << why.toStdString();
            // Staged beside the output, on its file system, under its own name.
            EXPECT_EQ(QFileInfo(QFileInfo(staged.temporaryPath()).path()).path(), dir.path());
            EXPECT_EQ(QFileInfo(staged.temporaryPath()).fileName(), QStringLiteral("help.docset"));
            writeFolder(staged.temporaryPath(), "new");
            if (c.commit) {
                ASSERT_TRUE(staged.commit(&why)) << why.toStdString();
            }
        }
        if (c.commit) {
            EXPECT_EQ(tree(dir.path()),
                      QStringList({"help.docset/", "help.docset/Contents/", "help.docset/Contents/Info.plist",
                                   "help.docset/Contents/Resources/", "help.docset/Contents/Resources/page.html"}));
            QFile page(output + QStringLiteral("/Contents/Resources/page.html"));
            ASSERT_TRUE(page.open(QIODevice::ReadOnly));
            EXPECT_EQ(page.readAll(), "new");
        } else {
            EXPECT_EQ(tree(dir.path()), before);
        }
    }
}

TEST(OutputFile, AFolderOutputReplacesOnlyARealFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("out.docset"));
    EXPECT_TRUE(OutputFile(folder, Staging::PrivateFolder, OutputShape::Folder).canReplace()); // missing
    writeFile(folder, "a file");
    EXPECT_FALSE(OutputFile(folder, Staging::PrivateFolder, OutputShape::Folder).canReplace());
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString link = dir.filePath(QStringLiteral("link.docset"));
    ASSERT_TRUE(QFile::link(elsewhere, link));
    EXPECT_FALSE(OutputFile(link, Staging::PrivateFolder, OutputShape::Folder).canReplace());
    // A folder where a file is wanted is no output either.
    EXPECT_FALSE(OutputFile(elsewhere).canReplace());
    // Nothing was touched.
    EXPECT_EQ(tree(dir.path()), QStringList({"elsewhere/", "link.docset", "out.docset"}));
}

namespace {

// What the folder holds, each file with its bytes: two such lists are equal
// only when the folders are, byte for byte.
QStringList treeWithBytes(const QString& folder)
{
    QStringList entries = tree(folder);
    for (QString& entry : entries)
        if (!entry.endsWith(u'/'))
            entry += u'=' + QString::fromUtf8(readFile(folder + u'/' + entry));
    return entries;
}

// Commits a new folder over the output in a process of its own that ends right
// after step stop of the way around an exchange, as a SIGKILL ends it: no
// destructor, no clean-up, its lock let go by the system. True when it got
// there.
bool commitKilledAfter(const QString& output, const FolderSwap& swap, FolderSwap::Step stop)
{
    const pid_t child = ::fork();
    if (child == 0) {
        auto* staged = new OutputFile(output, Staging::PrivateFolder, OutputShape::Folder); // never deleted
        QString why;
        if (staged->prepare(&why)) {
            writeFolder(staged->temporaryPath(), "new");
            FolderSwap killing = swap;
            killing.stepDone = [stop](FolderSwap::Step step) {
                if (step == stop)
                    ::_exit(0);
            };
            staged->setFolderSwap(killing);
            staged->commit(&why);
        }
        ::_exit(1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// Where the file system cannot exchange two folders, the old output is set
// aside in the private folder, the new one moved to its name, and the old one
// removed. Killed between these steps, a run leaves the old output set aside
// (the next run beside it puts it back whole, and never removes it) or the new
// one in place (the next run removes the old one and leaves nothing else).
TEST(OutputFile, AFolderThatCannotBeExchangedIsReplacedStepByStepAndNeverLost)
{
    constexpr int kNotKilled = -1;
    struct Case {
        const char* name;
        int exchangeError;    // why the exchange fails
        int killedAfter;      // a FolderSwap::Step, or kNotKilled
        bool newVanishes;     // the staged folder is gone once the old one is set aside
        bool theirsMeanwhile; // a folder of the user's at the output's name before the next run
        bool committed;
        const char* atName; // what the output's name holds in the end: "old", "new", "theirs"
        bool oldStaysAside; // the old output stays set aside in a private folder, whole
    };
    const Case cases[] = {
        {"no exchange (EINVAL)", EINVAL, kNotKilled, false, false, true, "new", false},
        {"no exchange (ENOSYS)", ENOSYS, kNotKilled, false, false, true, "new", false},
        {"no exchange (EOPNOTSUPP)", EOPNOTSUPP, kNotKilled, false, false, true, "new", false},
        {"exchange refused for another reason", EACCES, kNotKilled, false, false, false, "old", false},
        {"the new one cannot be moved in", EINVAL, kNotKilled, true, false, false, "old", false},
        {"killed with the old one set aside", EINVAL, FolderSwap::OldSetAside, false, false, true, "old", false},
        {"killed with the new one in place", EINVAL, FolderSwap::NewInPlace, false, false, true, "new", false},
        {"killed with the old one set aside, its name taken since", EINVAL, FolderSwap::OldSetAside, false, true, true,
         "theirs", true},
    };
    QTemporaryDir reference;
    const QString oldFolder = reference.filePath(QStringLiteral("old"));
    writeFolder(oldFolder, "old");
    writeFile(oldFolder + QStringLiteral("/only-old.txt"), "old");
    const QString newFolder = reference.filePath(QStringLiteral("new"));
    writeFolder(newFolder, "new");
    const QString theirsFolder = reference.filePath(QStringLiteral("theirs"));
    QDir().mkpath(theirsFolder);
    writeFile(theirsFolder + QStringLiteral("/mine.txt"), "mine");
    const QMap<QString, QStringList> expected = {{QStringLiteral("old"), treeWithBytes(oldFolder)},
                                                 {QStringLiteral("new"), treeWithBytes(newFolder)},
                                                 {QStringLiteral("theirs"), treeWithBytes(theirsFolder)}};

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString output = dir.filePath(QStringLiteral("help.docset"));
        ASSERT_EQ(::system(("cp -a '" + oldFolder + "' '" + output + "'").toUtf8().constData()), 0);
        FolderSwap swap;
        swap.exchange = [error = c.exchangeError](const QByteArray&, const QByteArray&) {
            errno = error;
            return -1;
        };
        if (c.killedAfter == kNotKilled) {
            OutputFile staged(output, Staging::PrivateFolder, OutputShape::Folder);
            QString why;
            ASSERT_TRUE(staged.prepare(&why)) << why.toStdString();
            writeFolder(staged.temporaryPath(), "new");
            const QString stagedPath = staged.temporaryPath();
            swap.stepDone = [&](FolderSwap::Step step) {
                if (c.newVanishes && step == FolderSwap::OldSetAside)
                    QDir(stagedPath).removeRecursively();
            };
            staged.setFolderSwap(swap);
            EXPECT_EQ(staged.commit(&why), c.committed) << why.toStdString();
            if (!c.committed) {
                EXPECT_EQ(treeWithBytes(output), expected["old"]) << "a commit that failed changed nothing";
            }
        } else {
            ASSERT_TRUE(commitKilledAfter(output, swap, FolderSwap::Step(c.killedAfter)));
            // What the kill left: no output at its name while the old one is
            // set aside, and a private folder beside it either way.
            EXPECT_EQ(QFileInfo::exists(output), c.killedAfter == FolderSwap::NewInPlace);
            EXPECT_EQ(FolderEntries(dir.path()).size(), c.killedAfter == FolderSwap::NewInPlace ? 2 : 1);
            if (c.theirsMeanwhile) {
                ASSERT_EQ(::system(("cp -a '" + theirsFolder + "' '" + output + "'").toUtf8().constData()), 0);
            }
            // The next run beside the output, which clears what the killed one
            // left when it prepares, and then fails.
            OutputFile next(output, Staging::PrivateFolder, OutputShape::Folder);
            QString why;
            ASSERT_TRUE(next.prepare(&why)) << why.toStdString();
        }
        EXPECT_EQ(treeWithBytes(output), expected[QString::fromLatin1(c.atName)]);
        QStringList left = FolderEntries(dir.path());
        left.removeOne(QStringLiteral("help.docset"));
        if (c.oldStaysAside) {
            ASSERT_EQ(left.size(), 1);
            EXPECT_TRUE(left.first().startsWith(QStringLiteral(".tarvel-")));
            EXPECT_EQ(treeWithBytes(dir.filePath(left.first() + QStringLiteral("/.set-aside"))), expected["old"]);
        } else {
            EXPECT_EQ(left, QStringList()) << "nothing else is left behind";
        }
    }
}
