// The shelf's command line read into its settings: paths from the working
// directory, options in any case and place, values, warnings, and what is refused.

#include "app/ShelfCommandLine.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tarvel;

// Options are matched without regard to case ("-NoRewrite", "-J"), and helps and options may stand
// in any order: c.chm comes after "--title" and is still a help.
TEST(ShelfCommandLine, HelpsOptionsAndValuesWhereverTheyStand)
{
    const ShelfCommandLine c =
        ParseShelfCommandLine({"a.chm", "/abs/B.CHM", "-NoRewrite", "-d", "out/q", "-J", "3", "-log", "x.log",
                               "--collection", "out/all.qhc", "--title", "All", "c.chm", "-nomerge", "-qhelpgenerator"},
                              QStringLiteral("/work"));
    EXPECT_TRUE(c.problem.isEmpty()) << c.problem.toStdString();
    // A relative path is joined to the working directory "/work", an absolute one is kept, and the
    // case of a help's name stays as given.
    EXPECT_EQ(c.helps, (QStringList{"/work/a.chm", "/abs/B.CHM", "/work/c.chm"}));
    EXPECT_EQ(c.outputFolder, QStringLiteral("/work/out/q"));
    EXPECT_EQ(c.jobs, 3);
    EXPECT_EQ(c.logFile, QStringLiteral("/work/x.log"));
    EXPECT_EQ(c.collection, QStringLiteral("/work/out/all.qhc"));
    EXPECT_EQ(c.title, QStringLiteral("All"));
    // "-NoRewrite" and "-nomerge" switch off two settings that are on by default, and
    // "-qhelpgenerator" switches on the generator.
    EXPECT_FALSE(c.rewrite);
    EXPECT_FALSE(c.merge);
    EXPECT_TRUE(c.generator);
    EXPECT_TRUE(c.warnings.isEmpty());

    // The defaults; one help takes the Qt help options of a lone conversion.
    const ShelfCommandLine one =
        ParseShelfCommandLine({"a.chm", "-d", "o", "-namespace", "org.x", "-virtualfolder", "v"}, QStringLiteral("/w"));
    EXPECT_TRUE(one.problem.isEmpty()) << one.problem.toStdString();
    // Without "-j" the number of jobs stays 0, apart from the 1 to 64 that an explicit "-j"
    // accepts.
    EXPECT_EQ(one.jobs, 0);
    EXPECT_TRUE(one.rewrite && one.merge && !one.generator);
    EXPECT_EQ(one.format, QStringLiteral("qch"));
    EXPECT_EQ(one.nameSpace, QStringLiteral("org.x"));
    // With a single help the Qt help options are accepted; their names are recorded in the order
    // given.
    EXPECT_EQ(one.givenQtHelpOptions, (QStringList{"-namespace", "-virtualfolder"}));
}

// "--format" names the format of every output by its word, in any case; with
// "-qhelpgenerator" a Qt help file is the generator's.
TEST(ShelfCommandLine, TheFormatOfEveryOutput)
{
    // Each case gives the options added after two helps and "-d o", the format word the parser
    // keeps in lower case, and the kind of output that word and the generator flag choose
    // together.
    const struct {
        QStringList more;
        const char* word;
        OutputKind kind;
    } cases[] = {
        {{}, "qch", OutputKind::QchByWriter},
        {{"-qhelpgenerator"}, "qch", OutputKind::QchByGenerator},
        {{"--format", "qch", "-qhelpgenerator"}, "qch", OutputKind::QchByGenerator},
        {{"--FORMAT", "DocSet"}, "docset", OutputKind::Docset},
        {{"--format", "docset", "-log", "x.log", "-j", "2", "-norewrite", "-nomerge"}, "docset", OutputKind::Docset},
        {{"--format", "docset", "--format", "qch"}, "qch", OutputKind::QchByWriter},
    };
    ShelfCommandLine unparsed;
    unparsed.generator = true;
    // With no format word at all, the kind follows the generator flag alone, as it does for "qch".
    EXPECT_EQ(ShelfOutputFormat(unparsed).kind, OutputKind::QchByGenerator) << "no word: the default's";
    // The last case repeats "--format": the later word counts, and "qch" without "-qhelpgenerator"
    // means the program's own writer.
    for (const auto& c : cases) {
        const ShelfCommandLine line = ParseShelfCommandLine(QStringList{"a.chm", "b.chm", "-d", "o"} + c.more, "/w");
        SCOPED_TRACE(c.more.join(u' ').toStdString());
        EXPECT_TRUE(line.problem.isEmpty()) << line.problem.toStdString();
        EXPECT_EQ(line.format, QString::fromUtf8(c.word));
        EXPECT_EQ(ShelfOutputFormat(line).kind, c.kind);
    }
}

TEST(ShelfCommandLine, StrayArgumentsAndRepeatsAreWarnings)
{
    // Only repeats and stray words are warned about, never refused: "notes.txt", the unknown "-x",
    // the second "-d" and a "--title" without "--collection".
    const ShelfCommandLine c =
        ParseShelfCommandLine({"a.chm", "b.chm", "-d", "o", "notes.txt", "-x", "-d", "p", "--title", "T"}, "/w");
    EXPECT_TRUE(c.problem.isEmpty());
    // Of the two "-d" values, the last one, "p", is used.
    EXPECT_EQ(c.outputFolder, QStringLiteral("/w/p"));
    // The warnings come in the order their arguments stand on the command line.
    EXPECT_EQ(c.warnings,
              (QStringList{"Warning: argument \"notes.txt\" ignored", "Warning: unknown option \"-x\" ignored",
                           "Warning: option \"-d\" is given more than once; the last one counts",
                           "Warning: \"--title\" ignored: it names the title of a --collection"}));
}

// Each command line must yield exactly this problem text, so any change to the wording breaks the
// test.
TEST(ShelfCommandLine, WhatIsRefused)
{
    // An empty value counts as missing ("-d" ""), "-j" takes only 1 to 64, the option's name is
    // quoted as typed ("--Format"), and the docset conflicts are found whichever of the two
    // options comes first.
    const struct {
        QStringList args;
        const char* problem;
    } cases[] = {
        {{"a.chm", "-d", "o", "-o", "x.qch"}, "\"-o\" names one output file; with -d each help file gets its own"},
        {{"a.chm", "b.chm", "-d", "o", "-customfilterattributes", "x"},
         "\"-customfilterattributes\" names the settings of one help file; with several, each takes its own from "
         "its qthelp.config.txt or its title and name"},
        {{"a.chm", "b.chm"}, "\"-d\" and the output folder must follow the help files"},
        {{"a.chm", "-d", ""}, "\"-d\" needs a value"},
        {{"a.chm", "-d", "o", "-log"}, "\"-log\" needs a value"},
        {{"a.chm", "-d", "o", "-j", "65"}, "\"-j\" needs a number of conversions from 1 to 64, not \"65\""},
        {{"a.chm", "-d", "o", "-j", "-1"}, "\"-j\" needs a number of conversions from 1 to 64, not \"-1\""},
        {{"a.chm", "-d", "o", "--collection", "c"}, "the collection file \"c\" does not end in .qhc"},
        {{"-d", "o"}, "no help file given"},
        {{"a.chm", "-d", "o", "--format", "html"}, "\"--format\" takes qch or docset, not \"html\""},
        {{"a.chm", "-d", "o", "--Format", ""}, "\"--Format\" needs a value"},
        {{"a.chm", "-d", "o", "--format"}, "\"--format\" needs a value"},
        // What a docset cannot be: what qhelpgenerator writes, or part of a
        // collection; in whatever order the options stand.
        {{"a.chm", "-d", "o", "--format", "docset", "-qhelpgenerator"},
         "\"-qhelpgenerator\" cannot be used with --format docset: qhelpgenerator writes only Qt help files (.qch)"},
        {{"a.chm", "b.chm", "-QHelpGenerator", "-d", "o", "--format", "DOCSET"},
         "\"-qhelpgenerator\" cannot be used with --format docset: qhelpgenerator writes only Qt help files (.qch)"},
        {{"a.chm", "--collection", "all.qhc", "-d", "o", "--format", "docset"},
         "\"--collection\" cannot be used with --format docset: a collection bundles Qt help files (.qch)"},
        {{"a.chm", "-d", "o", "--format", "docset", "--collection", "all.qhc", "--title", "All"},
         "\"--collection\" cannot be used with --format docset: a collection bundles Qt help files (.qch)"},
    };
    // The problem is compared in full and not by contains(), as the batch tests do.
    for (const auto& c : cases)
        EXPECT_EQ(ParseShelfCommandLine(c.args, "/w").problem, QString::fromUtf8(c.problem))
            << c.args.join(u' ').toStdString();
}
