// What a conversion of a damaged help hands its host: the files it could not
// read of those it was to write and the entries that lost their page, beside
// the files written, so that a window can warn without reading the log. A sound
// help hands nothing.

#include "qthelp/run/ConversionRun.h"
#include "support/FakeGenerator.h"
#include "support/OddHelps.h"
#include "support/RecordingHost.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

TEST(ConversionLosses, TheHostLearnsWhatADamagedHelpLost)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    struct Case {
        const char* what;
        QByteArray help;
        bool lost;
        ConversionLosses losses;
        qint64 filesWritten;
    } cases[] = {
        {"cut short: its last five pages", CutShortChm(40, 1000), true, {5, 40, 10}, 35},
        {"sound", CutShortChm(40, 0), false, {0, 40, 0}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir work;
        const QString chm = work.filePath(QStringLiteral("help.chm"));
        writeFile(chm, c.help);
        ConversionSettings s;
        s.edCHM = chm;
        s.EdQCH = work.filePath(QStringLiteral("help.qch"));
        s.EdQtHelpGenerator = WriteFakeGenerator(work.filePath(QStringLiteral("qhelpgenerator")), "exit 1\n");
        s.cbUseQhelpgenerator = false;
        s.edNamespace = QStringLiteral("org.tarvel.test");
        s.edVirtualFolder = QStringLiteral("doc");
        RecordingHost host;
        ConversionRun run(s, host);
        run.run();
        ASSERT_EQ(run.resultCode(), 0) << host.transcript();
        EXPECT_EQ(run.filesWritten(), c.filesWritten);
        EXPECT_EQ(run.losses().filesUnread, c.losses.filesUnread);
        EXPECT_EQ(run.losses().filesPlanned, c.losses.filesPlanned);
        EXPECT_EQ(run.losses().targetsLost, c.losses.targetsLost);
        ASSERT_EQ(host.losses.size(), c.lost ? 1 : 0) << host.transcript();
        if (c.lost) {
            EXPECT_EQ(host.losses[0].filesUnread, c.losses.filesUnread);
            EXPECT_EQ(host.losses[0].targetsLost, c.losses.targetsLost);
            // The summary is the line before the last.
            ASSERT_GE(host.lines.size(), 2);
            EXPECT_EQ(host.lines[host.lines.size() - 2].text,
                      QStringLiteral("Files that could not be read from the help file: 5 of 40; contents entries "
                                     "and keywords that lost their page: 10"));
        }
        EXPECT_TRUE(host.errorLines().isEmpty()) << host.transcript();
    }
}
