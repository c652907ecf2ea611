#include "app/ShelfCommandLine.h"

#include "app/BatchCommandLine.h"
#include "util/LogQuote.h"
#include "util/Paths.h"

#include <QSet>

namespace tarvel {

namespace {

bool isHelpFile(const QString& arg)
{
    return !arg.startsWith(u'-') && LowerAscii(ExtractFileExt(arg)) == u".chm";
}

// The options that name one help's Qt help settings.
const QStringList kQtHelpOptions = {QStringLiteral("-namespace"), QStringLiteral("-virtualfolder"),
                                    QStringLiteral("-customfilter"), QStringLiteral("-customfilterattributes")};

} // namespace

bool IsShelfCommandLine(const QStringList& args)
{
    if (args.isEmpty() || !isHelpFile(args.first()))
        return false;
    if (args.size() > 1 && LowerAscii(args[1]) == u"-o")
        return false;
    if (args.size() > 1 && isHelpFile(args[1]))
        return true;
    for (const QString& arg : args)
        if (LowerAscii(arg) == u"-d")
            return true;
    return false;
}

ShelfCommandLine ParseShelfCommandLine(const QStringList& args, const QString& workingDir)
{
    ShelfCommandLine c;
    const auto refuse = [&](const QString& problem) {
        c.problem = problem;
        return c;
    };
    QSet<QString> given;
    QStringList qtHelpValues(kQtHelpOptions.size());
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const QString option = LowerAscii(arg);
        if (isHelpFile(arg)) {
            c.helps << ResolveCommandLinePath(workingDir, arg);
            continue;
        }
        if (option == u"-o")
            return refuse(QStringLiteral("\"-o\" names one output file; with -d each help file gets its own"));
        const bool takesValue = option == u"-d" || option == u"-j" || option == u"-log" || option == u"--collection"
                                || option == u"--title" || kQtHelpOptions.contains(option);
        if (takesValue) {
            if (i + 1 >= args.size() || (option != u"--title" && args[i + 1].isEmpty()))
                return refuse(QStringLiteral("\"%1\" needs a value").arg(QuoteForLog(arg)));
            const QString value = args[++i];
            if (given.contains(option))
                c.warnings << QStringLiteral("Warning: option \"%1\" is given more than once; the last one counts")
                                  .arg(QuoteForLog(arg));
            given.insert(option);
            if (option == u"-d") {
                c.outputFolder = ResolveCommandLinePath(workingDir, value);
            } else if (option == u"-j") {
                bool ok = false;
                const int jobs = value.toInt(&ok);
                if (!ok || jobs < 1 || jobs > kMaxShelfJobs)
                    return refuse(QStringLiteral("\"-j\" needs a number of conversions from 1 to %1, not \"%2\"")
                                      .arg(kMaxShelfJobs)
                                      .arg(QuoteForLog(value)));
                c.jobs = jobs;
            } else if (option == u"-log") {
                c.logFile = ResolveCommandLinePath(workingDir, value);
            } else if (option == u"--collection") {
                if (LowerAscii(ExtractFileExt(value)) != u".qhc")
                    return refuse(
                        QStringLiteral("the collection file \"%1\" does not end in .qhc").arg(QuoteForLog(value)));
                c.collection = ResolveCommandLinePath(workingDir, value);
            } else if (option == u"--title") {
                c.title = value;
            } else {
                qtHelpValues[kQtHelpOptions.indexOf(option)] = value;
                if (!c.givenQtHelpOptions.contains(option))
                    c.givenQtHelpOptions << option;
            }
            continue;
        }
        if (option == u"-norewrite") {
            c.rewrite = false;
        } else if (option == u"-qhelpgenerator") {
            c.generator = true;
        } else if (option == u"-nomerge") {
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
        return refuse(QStringLiteral("\"-d\" and the folder for the Qt help files must follow the help files"));
    if (c.helps.size() > 1 && !c.givenQtHelpOptions.isEmpty())
        return refuse(QStringLiteral("\"%1\" names the settings of one help file; with several, each takes its "
                                     "own from its qthelp.config.txt or its title and name")
                          .arg(c.givenQtHelpOptions.first()));
    if (!c.title.isNull() && c.collection.isEmpty())
        c.warnings << QStringLiteral("Warning: \"--title\" ignored: it names the title of a --collection");
    c.nameSpace = qtHelpValues[0];
    c.virtualFolder = qtHelpValues[1];
    c.customFilter = qtHelpValues[2];
    c.customFilterAttributes = qtHelpValues[3];
    return c;
}

} // namespace tarvel
