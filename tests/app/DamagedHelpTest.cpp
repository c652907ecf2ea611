// A help file whose compressed section is gone: its lookup files cost only the
// identifiers, its pages one line each, and since no file of it can be read at all
// the run fails and leaves the output as it was.

#include "support/FakeGenerator.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel::test;

TEST(DamagedHelp, AHelpWithoutAnyReadableFileFailsAndKeepsTheOutput)
{
    TARVEL_NEED_CORPUS();
    const QString chm = corpusDir() + QStringLiteral("/malformed/tika_testChm_oom.chm");
    TARVEL_NEED(QFile::exists(chm), "the malformed corpus file tika_testChm_oom.chm");
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("out.qch"));
    writeFile(output, "old");
    TarvelRunner user(WriteFakeGenerator(dir.filePath(QStringLiteral("gen")), "printf new > \"$3\"\n"));
    const TarvelRunner::Result r = user.run({chm, QStringLiteral("-o"), output});
    EXPECT_EQ(r.exitCode, 1) << r.describe();
    EXPECT_TRUE(r.log().contains(QStringLiteral("Cannot read the help's identifiers: "))) << r.describe();
    EXPECT_TRUE(r.log().contains(QStringLiteral("Cannot extract \"Html\\About page Buttons.htm\": "))) << r.describe();
    EXPECT_TRUE(r.log().trimmed().endsWith(QStringLiteral("Cannot extract any file of the help file ") + chm))
        << r.describe();
    EXPECT_EQ(readFile(output), QByteArray("old"));
    EXPECT_TRUE(user.tmpLeftovers().isEmpty());
}
