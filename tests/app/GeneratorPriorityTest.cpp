// A batch run gives way to a generator that reads the files while they are
// extracted: the run's thread lowers its own priority, and the generator keeps
// the one tarvel started with.

#include "support/ChmWriter.h"
#include "support/FakeGenerator.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <algorithm>
#include <sys/resource.h>

using namespace tarvel::test;

TEST(GeneratorPriority, TheBatchRunsThreadGivesWayToTheEarlyGenerator)
{
    QTemporaryDir dir;
    const QString chm = dir.filePath(QStringLiteral("help.chm"));
    writeFile(chm, WriteChm({{"#SYSTEM", "s"}, {"a.htm", "<p>a</p>"}, {"b.htm", "<p>b</p>"}}));
    // Once it has read the files (so the extraction has begun), the generator
    // notes its own nice value and that of tarvel's main thread (field 19 of stat).
    const QString nice = dir.filePath(QStringLiteral("nice.txt"));
    TarvelRunner user(WriteFakeGenerator(dir.filePath(QStringLiteral("fake-qhelpgenerator")),
                                         kReadProjectFiles
                                             + QByteArray("echo $(cut -d' ' -f19 /proc/$$/stat) "
                                                          "$(cut -d' ' -f19 /proc/$PPID/task/$PPID/stat) > '")
                                             + nice.toUtf8() + "'\nprintf complete > \"$3\"\n"));
    const TarvelRunner::Result r = user.run({chm, "-o", dir.filePath(QStringLiteral("help.qch"))});
    ASSERT_EQ(r.exitCode, 0) << r.describe();

    const QStringList values = QString::fromUtf8(readFile(nice)).split(u' ', Qt::SkipEmptyParts);
    ASSERT_EQ(values.size(), 2) << readFile(nice).toStdString();
    const int started = ::getpriority(PRIO_PROCESS, 0); // tarvel inherits this process's
    EXPECT_EQ(values[0].trimmed().toInt(), started) << "the generator";
    EXPECT_EQ(values[1].trimmed().toInt(), std::min(started + 10, 19)) << "tarvel's thread";
}
