/*
 * Checks how command lines are sorted. BatchCommandLineProblem and IsBatchCommandLine judge
 * whether the arguments form "help file, -o, output". BatchOptionProblem refuses options that such
 * a line may not carry. ChooseStartMode picks what the program starts as, given whether a display
 * is present. Each test runs a table of rows and traces the joined arguments, so a failing row
 * names itself. The tables pin the exact wording of each problem, because the user reads that text
 * as it is.
 */
#include "app/ModeTest.h"

#include <gtest/gtest.h>

using namespace tarvel;

TEST(ModeTest, BatchNeedsChmDashOQchAndSaysWhatIsMissing)
{
    // The rows show that letter case is ignored in the extensions and in the -o flag. The order
    // help file, -o, output is fixed, and a wrong second argument is quoted back to the user.
    struct Case {
        QStringList args;
        const char* problem; // empty for a batch command line
    } cases[] = {
        {{"a.chm", "-o", "b.qch"}, ""},
        {{"A.CHM", "-O", "B.QCH"}, ""},
        {{"dir.x/a.chm", "-o", "out/b.qch", "-stdout", "-norewrite"}, ""},
        // A docset, named in any case; a folder's name may end in "/", as a
        // shell completes it, a file's may not.
        {{"a.chm", "-o", "b.docset"}, ""},
        {{"A.CHM", "-O", "B.DOCSET"}, ""},
        {{"a.chm", "-o", "out/b.DocSet//"}, ""},
        {{"a.chm", "-o", "b.qch/"}, "the output file \"b.qch/\" does not end in .qch or .docset"},
        {{"a.chm", "-o", "b.docset.x"}, "the output file \"b.docset.x\" does not end in .qch or .docset"},
        {{"a.chm", "-o", "docset"}, "the output file \"docset\" does not end in .qch or .docset"},
        {{"a.chm", "-o"}, "\"-o\" needs the output file"},
        {{"a.chm", "b.qch"}, "\"-o\" must follow the help file, not \"b.qch\""},
        {{"a.chm", "-x", "b.qch"}, "\"-o\" must follow the help file, not \"-x\""},
        {{"a.htm", "-o", "b.qch"}, "the help file \"a.htm\" does not end in .chm"},
        {{"a.chm", "-o", "b.qhc"}, "the output file \"b.qhc\" does not end in .qch or .docset"},
        {{"a.chm", "-o", "qch.d/b"}, "the output file \"qch.d/b\" does not end in .qch or .docset"},
        {{"chm.d/a", "-o", "b.qch"}, "the help file \"chm.d/a\" does not end in .chm"},
        {{"a.chm"}, "\"-o\" and the output file must follow the help file"},
        {{}, "no help file given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(BatchCommandLineProblem(c.args), QString::fromUtf8(c.problem));
        // IsBatchCommandLine must agree with the problem text: true exactly when the row expects
        // no problem.
        EXPECT_EQ(IsBatchCommandLine(c.args), *c.problem == 0);
    }
}

// qhelpgenerator writes only Qt help files: asked for a docset (by the "-o"
// that counts, the last one), the command line is refused before anything is
// read, with or without a display.
TEST(ModeTest, TheGeneratorForADocsetIsRefused)
{
    // %1 takes the output as given but without a trailing slash, as the "out/b.docset/" row shows.
    const char* const refused = "\"-qhelpgenerator\" cannot be used for \"%1\", a Zeal docset: qhelpgenerator "
                                "writes only Qt help files (.qch)";
    // Every row is a well-formed batch line, so only the option check decides. Only the last -o
    // counts: c.docset after b.qch is refused, while c.qch after b.docset is accepted.
    struct Case {
        QStringList args;
        QString problem; // empty: a batch command line that converts
    } cases[] = {
        {{"a.chm", "-o", "b.docset", "-qhelpgenerator"}, QString::fromUtf8(refused).arg("b.docset")},
        {{"a.chm", "-o", "B.DOCSET", "-QhelpGenerator", "-log", "x.log"}, QString::fromUtf8(refused).arg("B.DOCSET")},
        {{"a.chm", "-o", "out/b.docset/", "-qhelpgenerator"}, QString::fromUtf8(refused).arg("out/b.docset")},
        {{"a.chm", "-o", "b.qch", "-qhelpgenerator", "-o", "c.docset"}, QString::fromUtf8(refused).arg("c.docset")},
        {{"a.chm", "-o", "b.docset", "-qhelpgenerator", "-o", "c.qch"}, QString()},
        {{"a.chm", "-o", "b.qch", "-qhelpgenerator"}, QString()},
        {{"a.chm", "-o", "b.docset", "-norewrite", "-nomerge"}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_TRUE(IsBatchCommandLine(c.args));
        EXPECT_EQ(BatchOptionProblem(c.args), c.problem);
        // A refused batch line falls back to the usage text, never a window, whether or not a
        // display is present.
        const StartMode mode = c.problem.isEmpty() ? StartMode::Batch : StartMode::Usage;
        EXPECT_EQ(ChooseStartMode(c.args, true), mode);
        EXPECT_EQ(ChooseStartMode(c.args, false), mode);
    }
}

TEST(ModeTest, HelpAndVersionAnswerEverywhereAndTheDisplayDecidesTheRest)
{
    // Help outranks version in any order and after any other arguments. Both flags match only in
    // this exact spelling, so --HELP and -h fall to the ordinary rules.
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
        // A shelf: several help files, or one and -d; it checks the rest itself.
        {{"a.chm", "b.chm"}, StartMode::Shelf, StartMode::Shelf},
        {{"a.chm", "-j", "2", "-D", "out"}, StartMode::Shelf, StartMode::Shelf},
        {{"a.chm", "b.CHM", "-d", "out", "-o", "x.qch"}, StartMode::Shelf, StartMode::Shelf},
        {{"a.chm", "-o", "b.qch", "-d", "out"}, StartMode::Batch, StartMode::Batch},
        {{"a.chm"}, StartMode::Window, StartMode::Usage},
        {{"a.chm", "b.chm", "--help"}, StartMode::Help, StartMode::Help},
    };
    // Without a display, any line that is not batch, shelf, help or version gives Usage; with one,
    // it opens the Window. The exception is a batch line whose -log lacks its file, which is Usage
    // even with a display. Two help files, or one with -d or -j (in any case), make a Shelf. One
    // help file with -o stays Batch even when -d is present.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(ChooseStartMode(c.args, true), c.withDisplay);
        EXPECT_EQ(ChooseStartMode(c.args, false), c.withoutDisplay);
    }
}
