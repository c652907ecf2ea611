#include "app/BatchMode.h"

#include "app/BatchCommandLine.h"
#include "app/BatchHost.h"
#include "app/Console.h"
#include "app/GeneratorDiscovery.h"
#include "app/HelpConfiguration.h"
#include "app/SettingsStore.h"
#include "chm/CHMReader.h"
#include "qthelp/run/ConversionRun.h"
#include "util/FileSystem.h"
#include "util/TerminationSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace tarvel {

int RunBatch(int argc, char** argv)
{
    // A closed pipe on standard output must give a failed write, not a dead process.
    std::signal(SIGPIPE, SIG_IGN);
    // From here on an interruption stops the run, which cleans up; then we end
    // by the same signal.
    TerminationSignals::install();
    QCoreApplication app(argc, argv);
    // From argv itself: these are the bytes the user gave, whatever Qt takes for itself.
    const QStringList args = DecodeArguments(argc, argv);

    ConversionSettings settings;
    // The generator comes from the stored settings or is found on this machine;
    // batch mode never writes the settings back.
    settings.EdQtHelpGenerator = FindQtHelpGenerator(DefaultGeneratorPlaces(ReadStoredSettings().qhelpgenerator));

    const ConsoleOutput console = AttachConsole(args);
    BatchHost host(console.fd);
    // A run that succeeded has replaced the output as its last act: a signal that
    // came after that changes nothing, and the run ends as it succeeded. A signal
    // at any moment before it (during start-up too, before the run began) ends
    // the process by that signal, however far the run got.
    bool committed = false;
    const auto finish = [&](int status) {
        const int signal = committed ? 0 : TerminationSignals::received();
        if (signal)
            host.ReportError(QStringLiteral("Stopped by %1").arg(TerminationSignals::name(signal)), true);
        if (console.ownsFd)
            ::close(console.fd);
        if (signal)
            TerminationSignals::endBySignal(signal);
        return host.writeFailed() ? 1 : status;
    };

    // Refused before anything is opened for writing.
    if (const QString bad = InvalidArgumentEncoding(argc, argv); !bad.isEmpty()) {
        host.ReportError(bad, true);
        return finish(1);
    }
    // The help file is opened once: its Qt help settings are read from the
    // reader that the run then reads the help with.
    std::unique_ptr<TCHMReader> help;
    DoBatchCompile(args, QDir::currentPath(), settings, [&help](ConversionSettings& s) {
        if (!HelpFileProblem(s.edCHM).isEmpty())
            return;
        help = std::make_unique<TCHMReader>();
        const bool opened = help->OpenFile(s.edCHM);
        ApplyHelpConfiguration(*help, s);
        // One that cannot be read is opened again by the run, which says why.
        if (!opened)
            help.reset();
    });
    for (const QString& warning : BatchCommandLineWarnings(args))
        host.ReportError(warning, false);
    if (const QString warning = OutputNameWarning(settings); !warning.isEmpty())
        host.ReportError(warning, false);
    // A missing help file gets a line of its own, not the later complaints about
    // a help file that could not be read.
    if (KindOfFile(settings.edCHM) == FileKind::Missing) {
        host.ReportError(HelpFileProblem(settings.edCHM), true);
        return finish(1);
    }
    // An output folder goes as a whole when the new one takes its place: the
    // help file and the log must not be in it.
    if (OutputChoiceOf(settings).format().shape == OutputShape::Folder) {
        if (const QString problem = FolderOutputProblem(settings.EdQCH, {settings.edCHM}, settings.LogFileName);
            !problem.isEmpty()) {
            host.ReportError(problem, true);
            return finish(1);
        }
    }

    ConversionRun run(settings, host, std::move(help));
    if (!TerminationSignals::received())
        run.run();
    committed = run.outputCommitted();
    return finish(run.resultCode());
}

} // namespace tarvel
