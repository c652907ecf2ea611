#include "app/BatchMode.h"

#include "app/BatchCommandLine.h"
#include "app/BatchHost.h"
#include "app/Console.h"
#include "app/GeneratorDiscovery.h"
#include "app/HelpConfiguration.h"
#include "app/SettingsStore.h"
#include "qthelp/ConversionRun.h"
#include "util/TerminationSignals.h"

#include <QCoreApplication>

#include <csignal>
#include <unistd.h>

namespace tarvel {

namespace {

QString signalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

} // namespace

int RunBatch(int argc, char** argv)
{
    // A closed pipe on standard output must give a failed write, not a dead process.
    std::signal(SIGPIPE, SIG_IGN);
    // From here on an interruption stops the run, which cleans up; then we end
    // by the same signal.
    TerminationSignals::install();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString exePath = QCoreApplication::applicationFilePath();

    ConversionSettings settings;
    // The generator comes from the stored settings or is found on this machine;
    // batch mode never writes the settings back.
    settings.EdQtHelpGenerator = FindQtHelpGenerator(DefaultGeneratorPlaces(ReadStoredSettings().qhelpgenerator));

    const ConsoleOutput console = AttachConsole(args);
    BatchHost host(console.fd);
    DoBatchCompile(args, exePath, settings, LoadHelpConfiguration);
    ConversionRun run(settings, host);
    if (!TerminationSignals::received())
        run.btnPublishClick();

    if (const int signal = TerminationSignals::received())
        host.ReportError(QStringLiteral("Stopped by %1").arg(signalName(signal)), true);
    if (console.ownsFd)
        ::close(console.fd);
    if (const int signal = TerminationSignals::received())
        TerminationSignals::endBySignal(signal);
    if (host.writeFailed())
        return 1;
    return run.resultCode();
}

} // namespace tarvel
