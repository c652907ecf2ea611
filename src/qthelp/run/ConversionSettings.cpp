#include "qthelp/run/ConversionSettings.h"

#include "qthelp/output/StagedOutput.h"
#include "qthelp/names/QtHelpNameRules.h"
#include "util/FileSystem.h"
#include "util/LogQuote.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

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

QString OutputFileProblem(const QString& output, OutputShape shape)
{
    if (OutputFile(output, Staging::PrivateFolder, shape).canReplace())
        return QString();
    // The same questions as canReplace, asked one by one for the answer's words.
    const QFileInfo file(output);
    const QString folder = file.absolutePath();
    const QByteArray folderName = QFile::encodeName(folder);
    struct stat st = {};
    if (::stat(folderName.constData(), &st) != 0)
        return QStringLiteral("the folder \"%1\" does not exist").arg(folder);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("\"%1\" is not a folder").arg(folder);
    if (::access(folderName.constData(), W_OK | X_OK) != 0)
        return QStringLiteral("you may not write in the folder \"%1\"").arg(folder);
    switch (KindOfFile(output)) {
    case FileKind::Folder:
        return QStringLiteral("it is a folder");
    case FileKind::Other:
        return QStringLiteral("it is not a regular file");
    case FileKind::Regular:
        return QStringLiteral("the file is read-only");
    case FileKind::Missing:
        break;
    }
    return QStringLiteral("it cannot be written");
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

QString FolderOutputProblem(const QString& output, const QStringList& helps, const QString& log)
{
    const QFileInfo folder(output);
    if (!folder.isDir())
        return QString();
    const QString inside = folder.canonicalFilePath() + u'/';
    const auto isInside = [&](const QString& path) {
        // A file that does not exist yet (the log) is where its folder is.
        const QFileInfo file(path);
        const QString canonical = file.exists()
                                      ? file.canonicalFilePath()
                                      : QFileInfo(file.absolutePath()).canonicalFilePath() + u'/' + file.fileName();
        return canonical.size() > 1 && canonical.startsWith(inside);
    };
    for (const QString& help : helps)
        if (isInside(help))
            return QStringLiteral("The help file \"%1\" lies in the output folder %2, which the run replaces")
                .arg(QuoteForLog(help), QuoteForLog(output));
    if (!log.isEmpty() && isInside(log))
        return QStringLiteral("The log file \"%1\" lies in the output folder %2, which the run replaces")
            .arg(QuoteForLog(log), QuoteForLog(output));
    return QString();
}

OutputChoice OutputChoiceOf(const ConversionSettings& settings)
{
    // The output's name chooses the format; where several write such a name
    // (the two ways to a Qt help file), the switch for the generator does.
    const std::vector<const OutputFormat*> named = OutputFormatsForPath(settings.EdQCH);
    if (named.size() == 1)
        return {named.front()->kind, settings.cbKeepTemp};
    return {settings.cbUseQhelpgenerator ? OutputKind::QchByGenerator : OutputKind::QchByWriter, settings.cbKeepTemp};
}

QString GeneratorOutputProblem(const ConversionSettings& settings)
{
    if (!settings.cbUseQhelpgenerator || OutputChoiceOf(settings).format().needsGenerator)
        return QString();
    return QStringLiteral("qhelpgenerator writes only Qt help files (.qch), not \"%1\"").arg(settings.EdQCH);
}

QString ConversionSettingsProblem(const ConversionSettings& settings, bool* logFileSafe)
{
    const QString& chm = settings.edCHM;
    const QString& output = settings.EdQCH;
    const QString& log = settings.LogFileName;
    const QString logProblem = LogFileProblem(log, {chm}, {output});
    *logFileSafe = logProblem.isEmpty();

    if (const QString problem = GeneratorOutputProblem(settings); !problem.isEmpty())
        return problem;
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
    if (const QString why = OutputFileProblem(output, OutputChoiceOf(settings).format().shape); !why.isEmpty())
        return OutputReplaceLine(output, why);
    // An output folder goes as a whole when the new one takes its place: the
    // help file and the log must not be in it.
    if (OutputChoiceOf(settings).format().shape == OutputShape::Folder)
        if (const QString problem = FolderOutputProblem(output, {chm}, log); !problem.isEmpty())
            return problem;
    if (QString(settings.edNamespace).replace(u' ', u'.').isEmpty())
        return QStringLiteral("Please specify a namespace for the help file");
    // Names the generator would refuse end the run here, before anything is
    // extracted; Tarvel's writer keeps to the same rules, so that Qt's help
    // engine takes its files too.
    return HelpNamesErrorLine(settings.edNamespace, settings.edVirtualFolder);
}

} // namespace tarvel
