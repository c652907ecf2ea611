// What a shelf plans before it writes anything, for each format of output: the
// outputs' names (a .docset folder per help with "--format docset"), the format
// those names choose for each help's run, two helps named alike, and the files
// the log and the helps may not be (or lie in, for folder outputs).

#include "app/BatchCommandLine.h"
#include "app/ShelfCommandLine.h"
#include "app/ShelfPlan.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using tarvel::test::writeFile;

namespace {

ShelfCommandLine parse(const QStringList& args, const QString& workingDir)
{
    const ShelfCommandLine c = ParseShelfCommandLine(args, workingDir);
    EXPECT_TRUE(c.problem.isEmpty()) << c.problem.toStdString();
    return c;
}

} // namespace

// Each help's output is named after it with the format's extension, and that
// name alone chooses the format of its run, as it does for a lone conversion.
// Helps that are not there are still planned (their runs say why they fail).
TEST(ShelfPlan, EachHelpGetsAnOutputOfTheShelfsFormat)
{
    const struct {
        QStringList options;
        const char* extension;
        OutputKind kind;
    } cases[] = {
        {{}, ".qch", OutputKind::QchByWriter},
        {{"-qhelpgenerator"}, ".qch", OutputKind::QchByGenerator},
        {{"--format", "docset"}, ".docset", OutputKind::Docset},
        {{"--format", "Docset", "-norewrite", "-nomerge"}, ".docset", OutputKind::Docset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        const ShelfCommandLine line = parse(QStringList{"in/a.chm", "/x/B.CHM", "-d", "out"} + c.options, "/nowhere");
        const ShelfPlan plan = PlanShelf(line, QStringLiteral("/no/qhelpgenerator"));
        ASSERT_EQ(plan.members.size(), 2u);
        const QString names[] = {QStringLiteral("/nowhere/out/a"), QStringLiteral("/nowhere/out/B")};
        for (size_t i = 0; i < 2; ++i) {
            const ConversionSettings& s = plan.members[i].settings;
            EXPECT_EQ(s.EdQCH, names[i] + QLatin1String(c.extension));
            EXPECT_EQ(ShelfOutputPath(line, line.helps[i]), s.EdQCH);
            EXPECT_EQ(OutputChoiceOf(s).kind, c.kind);
            EXPECT_TRUE(GeneratorOutputProblem(s).isEmpty()) << GeneratorOutputProblem(s).toStdString();
            EXPECT_FALSE(plan.members[i].problem.isEmpty()) << "the help is not there";
        }
        EXPECT_TRUE(plan.collisions.isEmpty()) << plan.collisions.join(u'\n').toStdString();
        // A shelf without --collection writes only the helps' outputs.
        EXPECT_EQ(ShelfOutputs(line), (QStringList{plan.members[0].settings.EdQCH, plan.members[1].settings.EdQCH}));
    }
}

// Two helps whose outputs would differ only in case collide for docsets as for
// Qt help files, and the line names the docset.
TEST(ShelfPlan, TwoHelpsNamedAlikeCollideInEveryFormat)
{
    for (const char* word : {"qch", "docset"}) {
        SCOPED_TRACE(word);
        const ShelfCommandLine line =
            parse({"x/Same.chm", "y/same.CHM", "z/other.chm", "-d", "out", "--format", word}, "/w");
        const ShelfPlan plan = PlanShelf(line, QString());
        const QString extension = QLatin1String(ShelfOutputFormat(line).extension);
        EXPECT_EQ(plan.collisions, QStringList{QStringLiteral("Help files \"/w/x/Same.chm\" and \"/w/y/same.CHM\" "
                                                              "would both be written to \"/w/out/same%1\"")
                                                   .arg(extension)});
    }
}

// The log is none of the files the shelf writes, whatever their format; a
// docset is a folder that is replaced as a whole, so neither the log nor a
// help may lie in one, by its name or through a link.
TEST(ShelfPlan, TheLogAndTheHelpsStayOutOfEveryOutput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString w = dir.path();
    ASSERT_TRUE(QDir(w).mkpath(QStringLiteral("out/a.docset/Contents")));
    ASSERT_TRUE(QDir(w).mkpath(QStringLiteral("in")));
    writeFile(w + QStringLiteral("/out/a.docset/inner.chm"), "a help the user keeps there");
    writeFile(w + QStringLiteral("/out/a.docset/Contents/old.log"), "an earlier log");
    ASSERT_TRUE(QFile::link(w + QStringLiteral("/out/a.docset"), w + QStringLiteral("/via")));
    const QString a = w + QStringLiteral("/out/a.docset");

    const struct {
        QStringList args;
        QString problem;
    } cases[] = {
        {{"in/a.chm", "in/b.chm", "--format", "docset", "-log", "out/a.docset"},
         QStringLiteral("The log file \"%1\" is the output file %1").arg(a)},
        {{"in/a.chm", "in/b.chm", "--format", "docset", "-log", "out/a.docset/run.log"},
         QStringLiteral("The log file \"%1/run.log\" lies in the output folder %1, which the run replaces").arg(a)},
        {{"in/a.chm", "--format", "docset", "-log", "out/a.docset/Contents/old.log"},
         QStringLiteral("The log file \"%1/Contents/old.log\" lies in the output folder %1, which the run replaces")
             .arg(a)},
        {{"in/a.chm", "--format", "docset", "-log", "via/run.log"},
         QStringLiteral("The log file \"%1/via/run.log\" lies in the output folder %2, which the run replaces")
             .arg(w, a)},
        {{"in/a.chm", "out/a.docset/inner.chm", "--format", "docset"},
         QStringLiteral("The help file \"%1/inner.chm\" lies in the output folder %1, which the run replaces").arg(a)},
        {{"in/a.chm", "via/inner.chm", "--format", "docset"},
         QStringLiteral("The help file \"%1/via/inner.chm\" lies in the output folder %2, which the run replaces")
             .arg(w, a)},
        // A folder that is not an output, an output not there yet, and Qt help
        // files, which are no folders.
        {{"in/b.chm", "out/a.docset/inner.chm", "--format", "docset", "-log", "out/a.docset/run.log"}, QString()},
        {{"in/b.chm", "--format", "docset", "-log", "out/b.docset/run.log"}, QString()},
        {{"in/a.chm", "out/a.docset/inner.chm", "-log", "out/a.docset/run.log"}, QString()},
        {{"in/a.chm", "-log", "out/a.qch"}, QStringLiteral("The log file \"%1/out/a.qch\" is the output file").arg(w)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ShelfCommandLine line = parse(c.args + QStringList{"-d", "out"}, w);
        EXPECT_EQ(ShelfFilesProblem(line), c.problem);
    }
    // The single conversion asks the same of its output folder.
    EXPECT_EQ(FolderOutputProblem(a, {w + QStringLiteral("/in/a.chm")}, a + QStringLiteral("/x.log")),
              QStringLiteral("The log file \"%1/x.log\" lies in the output folder %1, which the run replaces").arg(a));
    EXPECT_TRUE(
        FolderOutputProblem(w + QStringLiteral("/out/a.qch"), {a + QStringLiteral("/inner.chm")}, QString()).isEmpty());
}
