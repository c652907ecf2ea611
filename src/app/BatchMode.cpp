#include "app/BatchMode.h"

#include "app/BatchCommandLine.h"
#include "app/BatchHost.h"
#include "app/Console.h"
#include "app/GeneratorDiscovery.h"
#include "app/HelpConfiguration.h"
#include "app/SettingsStore.h"
#include "qthelp/ConversionRun.h"

#include <QCoreApplication>

#include <csignal>
#include <unistd.h>

namespace tarvel {

int RunBatch(int argc, char** argv)
{
    // A closed pipe on standard output must give a failed write, not a dead process.
    std::signal(SIGPIPE, SIG_IGN);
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
    run.btnPublishClick();

    if (console.ownsFd)
        ::close(console.fd);
    if (host.writeFailed())
        return 1;
    return run.resultCode();
}

} // namespace tarvel
