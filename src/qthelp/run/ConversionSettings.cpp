#include "qthelp/run/ConversionSettings.h"

#include "qthelp/output/StagedOutput.h"
#include "qthelp/names/QtHelpNameRules.h"
#include "util/FileSystem.h"
#include "util/LogQuote.h"

#include <QFileInfo>

namespace tarvel {

QString HelpFileProblem(const QString& helpFile)
{
    // Looked at before it is opened: a named pipe would block the open, and a
    // device would be read without end.
    switch (KindOfFile(helpFile)) {
    case FileKind::Missing:
        return QStringLiteral("Help file \"%1\" not found.").arg(QuoteForLog(helpFile));
    case FileKind::Folder:
    case FileKind::Other:
        return QStringLiteral("Cannot open CHM file %1: it is not a regular file").arg(QuoteForLog(helpFile));
    case FileKind::Regular:
        break;
    }
    return QString();
}

QString LogFileProblem(const QString& log, const QStringList& helps, const QStringList& outputs)
{
    if (log.isEmpty())
        return QString();
    for (const QString& help : helps)
        if (SameFile(log, help))
            return QStringLiteral("The log file \"%1\" is the help file %2").arg(log, help);
    for (const QString& output : outputs)
        if (SameFile(log, output))
            return outputs.size() == 1 ? QStringLiteral("The log file \"%1\" is the output file").arg(log)
                                       : QStringLiteral("The log file \"%1\" is the output file %2").arg(log, output);
    return QString();
}

OutputChoice OutputChoiceOf(const ConversionSettings& settings)
{
    return {settings.cbUseQhelpgenerator ? OutputKind::QchByGenerator : OutputKind::QchByWriter, settings.cbKeepTemp};
}

QString ConversionSettingsProblem(const ConversionSettings& settings, bool* logFileSafe)
{
    const QString& chm = settings.edCHM;
    const QString& output = settings.EdQCH;
    const QString& log = settings.LogFileName;
    const QString logProblem = LogFileProblem(log, {chm}, {output});
    *logFileSafe = logProblem.isEmpty();

    // Only a conversion that runs the generator needs it.
    if (OutputChoiceOf(settings).format().needsGenerator && !QFileInfo(settings.EdQtHelpGenerator).isFile())
        return QStringLiteral("%1 not found.").arg(settings.EdQtHelpGenerator);
    if (const QString problem = HelpFileProblem(chm); !problem.isEmpty())
        return problem;
    // The same file under another name (a link, a hard link) counts as the same.
    if (SameFile(output, chm))
        return QStringLiteral("The output file \"%1\" is the help file %2").arg(output, chm);
    if (!logProblem.isEmpty())
        return logProblem;
    if (const QString problem = OutputReplaceProblem(output, OutputChoiceOf(settings).format().shape);
        !problem.isEmpty())
        return problem;
    if (QString(settings.edNamespace).replace(u' ', u'.').isEmpty())
        return QStringLiteral("Please specify a namespace for the help file");
    // Names the generator would refuse end the run here, before anything is
    // extracted; Tarvel's writer keeps to the same rules, so that Qt's help
    // engine takes its files too.
    return HelpNamesErrorLine(settings.edNamespace, settings.edVirtualFolder);
}

} // namespace tarvel
