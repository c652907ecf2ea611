#include "app/ModeTest.h"

#include "app/BatchCommandLine.h"
#include "app/BatchOptions.h"
#include "app/ShelfCommandLine.h"
#include "qthelp/output/OutputTarget.h"
#include "util/LogQuote.h"
#include "util/Paths.h"

namespace tarvel {

QString BatchCommandLineProblem(const QStringList& args)
{
    if (args.isEmpty())
        return QStringLiteral("no help file given");
    if (LowerAscii(ExtractFileExt(args[0])) != u".chm")
        return QStringLiteral("the help file \"%1\" does not end in .chm").arg(QuoteForLog(args[0]));
    if (args.size() < 2)
        return QStringLiteral("\"-o\" and the output file must follow the help file");
    if (LowerAscii(args[1]) != BatchOptionOf(BatchOptionId::Output).name)
        return QStringLiteral("\"-o\" must follow the help file, not \"%1\"").arg(QuoteForLog(args[1]));
    if (args.size() < 3)
        return QStringLiteral("\"-o\" needs the output file");
    // The output's extension says that this is a batch conversion: any that a
    // format of output writes. A folder's name may end in "/", as a shell
    // completes it.
    QString output = args[2];
    while (output.size() > 1 && output.endsWith(u'/'))
        output.chop(1);
    const std::vector<const OutputFormat*> formats = OutputFormatsForPath(output);
    const bool folder = !formats.empty() && formats.front()->shape == OutputShape::Folder;
    if (formats.empty() || (output.size() != args[2].size() && !folder))
        return QStringLiteral("the output file \"%1\" does not end in %2")
            .arg(QuoteForLog(args[2]), OutputExtensionsText());
    return QString();
}

QString BatchOptionProblem(const QStringList& args)
{
    // Every position counts, the value positions of other options included, as
    // the batch command line applies them.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const BatchOption* o = FindBatchOption(LowerAscii(args[i]), BatchDoor::Single);
        if (!o || (o->id != BatchOptionId::Output && o->id != BatchOptionId::Log))
            continue;
        if (i + 1 < args.size() && !args[i + 1].isEmpty())
            continue;
        return QStringLiteral("\"%1\" needs %2")
            .arg(QuoteForLog(args[i]),
                 o->id == BatchOptionId::Output ? QStringLiteral("the output file") : QStringLiteral("the log file"));
    }
    // The options as the run would apply them (the last "-o" counts): a format
    // that qhelpgenerator cannot write is refused before anything is read. The
    // names stay as given, for the line.
    ConversionSettings settings;
    DoBatchCompile(args, QString(), settings, {});
    while (settings.EdQCH.size() > 1 && settings.EdQCH.endsWith(u'/'))
        settings.EdQCH.chop(1);
    if (GeneratorOutputProblem(settings).isEmpty())
        return QString();
    return QStringLiteral("\"%1\" cannot be used for \"%2\", a %3: qhelpgenerator writes only Qt help files (.qch)")
        .arg(BatchOptionOf(BatchOptionId::QhelpGenerator).name, QuoteForLog(settings.EdQCH),
             QLatin1String(OutputChoiceOf(settings).format().title));
}

StartMode ChooseStartMode(const QStringList& args, bool hasDisplay)
{
    if (args.contains(BatchOptionOf(BatchOptionId::Help).name))
        return StartMode::Help;
    if (args.contains(BatchOptionOf(BatchOptionId::Version).name))
        return StartMode::Version;
    if (IsBatchCommandLine(args))
        return BatchOptionProblem(args).isEmpty() ? StartMode::Batch : StartMode::Usage;
    if (IsShelfCommandLine(args))
        return StartMode::Shelf;
    return hasDisplay ? StartMode::Window : StartMode::Usage;
}

bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace tarvel
