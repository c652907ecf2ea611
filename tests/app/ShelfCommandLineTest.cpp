// The shelf's command line read into its settings: paths from the working
// directory, options in any case and place, values, warnings, and what is refused.

#include "app/ShelfCommandLine.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tarvel;

TEST(ShelfCommandLine, HelpsOptionsAndValuesWhereverTheyStand)
{
    const ShelfCommandLine c =
        ParseShelfCommandLine({"a.chm", "/abs/B.CHM", "-NoRewrite", "-d", "out/q", "-J", "3", "-log", "x.log",
                               "--collection", "out/all.qhc", "--title", "All", "c.chm", "-nomerge", "-qhelpgenerator"},
                              QStringLiteral("/work"));
    EXPECT_TRUE(c.problem.isEmpty()) << c.problem.toStdString();
    EXPECT_EQ(c.helps, (QStringList{"/work/a.chm", "/abs/B.CHM", "/work/c.chm"}));
    EXPECT_EQ(c.outputFolder, QStringLiteral("/work/out/q"));
    EXPECT_EQ(c.jobs, 3);
    EXPECT_EQ(c.logFile, QStringLiteral("/work/x.log"));
    EXPECT_EQ(c.collection, QStringLiteral("/work/out/all.qhc"));
    EXPECT_EQ(c.title, QStringLiteral("All"));
    EXPECT_FALSE(c.rewrite);
    EXPECT_FALSE(c.merge);
    EXPECT_TRUE(c.generator);
    EXPECT_TRUE(c.warnings.isEmpty());

    // The defaults; one help takes the Qt help options of a lone conversion.
    const ShelfCommandLine one =
        ParseShelfCommandLine({"a.chm", "-d", "o", "-namespace", "org.x", "-virtualfolder", "v"}, QStringLiteral("/w"));
    EXPECT_TRUE(one.problem.isEmpty()) << one.problem.toStdString();
    EXPECT_EQ(one.jobs, 0);
    EXPECT_TRUE(one.rewrite && one.merge && !one.generator);
    EXPECT_EQ(one.nameSpace, QStringLiteral("org.x"));
    EXPECT_EQ(one.givenQtHelpOptions, (QStringList{"-namespace", "-virtualfolder"}));
}

TEST(ShelfCommandLine, StrayArgumentsAndRepeatsAreWarnings)
{
    const ShelfCommandLine c =
        ParseShelfCommandLine({"a.chm", "b.chm", "-d", "o", "notes.txt", "-x", "-d", "p", "--title", "T"}, "/w");
    EXPECT_TRUE(c.problem.isEmpty());
    EXPECT_EQ(c.outputFolder, QStringLiteral("/w/p"));
    EXPECT_EQ(c.warnings,
              (QStringList{"Warning: argument \"notes.txt\" ignored", "Warning: unknown option \"-x\" ignored",
                           "Warning: option \"-d\" is given more than once; the last one counts",
                           "Warning: \"--title\" ignored: it names the title of a --collection"}));
}

TEST(ShelfCommandLine, WhatIsRefused)
{
    const struct {
        QStringList args;
        const char* problem;
    } cases[] = {
        {{"a.chm", "-d", "o", "-o", "x.qch"}, "\"-o\" names one output file; with -d each help file gets its own"},
        {{"a.chm", "b.chm", "-d", "o", "-customfilterattributes", "x"},
         "\"-customfilterattributes\" names the settings of one help file; with several, each takes its own from "
         "its qthelp.config.txt or its title and name"},
        {{"a.chm", "b.chm"}, "\"-d\" and the folder for the Qt help files must follow the help files"},
        {{"a.chm", "-d", ""}, "\"-d\" needs a value"},
        {{"a.chm", "-d", "o", "-log"}, "\"-log\" needs a value"},
        {{"a.chm", "-d", "o", "-j", "65"}, "\"-j\" needs a number of conversions from 1 to 64, not \"65\""},
        {{"a.chm", "-d", "o", "-j", "-1"}, "\"-j\" needs a number of conversions from 1 to 64, not \"-1\""},
        {{"a.chm", "-d", "o", "--collection", "c"}, "the collection file \"c\" does not end in .qhc"},
        {{"-d", "o"}, "no help file given"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseShelfCommandLine(c.args, "/w").problem, QString::fromUtf8(c.problem))
            << c.args.join(u' ').toStdString();
}
