#include "app/ModeTest.h"

#include "util/Paths.h"

namespace tarvel {

QString BatchCommandLineProblem(const QStringList& args)
{
    if (args.isEmpty())
        return QStringLiteral("no help file given");
    if (LowerAscii(ExtractFileExt(args[0])) != u".chm")
        return QStringLiteral("the help file \"%1\" does not end in .chm").arg(args[0]);
    if (args.size() < 2)
        return QStringLiteral("\"-o\" and the output file must follow the help file");
    if (LowerAscii(args[1]) != u"-o")
        return QStringLiteral("\"-o\" must follow the help file, not \"%1\"").arg(args[1]);
    if (args.size() < 3)
        return QStringLiteral("\"-o\" needs the output file");
    if (LowerAscii(ExtractFileExt(args[2])) != u".qch")
        return QStringLiteral("the output file \"%1\" does not end in .qch").arg(args[2]);
    return QString();
}

StartMode ChooseStartMode(const QStringList& args, bool hasDisplay)
{
    if (args.contains(QStringLiteral("--help")))
        return StartMode::Help;
    if (args.contains(QStringLiteral("--version")))
        return StartMode::Version;
    if (IsBatchCommandLine(args))
        return StartMode::Batch;
    return hasDisplay ? StartMode::Window : StartMode::Usage;
}

bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace tarvel
