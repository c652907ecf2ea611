// No thread of a run lowers its priority: on a busy build machine that would
// make the run many times slower. The generator and tarvel's thread keep the
// priority tarvel started with.

#include "support/ChmWriter.h"
#include "support/FakeGenerator.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <algorithm>
#include <sys/resource.h>

using namespace tarvel::test;

TEST(GeneratorPriority, TheRunAndTheGeneratorKeepTheirPriority)
{
    QTemporaryDir dir;
    const QString chm = dir.filePath(QStringLiteral("help.chm"));
    writeFile(chm, WriteChm({{"#SYSTEM", "s"}, {"a.htm", "<p>a</p>"}, {"b.htm", "<p>b</p>"}}));
    // The generator notes its own nice value and that of tarvel's main thread
    // (field 19 of stat).
    const QString nice = dir.filePath(QStringLiteral("nice.txt"));
    TarvelRunner user(WriteFakeGenerator(dir.filePath(QStringLiteral("fake-qhelpgenerator")),
                                         kReadProjectFiles
                                             + QByteArray("echo $(cut -d' ' -f19 /proc/$$/stat) "
                                                          "$(cut -d' ' -f19 /proc/$PPID/task/$PPID/stat) > '")
                                             + nice.toUtf8() + "'\nprintf complete > \"$3\"\n"));
    const TarvelRunner::Result r = user.run({chm, "-o", dir.filePath(QStringLiteral("help.qch")), "-qhelpgenerator"});
    ASSERT_EQ(r.exitCode, 0) << r.describe();

    const QStringList values = QString::fromUtf8(readFile(nice)).split(u' ', Qt::SkipEmptyParts);
    ASSERT_EQ(values.size(), 2) << readFile(nice).toStdString();
    const int started = ::getpriority(PRIO_PROCESS, 0); // tarvel inherits this process's
    EXPECT_EQ(values[0].trimmed().toInt(), started) << "the generator";
    EXPECT_EQ(values[1].trimmed().toInt(), started) << "tarvel's thread";
}
