#include "app/ModeTest.h"

#include <gtest/gtest.h>

using namespace tarvel;

TEST(ModeTest, BatchNeedsChmDashOQchAndSaysWhatIsMissing)
{
    struct Case {
        QStringList args;
        const char* problem; // empty for a batch command line
    } cases[] = {
        {{"a.chm", "-o", "b.qch"}, ""},
        {{"A.CHM", "-O", "B.QCH"}, ""},
        {{"dir.x/a.chm", "-o", "out/b.qch", "-stdout", "-norewrite"}, ""},
        {{"a.chm", "-o"}, "\"-o\" needs the output file"},
        {{"a.chm", "b.qch"}, "\"-o\" must follow the help file, not \"b.qch\""},
        {{"a.chm", "-x", "b.qch"}, "\"-o\" must follow the help file, not \"-x\""},
        {{"a.htm", "-o", "b.qch"}, "the help file \"a.htm\" does not end in .chm"},
        {{"a.chm", "-o", "b.qhc"}, "the output file \"b.qhc\" does not end in .qch"},
        {{"a.chm", "-o", "qch.d/b"}, "the output file \"qch.d/b\" does not end in .qch"},
        {{"chm.d/a", "-o", "b.qch"}, "the help file \"chm.d/a\" does not end in .chm"},
        {{"a.chm"}, "\"-o\" and the output file must follow the help file"},
        {{}, "no help file given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(BatchCommandLineProblem(c.args), QString::fromUtf8(c.problem));
        EXPECT_EQ(IsBatchCommandLine(c.args), *c.problem == 0);
    }
}

TEST(ModeTest, HelpAndVersionAnswerEverywhereAndTheDisplayDecidesTheRest)
{
    struct Case {
        QStringList args;
        StartMode withDisplay;
        StartMode withoutDisplay;
    } cases[] = {
        {{"a.chm", "-o", "b.qch"}, StartMode::Batch, StartMode::Batch},
        {{"a.chm", "-o", "b.qch", "-log", "l"}, StartMode::Batch, StartMode::Batch},
        {{"a.chm", "-o", "b.qch", "-log"}, StartMode::Usage, StartMode::Usage},
        {{}, StartMode::Window, StartMode::Usage},
        {{"a.chm", "-o"}, StartMode::Window, StartMode::Usage},
        {{"a.chm", "-o", "b.txt"}, StartMode::Window, StartMode::Usage},
        {{"notes.txt"}, StartMode::Window, StartMode::Usage},
        {{"--help"}, StartMode::Help, StartMode::Help},
        {{"--version"}, StartMode::Version, StartMode::Version},
        {{"--version", "--help"}, StartMode::Help, StartMode::Help},
        {{"a.chm", "-o", "b.qch", "--help"}, StartMode::Help, StartMode::Help},
        {{"a.chm", "--version"}, StartMode::Version, StartMode::Version},
        {{"--HELP"}, StartMode::Window, StartMode::Usage},
        {{"-h"}, StartMode::Window, StartMode::Usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(ChooseStartMode(c.args, true), c.withDisplay);
        EXPECT_EQ(ChooseStartMode(c.args, false), c.withoutDisplay);
    }
}
