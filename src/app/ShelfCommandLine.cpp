/*
 * Recognises and reads the shelf form of the command line. IsShelfCommandLine decides from the
 * arguments whether that form is meant. ParseShelfCommandLine reads every argument into a
 * ShelfCommandLine, gathering warnings and stopping at the first refusal with its problem set.
 * ShelfOutputFormat then picks the format entry from the chosen word and the generator option.
 */
#include "app/ShelfCommandLine.h"

#include "app/BatchCommandLine.h"
#include "app/BatchOptions.h"
#include "util/LogQuote.h"
#include "util/Paths.h"

#include <QSet>

namespace tarvel {

namespace {

bool isHelpFile(const QString& arg)
{
    // Any argument not starting with "-" whose lowercased extension is ".chm" is a help file:
    // "A.CHM" counts, "-x.chm" does not.
    return !arg.startsWith(u'-') && LowerAscii(ExtractFileExt(arg)) == u".chm";
}

} // namespace

bool IsShelfCommandLine(const QStringList& args)
{
    if (args.isEmpty() || !isHelpFile(args.first()))
        return false;
    const QString& output = BatchOptionOf(BatchOptionId::Output).name;
    const QString& outputFolder = BatchOptionOf(BatchOptionId::OutputFolder).name;
    // A help followed by "-o" is the single-file batch form, never a shelf.
    if (args.size() > 1 && LowerAscii(args[1]) == output)
        return false;
    // Two leading helps make a shelf. With one help, only a "-d" somewhere makes it one, as in
    // "A.chm -j 2 -d out".
    if (args.size() > 1 && isHelpFile(args[1]))
        return true;
    for (const QString& arg : args)
        if (LowerAscii(arg) == outputFolder)
            return true;
    return false;
}

ShelfCommandLine ParseShelfCommandLine(const QStringList& args, const QString& workingDir)
{
    ShelfCommandLine c;
    c.format = OutputFormatWords().first();
    // refuse sets the problem and returns c as built so far, so callers must check problem before
    // trusting any other field.
    const auto refuse = [&](const QString& problem) {
        c.problem = problem;
        return c;
    };
    QSet<QString> given;
    // The Qt help options' values, set when every argument has been read.
    QString nameSpace;
    QString virtualFolder;
    QString customFilter;
    QString customFilterAttributes;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const QString option = LowerAscii(arg);
        // Help files are taken at any position that was not consumed as an option's value, even
        // between options.
        if (isHelpFile(arg)) {
            c.helps << ResolveCommandLinePath(workingDir, arg);
            continue;
        }
        const BatchOption* o = FindBatchOption(option);
        // "-o" is refused wherever it appears in a shelf line.
        if (o && o->id == BatchOptionId::Output)
            return refuse(QStringLiteral("\"-o\" names one output file; with -d each help file gets its own"));
        // An option the shelf does not use is treated as unknown and falls through to the warning
        // below.
        if (o && o->use(BatchDoor::Shelf) == BatchUse::No)
            o = nullptr;
        if (o && o->takesValue()) {
            // A missing or empty value refuses the line, except that the title may be empty:
            // --title "" is accepted.
            if (i + 1 >= args.size() || (o->id != BatchOptionId::Title && args[i + 1].isEmpty()))
                return refuse(QStringLiteral("\"%1\" needs a value").arg(QuoteForLog(arg)));
            const QString value = args[++i];
            // A repeated option warns, and its later value overwrites the earlier one.
            if (given.contains(option))
                c.warnings << QStringLiteral("Warning: option \"%1\" is given more than once; the last one counts")
                                  .arg(QuoteForLog(arg));
            given.insert(option);
            const auto qtHelp = [&](QString& field) {
                field = value;
                // Each Qt help option is kept once, in first-seen order, so the several-helps
                // refusal names the first one given.
                if (!c.givenQtHelpOptions.contains(option))
                    c.givenQtHelpOptions << option;
            };
            switch (o->id) {
            case BatchOptionId::OutputFolder:
                c.outputFolder = ResolveCommandLinePath(workingDir, value);
                break;
            case BatchOptionId::Jobs: {
                bool ok = false;
                const int jobs = value.toInt(&ok);
                // "0", "abc" or a number above kMaxShelfJobs are refused.
                if (!ok || jobs < 1 || jobs > kMaxShelfJobs)
                    return refuse(QStringLiteral("\"-j\" needs a number of conversions from 1 to %1, not \"%2\"")
                                      .arg(kMaxShelfJobs)
                                      .arg(QuoteForLog(value)));
                c.jobs = jobs;
                break;
            }
            case BatchOptionId::Format: {
                const QStringList words = OutputFormatWords();
                // The value is accepted when its lowercase form is one of the format words, and it
                // is stored lowercased.
                if (!words.contains(LowerAscii(value)))
                    return refuse(QStringLiteral("\"%1\" takes %2, not \"%3\"")
                                      .arg(QuoteForLog(arg), words.join(QStringLiteral(" or ")), QuoteForLog(value)));
                c.format = LowerAscii(value);
                break;
            }
            case BatchOptionId::Log:
                c.logFile = ResolveCommandLinePath(workingDir, value);
                break;
            case BatchOptionId::Collection:
                // The collection's extension is compared lowercased, so "ALL.QHC" is accepted.
                if (LowerAscii(ExtractFileExt(value)) != u".qhc")
                    return refuse(
                        QStringLiteral("the collection file \"%1\" does not end in .qhc").arg(QuoteForLog(value)));
                c.collection = ResolveCommandLinePath(workingDir, value);
                break;
            case BatchOptionId::Title:
                c.title = value;
                break;
            case BatchOptionId::Namespace:
                qtHelp(nameSpace);
                break;
            case BatchOptionId::VirtualFolder:
                qtHelp(virtualFolder);
                break;
            case BatchOptionId::CustomFilter:
                qtHelp(customFilter);
                break;
            case BatchOptionId::CustomFilterAttributes:
                qtHelp(customFilterAttributes);
                break;
            default:
                break;
            }
            continue;
        }
        if (o && o->id == BatchOptionId::NoRewrite) {
            c.rewrite = false;
        } else if (o && o->id == BatchOptionId::QhelpGenerator) {
            c.generator = true;
        } else if (o && o->id == BatchOptionId::NoMerge) {
            c.merge = false;
        } else {
            c.warnings << (arg.startsWith(u'-') ? QStringLiteral("Warning: unknown option \"%1\" ignored")
                                                : QStringLiteral("Warning: argument \"%1\" ignored"))
                              .arg(QuoteForLog(arg));
        }
    }
    if (c.helps.isEmpty())
        return refuse(QStringLiteral("no help file given"));
    if (c.outputFolder.isEmpty())
        return refuse(QStringLiteral("\"-d\" and the output folder must follow the help files"));
    // With more than one help, any Qt help option refuses the line: "A.chm B.chm -d out
    // --namespace x".
    if (c.helps.size() > 1 && !c.givenQtHelpOptions.isEmpty())
        return refuse(QStringLiteral("\"%1\" names the settings of one help file; with several, each takes its "
                                     "own from its qthelp.config.txt or its title and name")
                          .arg(c.givenQtHelpOptions.first()));
    // What the format cannot do: only Qt help files are bundled into a
    // collection, and qhelpgenerator writes nothing else.
    const OutputFormat& format = ShelfOutputFormat(c);
    // The generator option needs a format that uses the generator, and a collection needs a format
    // whose extension is ".qch". Each check is made against the entry ShelfOutputFormat picks.
    if (c.generator && !format.needsGenerator)
        return refuse(QStringLiteral("\"%1\" cannot be used with --format %2: qhelpgenerator writes only Qt help "
                                     "files (.qch)")
                          .arg(BatchOptionOf(BatchOptionId::QhelpGenerator).name, c.format));
    if (!c.collection.isEmpty() && QLatin1String(format.extension) != u".qch")
        return refuse(QStringLiteral("\"%1\" cannot be used with --format %2: a collection bundles Qt help "
                                     "files (.qch)")
                          .arg(BatchOptionOf(BatchOptionId::Collection).name, c.format));
    // isNull tells a --title never given from one given empty. Either given without a collection
    // only warns.
    if (!c.title.isNull() && c.collection.isEmpty())
        c.warnings << QStringLiteral("Warning: \"--title\" ignored: it names the title of a --collection");
    c.nameSpace = nameSpace;
    c.virtualFolder = virtualFolder;
    c.customFilter = customFilter;
    c.customFilterAttributes = customFilterAttributes;
    return c;
}

const OutputFormat& ShelfOutputFormat(const ShelfCommandLine& commandLine)
{
    // An empty format word falls back to the first word.
    const QString word = commandLine.format.isEmpty() ? OutputFormatWords().first() : commandLine.format;
    const OutputFormat* named = nullptr;
    // When more than one entry has the word, the one whose needsGenerator matches the generator
    // option wins. Otherwise the first entry with the word is used, and failing that the first
    // format of all.
    for (const OutputFormat& format : OutputFormats()) {
        if (QLatin1String(format.word) != word)
            continue;
        if (format.needsGenerator == commandLine.generator)
            return format;
        if (!named)
            named = &format;
    }
    return named ? *named : OutputFormats().front();
}

} // namespace tarvel
