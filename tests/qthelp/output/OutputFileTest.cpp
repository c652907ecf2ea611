// An output that is a folder (a docset, say) is staged beside its place and
// replaces what was there as a whole, in one step, or not at all; nothing of
// the staging stays beside it.

#include "qthelp/output/OutputFile.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
