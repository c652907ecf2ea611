/*
 * Checks how the batch command line is read: how DoBatchCompile fills ConversionSettings, how
 * ResolveCommandLinePath joins and shortens paths, which output format the output's name picks,
 * and which warnings BatchCommandLineWarnings and InvalidArgumentEncoding give. The helper walk
 * runs DoBatchCompile against a fixed working directory, with a callback that sets the namespace
 * and virtual folder. Test 31 shows that these values stay when no option names them. Test 106
 * shows that a -namespace option replaces them.
 */
#include "app/BatchCommandLine.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// This folder need not exist. Test 31 shows that "." and doubled slashes are still removed from
// paths under it.
const QString kWorkingDir = QStringLiteral("/nonexistent/work");

// Builds the settings from args alone. The callback's values survive unless an option in args
// gives its own.
ConversionSettings walk(const QStringList& args)
{
    ConversionSettings s;
    DoBatchCompile(args, kWorkingDir, s, [](ConversionSettings& c) {
        c.edNamespace = QStringLiteral("from.config");
        c.edVirtualFolder = QStringLiteral("doc");
    });
    return s;
}

} // namespace

TEST(BatchCommandLine, PathsStartAtTheWorkingDirectory)
{
    // "help/a.chm" is joined to the working directory, "./out//b.qch" loses "./" and "//", and the
    // absolute "/var/log/./run.log" loses only "/./".
    const ConversionSettings s = walk({"help/a.chm", "-o", "./out//b.qch", "-log", "/var/log/./run.log"});
    EXPECT_EQ(s.edCHM, u"/nonexistent/work/help/a.chm");
    EXPECT_EQ(s.EdQCH, u"/nonexistent/work/out/b.qch");
    EXPECT_EQ(s.LogFileName, u"/var/log/run.log") << "an absolute path keeps its place";
    EXPECT_EQ(s.edNamespace, u"from.config") << "the help file's configuration stays without options";
    // This is on when -norewrite is absent. Test 106 shows that -norewrite turns it off.
    EXPECT_TRUE(s.cbCreateInlineCSS);
}

// The cases show that ".." removes the name before it only when that name is a real folder, not a
// link, or when it is at the root. "missing/../x.chm" and "link/../x.chm" keep theirs, "%OUT%" is
// kept as written, and an empty name gives the working directory itself.
TEST(BatchCommandLine, ResolvedPathsNameTheFileTheSystemOpens)
{
    // work/real is a folder; work/link points to work/real/deep, so "link/.." is
    // work/real for the system, while text rules would make it work.
    QTemporaryDir dir;
    const QString work = dir.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work + QStringLiteral("/real/deep")));
    ASSERT_TRUE(QFile::link(work + QStringLiteral("/real/deep"), work + QStringLiteral("/link")));
    writeFile(work + QStringLiteral("/real/x.chm"), "under real");
    writeFile(work + QStringLiteral("/x.chm"), "under work");

    struct Case {
        QString name;
        QString expected;
    } cases[] = {
        {"x.chm", work + "/x.chm"},
        {"./real//deep/./../x.chm", work + "/real/x.chm"},
        {"real/../x.chm", work + "/x.chm"},
        {"link/../x.chm", work + "/link/../x.chm"},
        {"missing/../x.chm", work + "/missing/../x.chm"},
        {"%OUT%/a.qch", work + "/%OUT%/a.qch"},
        {"/../../etc/./hosts", "/etc/hosts"},
        {"", work},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(ResolveCommandLinePath(work, c.name), c.expected);
    }
    // Opening "work/link/../x.chm" reaches real/x.chm, because the system follows the link before
    // "..". Shortening by text would have opened the wrong file.
    EXPECT_EQ(readFile(ResolveCommandLinePath(work, QStringLiteral("link/../x.chm"))), "under real");
    EXPECT_EQ(ResolveCommandLinePath(QString(), QStringLiteral("a/b.chm")), u"a/b.chm")
        << "without a working directory a relative path stays relative";
}

// The output's name chooses the format in any case (the last "-o" counts), and
// a folder's trailing "/" goes with the path's other slashes.
TEST(BatchCommandLine, TheOutputsNameChoosesItsFormat)
{
    // The extension is matched in any case: ".DOCSET" and ".DocSet" both pick Docset.
    // "-QhelpGenerator" in mixed case picks the generator. A trailing "//" is dropped, and a later
    // -o replaces an earlier one even when another option lies between them.
    const struct {
        QStringList args;
        const char* output;
        OutputKind kind;
    } cases[] = {
        {{"a.chm", "-o", "b.qch"}, "/nonexistent/work/b.qch", OutputKind::QchByWriter},
        {{"a.chm", "-o", "b.qch", "-QhelpGenerator"}, "/nonexistent/work/b.qch", OutputKind::QchByGenerator},
        {{"a.chm", "-o", "b.docset"}, "/nonexistent/work/b.docset", OutputKind::Docset},
        {{"a.chm", "-O", "out/B.DOCSET"}, "/nonexistent/work/out/B.DOCSET", OutputKind::Docset},
        {{"a.chm", "-o", "out/b.DocSet//"}, "/nonexistent/work/out/b.DocSet", OutputKind::Docset},
        {{"a.chm", "-o", "b.docset", "-norewrite", "-o", "/c.qch"}, "/c.qch", OutputKind::QchByWriter},
        {{"a.chm", "-o", "b.qch", "-o", "/c.Docset"}, "/c.Docset", OutputKind::Docset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ConversionSettings s = walk(c.args);
        EXPECT_EQ(s.EdQCH, QString::fromUtf8(c.output));
        EXPECT_EQ(OutputChoiceOf(s).kind, c.kind);
        // Zeal finds docsets by ".docset" in lower case: another case is written, with a warning.
        const bool zealSeesIt = c.kind != OutputKind::Docset || s.EdQCH.endsWith(QLatin1String(".docset"));
        EXPECT_EQ(OutputNameWarning(s),
                  zealSeesIt ? QString()
                             : QStringLiteral("Warning: Zeal shows a docset only when its name ends in \".docset\" in "
                                              "lower case, which \"%1\" does not")
                                   .arg(s.EdQCH));
    }
}

TEST(BatchCommandLine, EveryPositionIsComparedWithEveryOption)
{
    // Every position is matched against every option name, ignoring case. So "-norewrite" is both
    // the value of "-NameSpace" and an option of its own, "-unknown" is skipped, and the trailing
    // "-customfilter" gets an empty value.
    const ConversionSettings s =
        walk({"/a.chm", "-o", "/b.qch", "-NameSpace", "-norewrite", "-virtualfolder", "vf", "-customfilter", "F",
              "-CUSTOMFILTERATTRIBUTES", "x,y", "-o", "/c.qch", "-unknown", "-customfilter"});
    EXPECT_EQ(s.edNamespace, u"-norewrite") << "the option after -namespace is its value";
    EXPECT_FALSE(s.cbCreateInlineCSS) << "and it is applied as an option as well";
    EXPECT_EQ(s.edVirtualFolder, u"vf");
    EXPECT_EQ(s.edCustomFilterAttributes, u"x,y");
    EXPECT_EQ(s.EdQCH, u"/c.qch") << "the later -o wins";
    EXPECT_EQ(s.edCustomFilterName, u"") << "an option in the last position gets an empty value";
}

TEST(BatchCommandLine, UnusedAndRepeatedArgumentsAreNamed)
{
    // Warnings come in argument order. -stdout and -fc count only as the fourth argument, and -fc
    // only in lower case. A value after -namespace is not reported as unknown, even when it looks
    // like an option. "-O" after -namespace still counts as a second -o. A trailing "-LOG" is
    // reported twice: first for its missing value, then as a repeat.
    struct Case {
        QStringList args;
        QStringList warnings;
    } cases[] = {
        {{"a.chm", "-o", "b.qch", "-stdout", "-log", "l", "-namespace", "n", "-norewrite"}, {}},
        {{"a.chm", "-o", "b.qch", "-fc"}, {}},
        {{"a.chm", "-O", "b.qch", "-STDOUT"}, {}},
        {{"a.chm", "-o", "b.qch", "-namespace", "-bogus"}, {}},
        {{"a.chm", "-o", "b.qch", "-bogus", "stray", "--help"},
         {"Warning: unknown option \"-bogus\" ignored", "Warning: argument \"stray\" ignored",
          "Warning: unknown option \"--help\" ignored"}},
        {{"a.chm", "-o", "b.qch", "-o", "c.qch"},
         {"Warning: option \"-o\" is given more than once; the last one counts"}},
        {{"a.chm", "-o", "b.qch", "-namespace", "-O", "c.qch"},
         {"Warning: option \"-O\" is given more than once; the last one counts"}},
        {{"a.chm", "-o", "b.qch", "-log", "x", "-LOG"},
         {"Warning: option \"-LOG\" has no value",
          "Warning: option \"-LOG\" is given more than once; the last one counts"}},
        {{"a.chm", "-o", "b.qch", "-norewrite", "-stdout", "-fc"},
         {"Warning: \"-stdout\" ignored: it counts only right after the output file",
          "Warning: \"-fc\" ignored: it counts only right after the output file"}},
        {{"a.chm", "-o", "b.qch", "-FC"}, {"Warning: \"-FC\" ignored: write \"-fc\" in lower case"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // An empty list means the command line uses every argument exactly once.
        EXPECT_EQ(BatchCommandLineWarnings(c.args), c.warnings);
    }
}

// An empty message means every argument is valid UTF-8. Otherwise, bytes that do not form UTF-8
// are shown as \x with two upper-case hex digits; valid sequences around them, as in the -LOG
// case, pass through unchanged. A byte right after an invalid one is escaped as well, as the "\n"
// case shows. Values of -o, -log and the help file are reported as file names, and any other
// argument gets the "Argument" message.
TEST(BatchCommandLine, ArgumentsThatAreNotUtf8AreRefusedAndShownByte)
{
    struct Case {
        QByteArrayList raw;
        const char* error;
    } cases[] = {
        {{"a.chm", "-o", "b.qch", "-namespace", "caf\xc3\xa9.\xe4\xb8\xad"}, ""},
        {{"a.chm", "-o", "o\xff.qch"},
         "File name \"o\\xFF.qch\" is not valid UTF-8: file names on the command line must be UTF-8"},
        {{"\xe9t\xe9.chm", "-o", "b.qch"},
         "File name \"\\xE9t\\xE9.chm\" is not valid UTF-8: file names on the command line must be UTF-8"},
        {{"a.chm", "-o", "b.qch", "-norewrite", "-LOG", "r\xc3\xa9sum\xc3.log"},
         "File name \"r\xc3\xa9sum\\xC3.log\" is not valid UTF-8: file names on the command line must be UTF-8"},
        // An encoded surrogate and an overlong "/" are not UTF-8 either.
        {{"a.chm", "-o", "\xed\xa0\x80.qch"},
         "File name \"\\xED\\xA0\\x80.qch\" is not valid UTF-8: file names on the command line must be UTF-8"},
        {{"a.chm", "-o", "x\xc0\xaf.qch"},
         "File name \"x\\xC0\\xAF.qch\" is not valid UTF-8: file names on the command line must be UTF-8"},
        {{"a.chm", "-o", "o\xff\n.qch"},
         "File name \"o\\xFF\\x0A.qch\" is not valid UTF-8: file names on the command line must be UTF-8"},
        {{"a.chm", "-o", "b.qch", "-namespace", "n\xfe"},
         "Argument \"n\\xFE\" is not valid UTF-8: arguments must be UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw.join(' ').toStdString());
        EXPECT_EQ(InvalidArgumentEncoding(c.raw), QString::fromUtf8(c.error));
    }
}
