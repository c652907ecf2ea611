// The table of batch options against everything that names them: the usage
// text it makes (as users and scripts know it), the parsers of the three
// command lines (each takes what its column says), and the manual page and the
// README (each names every option of the table in each command line's synopsis,
// and no other).

#include "app/BatchCommandLine.h"
#include "app/BatchOptions.h"
#include "app/CollectionCommandLine.h"
#include "app/ModeTest.h"
#include "app/ShelfCommandLine.h"
#include "app/ShelfPlan.h"
#include "app/Usage.h"

#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace tarvel;
using tarvel::test::readFile;
using tarvel::test::sourceDir;

namespace {

// The usage text as it stands, byte for byte: scripts and the manual quote it.
const char* const kUsageText = R"usage(Usage: tarvel HELP.chm -o OUTPUT [-stdout|-fc] [-log FILE] [-namespace NS]
              [-virtualfolder FOLDER] [-customfilter NAME]
              [-customfilterattributes A,B] [-norewrite] [-qhelpgenerator]
              [-nomerge]
       tarvel HELP.chm... -d OUTDIR [--format qch|docset] [-j N] [-log FILE]
              [--collection OUTPUT.qhc [--title TEXT]] [-norewrite]
              [-qhelpgenerator] [-nomerge]
       tarvel --collection OUTPUT.qhc FILE.qch... [options, below]
       tarvel --help | --version

Converts a compiled HTML Help file (.chm) into a Qt help file (.qch) or a Zeal
docset (.docset), with the help files its contents merge; or a shelf of help
files, each into one of its own. With a display and without these arguments,
the conversion window opens.

  -o OUTPUT                the output, by its extension: a Qt help file
                           (OUTPUT.qch) or a Zeal docset (OUTPUT.docset, a
                           folder); must follow HELP.chm
  -stdout                  write the log to standard output (file or pipe)
  -fc                      write the log to the terminal, not to standard output
                           (-stdout and -fc count only right after OUTPUT)
  -log FILE                write the log to FILE instead
  -namespace NS            the namespace of the Qt help file
  -virtualfolder FOLDER    its virtual folder
  -customfilter NAME       the name of its custom filter
  -customfilterattributes A,B
                           the filter's attributes, separated by commas
  -norewrite               add no inline styles, keep the case of file names
  -qhelpgenerator          let Qt's qhelpgenerator write the .qch from extracted
                           files, instead of Tarvel's own writer (no docsets)
  -nomerge                 convert the help file alone, without the help files
                           its contents merge
  -d OUTDIR                convert each HELP.chm into OUTDIR/NAME.qch, with the
                           settings it would get alone (no -o, and with several
                           help files none of the four options above -norewrite)
  --format qch|docset      with -d: write Qt help files (the default) or Zeal
                           docsets, OUTDIR/NAME.docset (without --collection and
                           -qhelpgenerator)
  -j N                     N conversions at a time (default 2)
  --collection OUTPUT.qhc  with -d: bundle the Qt help files produced into a
                           collection
  --title TEXT             with -d: the collection's title in Qt Assistant
  --help                   show this text
  --version                show the version

Relative paths start at the working directory. Option names ignore case,
except -fc. A qthelp.config.txt inside the help file gives the namespace,
virtual folder and filter unless the options above give them. Links between
the help files of one run lead from one Qt help file into the other; in
docsets they stay as they are.

Exit status: 0 when the output was produced (with -d: every one, and the
collection), 1 after an error, the exit status of qhelpgenerator when it
failed (-qhelpgenerator, one help file), 2 for a command line that is refused
or not one of the above.

Usage: tarvel --collection OUTPUT.qhc FILE.qch... [--title TEXT] [--icon FILE.png]
              [--about-menu-text TEXT] [--about-dialog-text FILE.txt]
              [--start-page URL] [--home-page URL] [--cache-directory DIR]
              [--no-documentation-manager] [--no-address-bar]
              [--no-filter-functionality] [--no-full-text-search-fallback]

Builds a Qt help collection file (.qhc) of the Qt help files for Qt Assistant:
writes the collection project OUTPUT.qhcp beside it and runs qhelpgenerator.
The help files, the icon and the about text file are named in the project
relative to the collection's folder; relative paths start at the working
directory. OUTPUT.qhc is replaced only when qhelpgenerator succeeded, and
Qt Assistant's own copy of the collection is then deleted.

Exit status: 0 when the .qhc was produced, 1 after an error, the exit status
of qhelpgenerator when it failed, 2 for a command line that is refused.
)usage";

// The options a text names, in order: words that begin with "-" or "--" after
// a blank, a bracket or a bar, or at the start of a line.
QStringList optionsIn(const QString& text)
{
    static const QRegularExpression option(QStringLiteral(R"((?:^|[\s\[|(,])(--?[A-Za-z][A-Za-z-]*))"),
                                           QRegularExpression::MultilineOption);
    QStringList found;
    for (auto it = option.globalMatch(text); it.hasNext();)
        found << it.next().captured(1);
    return found;
}

// What each command line's synopsis names, and "--help | --version", as the
// table makes them.
QList<QStringList> tableSynopses()
{
    return {optionsIn(BatchSynopsis(BatchDoor::Single, QStringLiteral("tarvel "))),
            optionsIn(BatchSynopsis(BatchDoor::Shelf, QStringLiteral("tarvel "))),
            optionsIn(BatchSynopsis(BatchDoor::Collection, QStringLiteral("tarvel "))),
            optionsIn(InformationSynopsis(QStringLiteral("tarvel ")))};
}

QSet<QString> tableNames(bool listedOnly)
{
    QSet<QString> names;
    for (const BatchOption& o : BatchOptions())
        if (!listedOnly || !o.help.isEmpty())
            names.insert(o.name);
    return names;
}

QString roff(QString text)
{
    static const QRegularExpression font(QStringLiteral(R"(\\f[BIRP])"));
    return text.replace(QLatin1String("\\-"), QLatin1String("-")).remove(font);
}

// A value an option takes on every command line that takes it.
QString valueFor(const BatchOption& o)
{
    if (o.id == BatchOptionId::Format)
        return OutputFormatWords().last();
    if (o.argument == u"N")
        return QStringLiteral("1");
    if (o.argument.endsWith(u".qhc"))
        return QStringLiteral("all.qhc");
    return QStringLiteral("v");
}

bool hasUnknownOptionWarning(const QStringList& warnings)
{
    return std::any_of(warnings.begin(), warnings.end(),
                       [](const QString& w) { return w.startsWith(u"Warning: unknown option"); });
}

TEST(BatchOptions, TheUsageTextStaysAsUsersKnowIt)
{
    EXPECT_EQ(UsageText().toStdString(), std::string(kUsageText));
}

// A format of output that users are not told of cannot be asked for: the
// usage text names each one's extension, and "--format" takes each one's word.
TEST(BatchOptions, TheUsageTextNamesEveryFormatOfOutput)
{
    const QString usage = UsageText();
    const BatchOption& format = BatchOptionOf(BatchOptionId::Format);
    for (const OutputFormat& f : OutputFormats()) {
        SCOPED_TRACE(f.word);
        EXPECT_TRUE(usage.contains(QLatin1String("OUTPUT") + QLatin1String(f.extension)));
        EXPECT_TRUE(format.argument.split(u'|').contains(QLatin1String(f.word)));
        const ShelfCommandLine c =
            ParseShelfCommandLine({"a.chm", "-d", "out", format.name, QLatin1String(f.word)}, QStringLiteral("/w"));
        EXPECT_TRUE(c.problem.isEmpty()) << c.problem.toStdString();
        EXPECT_TRUE(ShelfOutputPath(c, c.helps.first()).endsWith(QLatin1String(f.extension)));
    }
}

TEST(BatchOptions, EveryOptionHasOneRowInLowerCase)
{
    QSet<QString> names;
    QSet<int> ids;
    for (const BatchOption& o : BatchOptions()) {
        EXPECT_EQ(o.name, o.name.toLower()) << o.name.toStdString();
        EXPECT_FALSE(names.contains(o.name)) << o.name.toStdString() << " has two rows";
        names.insert(o.name);
        ids.insert(int(o.id));
        EXPECT_EQ(&BatchOptionOf(o.id), &o);
    }
    EXPECT_EQ(ids.size(), int(BatchOptionId::Version) + 1) << "an option id without its row";
}

// Each parser against each row: a command line takes an option exactly where
// the table says it does, and one it starts with is what tells it apart.
TEST(BatchOptions, EachCommandLineTakesTheOptionsItsColumnNames)
{
    for (const BatchOption& o : BatchOptions()) {
        SCOPED_TRACE(o.name.toStdString());
        QStringList withValue{o.name};
        if (o.takesValue())
            withValue << valueFor(o);

        const BatchUse single = o.use(BatchDoor::Single);
        if (single == BatchUse::Required) {
            EXPECT_TRUE(IsBatchCommandLine({"a.chm", o.name, "b.qch"}));
        } else {
            // The fourth argument, where the console options count.
            const QStringList warnings = BatchCommandLineWarnings(QStringList{"a.chm", "-o", "b.qch"} + withValue);
            // Taken, it leaves nothing unused; not taken, it is an unknown option.
            if (single == BatchUse::No)
                EXPECT_TRUE(hasUnknownOptionWarning(warnings)) << warnings.join(u'\n').toStdString();
            else
                EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
        }

        const BatchUse shelf = o.use(BatchDoor::Shelf);
        if (shelf == BatchUse::Required) {
            EXPECT_TRUE(IsShelfCommandLine({"a.chm", o.name, "out"}));
        } else {
            const ShelfCommandLine c =
                ParseShelfCommandLine(QStringList{"a.chm", "-d", "out"} + withValue, QStringLiteral("/w"));
            const bool taken = c.problem.isEmpty() && !hasUnknownOptionWarning(c.warnings);
            EXPECT_EQ(taken, shelf != BatchUse::No) << c.problem.toStdString() << c.warnings.join(u'\n').toStdString();
        }

        const BatchUse collection = o.use(BatchDoor::Collection);
        if (collection == BatchUse::Required) {
            EXPECT_TRUE(IsCollectionCommandLine({o.name, "out.qhc", "a.qch"}));
        } else {
            const CollectionCommandLine c = ParseCollectionCommandLine(
                QStringList{"--collection", "out.qhc", "a.qch"} + withValue, QStringLiteral("/w"));
            EXPECT_EQ(c.problem.isEmpty(), collection != BatchUse::No) << c.problem.toStdString();
        }
    }
}

// The manual page's synopses are the usage text's, option for option in the
// same order, and its OPTIONS describe every option of the table and no other.
TEST(BatchOptions, TheManualPageNamesTheOptionsOfTheTable)
{
    const QString page = QString::fromUtf8(readFile(sourceDir() + QStringLiteral("/docs/man/tarvel.1.in")));
    ASSERT_FALSE(page.isEmpty());
    const QStringList lines = page.split(u'\n');

    QList<QStringList> synopses;
    QSet<QString> described;
    QString section;
    QString block;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith(QLatin1String(".SH ")))
            section = line.mid(4).trimmed();
        if (section == u"SYNOPSIS") {
            if (line.startsWith(QLatin1String(".SY")))
                block.clear();
            else if (line.startsWith(QLatin1String(".YS"))) {
                if (const QStringList options = optionsIn(roff(block)); !options.isEmpty())
                    synopses << options;
            } else
                block += roff(line) + u'\n';
        }
        const bool tag = line.startsWith(QLatin1String(".TP")) || line.startsWith(QLatin1String(".TQ"));
        if (section == u"OPTIONS" && tag && i + 1 < lines.size())
            for (const QString& option : optionsIn(roff(lines[i + 1])))
                described.insert(option);
    }
    EXPECT_EQ(synopses, tableSynopses());
    EXPECT_EQ(described, tableNames(false));
}

// The README's synopses are the usage text's too, and its table of options
// names those the usage text lists.
TEST(BatchOptions, TheReadmeNamesTheOptionsOfTheTable)
{
    const QString readme = QString::fromUtf8(readFile(sourceDir() + QStringLiteral("/README.md")));
    ASSERT_FALSE(readme.isEmpty());
    // A synopsis: a code line that starts with "tarvel" and the code lines in
    // brackets below it, in the notation of synopses (brackets or a bar).
    QList<QStringList> synopses;
    QSet<QString> listed;
    QString block;
    const auto endBlock = [&] {
        if (block.contains(u'[') || block.contains(u'|'))
            synopses << optionsIn(block);
        block.clear();
    };
    for (const QString& line : readme.split(u'\n')) {
        const QString code = line.startsWith(QLatin1String("    ")) ? line.trimmed() : QString();
        if (code.startsWith(QLatin1String("tarvel "))) {
            endBlock();
            block = code;
            continue;
        }
        if (!block.isEmpty() && code.startsWith(u'['))
            block += u'\n' + code;
        else
            endBlock();
        if (line.startsWith(QLatin1String("| `-")))
            for (const QString& option : optionsIn(line.section(u'|', 1, 1).remove(u'`')))
                listed.insert(option);
    }
    endBlock();
    const QList<QStringList> expected = tableSynopses();
    for (const QStringList& synopsis : expected)
        EXPECT_TRUE(synopses.contains(synopsis))
            << "README.md lacks the synopsis " << synopsis.join(u' ').toStdString();
    for (const QStringList& synopsis : synopses)
        EXPECT_TRUE(expected.contains(synopsis))
            << "README.md has a synopsis the usage text lacks: " << synopsis.join(u' ').toStdString();
    EXPECT_EQ(listed, tableNames(true));
}

} // namespace
