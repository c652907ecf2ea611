/*
 * Turns a "--collection OUT.qhc FILE.qch..." argument list into collection settings and runs the
 * collection build from them. ParseCollectionCommandLine checks the output name, gathers the help
 * files and maps each field option through a table of member pointers, stopping at the first
 * problem. RunCollectionBatch prints that problem with the usage and exits 2; otherwise it finds
 * qhelpgenerator and hands the settings to a CollectionRun, which logs through a BatchHost on
 * standard output. Termination signals are watched around the run, so a stop before the collection
 * is replaced ends the process by that signal.
 */
#include "app/CollectionCommandLine.h"

#include "app/BatchHost.h"
#include "app/BatchOptions.h"
#include "app/Console.h"
#include "app/GeneratorDiscovery.h"
#include "app/SettingsStore.h"
#include "qthelp/collection/CollectionFileList.h"
#include "qthelp/run/CollectionRun.h"
#include "util/Paths.h"
#include "util/TerminationSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace tarvel {

namespace {

// A path as the project names it: relative to the collection's folder.
QString projectPath(const QString& argument, const QDir& working, const QDir& collectionFolder)
{
    // An absolute path is only cleaned, so it stays absolute in the project.
    if (QDir::isAbsolutePath(argument))
        return QDir::cleanPath(argument);
    // A relative path is resolved against the working directory first, then made relative to the
    // collection's folder: with working /w/docs and collection /w/out/c.qhc, "a.qch" becomes
    // "../docs/a.qch".
    return collectionFolder.relativeFilePath(working.absoluteFilePath(argument));
}

// The extension is lowered with LowerAscii before the comparison, so ext is given in lower case
// with its dot, and "X.QHC" passes.
bool hasExtension(const QString& path, QStringView ext)
{
    return LowerAscii(ExtractFileExt(path)) == ext;
}

} // namespace

bool IsCollectionCommandLine(const QStringList& args)
{
    // The comparison is exact, so only the table's spelling counts, and an empty list is never a
    // collection command line.
    return !args.isEmpty() && args.first() == BatchOptionOf(BatchOptionId::Collection).name;
}

CollectionCommandLine ParseCollectionCommandLine(const QStringList& args, const QString& workingDir)
{
    CollectionCommandLine result;
    CollectionSettings& s = result.settings;
    // Returns a copy of result with the problem set; settings already filled stay in it, so
    // callers must test problem before using them.
    const auto refuse = [&](const QString& problem) {
        result.problem = problem;
        return result;
    };

    // value() gives an empty string when there is no second argument, and that is refused like a
    // missing file; an option in that place is refused too.
    const QString out = args.value(1);
    if (out.isEmpty() || out.startsWith(u'-'))
        return refuse(QStringLiteral("--collection needs the collection file to write (OUT.qhc)"));
    if (!hasExtension(out, u".qhc"))
        return refuse(QStringLiteral("the collection file \"%1\" does not end in .qhc").arg(out));
    const QDir working(workingDir);
    // Resolved against the working directory and cleaned, so the collection folder below is
    // absolute.
    s.EdQHC = QDir::cleanPath(working.absoluteFilePath(out));
    const QDir collectionFolder(QFileInfo(s.EdQHC).absolutePath());

    // The field each option sets: text (a path field is written relative to the
    // collection's folder) or a switch that turns a feature off.
    struct Field {
        BatchOptionId option;
        QString CollectionSettings::*text;
        bool isPath;
        // A row sets either text, for an option with a value, or turnedOff, for a switch. The loop
        // chooses between them by the option's takesValue, so the row's null member must match
        // that.
        bool CollectionSettings::*turnedOff;
    };
    static const Field fields[] = {
        {BatchOptionId::Title, &CollectionSettings::edTitle, false, nullptr},
        {BatchOptionId::Icon, &CollectionSettings::edIcon, true, nullptr},
        {BatchOptionId::AboutMenuText, &CollectionSettings::edAboutMenuText, false, nullptr},
        {BatchOptionId::AboutDialogText, &CollectionSettings::edAboutDialogText, true, nullptr},
        {BatchOptionId::StartPage, &CollectionSettings::edStartPageUrl, false, nullptr},
        {BatchOptionId::HomePage, &CollectionSettings::edHomePageUrl, false, nullptr},
        {BatchOptionId::CacheDirectory, &CollectionSettings::edCacheDirectory, false, nullptr},
        {BatchOptionId::NoDocumentationManager, nullptr, false, &CollectionSettings::cbEnableDocumentationManager},
        {BatchOptionId::NoAddressBar, nullptr, false, &CollectionSettings::cbEnableAddressBar},
        {BatchOptionId::NoFilterFunctionality, nullptr, false, &CollectionSettings::cbEnableFilterFunctionality},
        {BatchOptionId::NoFullTextSearchFallback, nullptr, false, &CollectionSettings::cbEnableFullTextSearchFallback},
    };

    // Starts after "--collection" and OUT.qhc; arguments are taken in order, and the first bad one
    // ends the parse.
    for (qsizetype i = 2; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Anything not starting with "-" is a help file; a repeated one is added again, in
        // command-line order.
        if (!arg.startsWith(u'-')) {
            if (!hasExtension(arg, u".qch"))
                return refuse(QStringLiteral("the help file \"%1\" does not end in .qch").arg(arg));
            s.lbCollectionFiles << projectPath(arg, working, collectionFolder);
            continue;
        }
        // Names as given, case included; the collection file is named once, first.
        const BatchOption* option = FindBatchOption(arg, BatchDoor::Collection);
        // A null option, or one the door takes but the table has no row for, leaves field at the
        // end, so both are reported as unknown.
        const auto field = std::find_if(std::begin(fields), std::end(fields),
                                        [&](const Field& f) { return option && f.option == option->id; });
        if (field == std::end(fields))
            return refuse(QStringLiteral("unknown option \"%1\"").arg(arg));
        if (!option->takesValue()) {
            // A switch writes false into its enable flag, so repeating it changes nothing.
            s.*field->turnedOff = false;
            continue;
        }
        // The option is the last argument, so there is nothing to take as its value.
        if (i + 1 >= args.size())
            return refuse(QStringLiteral("%1 needs a value").arg(arg));
        // The next argument is the value whatever it looks like: "--title -x" sets the title "-x".
        // A repeated option keeps its last value.
        const QString& value = args[++i];
        // An empty path value stays empty instead of being made relative, which would name the
        // working directory.
        s.*field->text = field->isPath && !value.isEmpty() ? projectPath(value, working, collectionFolder) : value;
    }
    // Checked after the loop, so options may come before or after the help files.
    if (s.lbCollectionFiles.isEmpty())
        return refuse(QStringLiteral("--collection needs at least one help file (FILE.qch)"));
    return result;
}

QString CollectionUsageText()
{
    // The synopsis is built from the option table, so it follows new rows; the rest is fixed text.
    return BatchSynopsis(BatchDoor::Collection, QStringLiteral("Usage: tarvel "))
           + QStringLiteral("\n"
                            "Builds a Qt help collection file (.qhc) of the Qt help files for Qt Assistant:\n"
                            "writes the collection project OUTPUT.qhcp beside it and runs qhelpgenerator.\n"
                            "The help files, the icon and the about text file are named in the project\n"
                            "relative to the collection's folder; relative paths start at the working\n"
                            "directory. OUTPUT.qhc is replaced only when qhelpgenerator succeeded, and\n"
                            "Qt Assistant's own copy of the collection is then deleted.\n"
                            "\n"
                            "Exit status: 0 when the .qhc was produced, 1 after an error, the exit status\n"
                            "of qhelpgenerator when it failed, 2 for a command line that is refused.\n");
}

int RunCollectionBatch(int argc, char** argv)
{
    // Ignoring SIGPIPE makes a write to a closed pipe fail with an error instead of ending the
    // process, so writeFailed can report it.
    std::signal(SIGPIPE, SIG_IGN);
    TerminationSignals::install();
    QCoreApplication app(argc, argv);
    // mid(1) drops the program path, since the parser expects "--collection" first.
    const QStringList args = app.arguments().mid(1);

    CollectionCommandLine commandLine = ParseCollectionCommandLine(args, QDir::currentPath());
    if (!commandLine.problem.isEmpty()) {
        const QByteArray text =
            (QStringLiteral("tarvel: %1\n\n").arg(commandLine.problem) + CollectionUsageText()).toUtf8();
        // The refusal and the usage go to standard error; the run's log goes to standard output.
        WriteAll(STDERR_FILENO, text.constData(), text.size());
        return 2;
    }
    CollectionSettings& settings = commandLine.settings;
    // An empty stored setting starts discovery. No callback is passed, since there is no window to
    // keep responsive.
    settings.EdQtHelpGenerator = FindQtHelpGenerator(DefaultGeneratorPlaces(ReadStoredSettings().qhelpgenerator));

    BatchHost host(STDOUT_FILENO);
    // Stays 1 when the generator is missing or a signal came before the run.
    int status = 1;
    if (settings.EdQtHelpGenerator.isEmpty()) {
        host.ReportError(QStringLiteral("qhelpgenerator not found."), true);
    } else if (!TerminationSignals::received()) {
        CollectionFileList list;
        // The list turns the help files into the text that DoCreateCollection takes.
        list.setEntries(settings.lbCollectionFiles);
        CollectionRun run(settings, host);
        run.DoCreateCollection(settings.EdQHC, list.text(), true, false);
        status = run.resultCode();
    }

    // The new collection replaced the old one as the run's last act: a signal
    // after that changes nothing; one before it, also before the run began,
    // ends the process by that signal.
    if (const int signal = status == 0 ? 0 : TerminationSignals::received()) {
        // Reached only when status is not 0 and received() gave a nonzero signal; the process then
        // ends by that signal instead of returning.
        host.ReportError(QStringLiteral("Stopped by %1").arg(TerminationSignals::name(signal)), true);
        TerminationSignals::endBySignal(signal);
    }
    // A failed write of the log overrides any status with 1: a generator failure of 3 with a
    // broken standard output exits 1, and so does a success.
    return host.writeFailed() ? 1 : status;
}

} // namespace tarvel
