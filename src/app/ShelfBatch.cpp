/*
 * Converts several help files in one run. It checks the command line and the files it names, plans
 * every member before anything is written, converts members on worker threads that share one log,
 * prints a summary, and may then build a collection of the Qt help files produced. Termination
 * signals are checked before each member and before the collection, so a stopped batch skips the
 * rest and ends through finish. The exit status comes from finish, which turns a failed log write
 * into 1.
 */
#include "app/ShelfBatch.h"

#include "app/BatchCommandLine.h"
#include "app/Console.h"
#include "app/GeneratorDiscovery.h"
#include "app/SettingsStore.h"
#include "app/ShelfCommandLine.h"
#include "app/ShelfHost.h"
#include "app/ShelfPlan.h"
#include "app/Usage.h"
#include "qthelp/collection/CollectionFileList.h"
#include "qthelp/collection/CollectionProject.h"
#include "qthelp/run/CollectionRun.h"
#include "qthelp/run/ConversionRun.h"
#include "util/FileSystem.h"
#include "util/LogQuote.h"
#include "util/TerminationSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace tarvel {

namespace {

// What became of one help.
struct ShelfResult {
    bool converted = false;
    QString why; // the first error line, when it failed
    qint64 files = 0;
    qint64 contents = 0;
    qint64 keywords = 0;
    bool losses = false; // files of the help could not be read
};

// Converts one planned member with a host named after it. A member the plan already refused
// reports its problem and is not run. After a termination signal or a failed log write, the
// remaining members are skipped with a "stopped" reason. A run that failed without reporting any
// error gets "stopped" as its reason.
ShelfResult convert(const ShelfPlan& plan, size_t index, ShelfLog& log)
{
    const ShelfMember& member = plan.members[index];
    ShelfHost host(log, member.name);
    ShelfResult result;
    if (!member.problem.isEmpty()) {
        host.ReportError(member.problem, true);
        result.why = member.problem;
        return result;
    }
    if (TerminationSignals::received() != 0 || log.writeFailed()) {
        result.why = QStringLiteral("not converted: the batch was stopped");
        return result;
    }
    ConversionRun run(member.settings, host);
    run.Shelf = plan.linksFor(index);
    run.run();
    // Only result code 0 counts as converted. The counts are read from the run whether it
    // succeeded or not.
    result.converted = run.resultCode() == 0;
    result.why = host.firstError();
    if (!result.converted && result.why.isEmpty())
        result.why = QStringLiteral("stopped");
    result.files = run.filesWritten();
    result.contents = run.contentsWritten();
    result.keywords = run.keywordsWritten();
    result.losses = run.losses().any();
    return result;
}

// Runs the conversions, jobs at a time, each on a thread of its own (one that
// runs Qt's generator waits for it in an event loop there).
std::vector<ShelfResult> convertAll(const ShelfPlan& plan, int jobs, ShelfLog& log)
{
    std::vector<ShelfResult> results(plan.members.size());
    // The shared counter hands out indices. Each fetch-and-increment gives one thread a member no
    // other thread gets, so each results slot is written by exactly one thread. With 5 members and
    // 2 jobs, the threads take 0 and 1, whichever finishes first takes 2, and so on until the
    // index passes the end.
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < plan.members.size(); i = next++)
            results[i] = convert(plan, i, log);
    };
    std::vector<std::unique_ptr<QThread>> threads;
    for (int j = 0; j < jobs; ++j) {
        threads.emplace_back(QThread::create(work));
        threads.back()->start();
    }
    // Every thread is waited for before returning, which keeps plan, results and log, captured by
    // reference, alive while the threads use them.
    for (const std::unique_ptr<QThread>& thread : threads)
        thread->wait();
    return results;
}

// The collection of the Qt help files that were produced; true when it was written.
bool writeCollection(const ShelfCommandLine& commandLine, const QStringList& produced, const QString& generator,
                     ShelfLog& log)
{
    ShelfHost host(log, QFileInfo(commandLine.collection).fileName());
    // An empty list of produced files or a missing generator each report an error and leave the
    // collection unwritten.
    if (produced.isEmpty()) {
        host.ReportError(QStringLiteral("No Qt help file was produced: the collection is not written"), true);
        return false;
    }
    if (generator.isEmpty()) {
        host.ReportError(QStringLiteral("qhelpgenerator not found."), true);
        return false;
    }
    CollectionSettings settings;
    settings.EdQHC = commandLine.collection;
    settings.EdQtHelpGenerator = generator;
    settings.edTitle = commandLine.title;
    // Named relative to the collection's folder, as the collection command does.
    const QDir folder(QFileInfo(commandLine.collection).absolutePath());
    // Paths are made relative to the collection's folder: with /out/all.qhc, the file /out/a.qch
    // is listed as "a.qch".
    for (const QString& qch : produced)
        settings.lbCollectionFiles << folder.relativeFilePath(qch);
    CollectionFileList list;
    list.setEntries(settings.lbCollectionFiles);
    CollectionRun run(settings, host);
    run.DoCreateCollection(settings.EdQHC, list.text(), true, false);
    // Any nonzero result code counts as not written, and no success line is logged then.
    if (run.resultCode() != 0)
        return false;
    host.ReportError(QStringLiteral("Help collection written: %1 Qt help files").arg(produced.size()), false);
    return true;
}

} // namespace

int RunShelfBatch(int argc, char** argv)
{
    // With SIGPIPE ignored, writing to a pipe whose reader has gone fails the write instead of
    // ending the process. The failure then shows in log.writeFailed and gives status 1.
    std::signal(SIGPIPE, SIG_IGN);
    TerminationSignals::install();
    QCoreApplication app(argc, argv);
    const QStringList args = DecodeArguments(argc, argv);

    const ConsoleOutput console = PlainConsole();
    ShelfLog log(console.fd);
    // Every exit after the log exists goes through finish. It reports a termination signal if one
    // arrived and passes it to endBySignal. It closes the console descriptor when this run owns
    // it. A failed log write overrides the status with 1.
    const auto finish = [&](int status) {
        if (const int signal = TerminationSignals::received()) {
            log.line(QStringLiteral("Stopped by %1").arg(TerminationSignals::name(signal)));
            TerminationSignals::endBySignal(signal);
        }
        if (console.ownsFd)
            ::close(console.fd);
        return log.writeFailed() ? 1 : status;
    };
    if (const QString bad = InvalidArgumentEncoding(argc, argv); !bad.isEmpty()) {
        log.line(bad);
        return finish(1);
    }
    const ShelfCommandLine commandLine = ParseShelfCommandLine(args, QDir::currentPath());
    if (!commandLine.problem.isEmpty()) {
        // A refused command line prints the problem and the usage on standard error and exits with
        // 2.
        const QByteArray text = (QStringLiteral("tarvel: %1\n\n").arg(commandLine.problem) + UsageText()).toUtf8();
        WriteAll(STDERR_FILENO, text.constData(), text.size());
        return 2;
    }
    // The log file takes every help's lines; it must be none of them, and none
    // of the files the batch writes (an output, the collection and its
    // project); no output folder may hold a help or the log.
    if (const QString problem = ShelfFilesProblem(commandLine); !problem.isEmpty()) {
        log.line(problem);
        return finish(1);
    }
    if (!commandLine.logFile.isEmpty())
        log.openLogFile(commandLine.logFile);
    for (const QString& warning : commandLine.warnings)
        log.line(warning);

    // Every help is looked at before anything is written: names that two of them
    // would share refuse the batch.
    const QString generator = FindQtHelpGenerator(DefaultGeneratorPlaces(ReadStoredSettings().qhelpgenerator));
    const ShelfPlan plan = PlanShelf(commandLine, generator);
    if (!plan.collisions.isEmpty()) {
        for (const QString& line : plan.collisions)
            log.line(line);
        log.line(QStringLiteral("Nothing is converted."));
        return finish(1);
    }
    const QDir outputFolder(commandLine.outputFolder);
    // The batch remembers whether it created the folder, so that a folder made for a batch that
    // produced nothing can be removed at the end.
    const bool madeFolder = !outputFolder.exists();
    if (madeFolder && !QDir().mkpath(commandLine.outputFolder)) {
        log.line(QStringLiteral("Cannot create the folder \"%1\"").arg(QuoteForLog(commandLine.outputFolder)));
        return finish(1);
    }
    // This catches a path that exists but is not a folder, which mkpath was never asked to create.
    if (KindOfFile(commandLine.outputFolder) != FileKind::Folder) {
        log.line(QStringLiteral("\"%1\" is not a folder").arg(QuoteForLog(commandLine.outputFolder)));
        return finish(1);
    }

    // Without -j the default is used, and the job count never exceeds the members: 3 helps with
    // "-j 8" start only 3 threads.
    const int jobs =
        std::min<int>(commandLine.jobs > 0 ? commandLine.jobs : kDefaultShelfJobs, int(plan.members.size()));
    const std::vector<ShelfResult> results = convertAll(plan, jobs, log);

    log.line(QString());
    log.line(QStringLiteral("--- Summary ---"));
    QStringList produced;
    for (size_t i = 0; i < results.size(); ++i) {
        const ShelfMember& member = plan.members[i];
        const ShelfResult& r = results[i];
        if (r.converted) {
            // produced collects the output of each converted member in member order, for the
            // summary count and the collection.
            produced << member.settings.EdQCH;
            log.line(QStringLiteral("%1: %2 into %3 (%4 files, %5 contents entries, %6 keywords)")
                         .arg(member.name,
                              r.losses ? QStringLiteral("converted with losses") : QStringLiteral("converted"),
                              member.settings.EdQCH)
                         .arg(r.files)
                         .arg(r.contents)
                         .arg(r.keywords));
        } else {
            log.line(QStringLiteral("%1: failed: %2").arg(member.name, r.why));
        }
    }
    log.line(QStringLiteral("%1 of %2 help files converted").arg(produced.size()).arg(results.size()));
    bool collected = true;
    // No collection is written after a signal or a failed log write. collected stays true when no
    // collection was asked for.
    if (!commandLine.collection.isEmpty() && TerminationSignals::received() == 0 && !log.writeFailed())
        collected = writeCollection(commandLine, produced, generator, log);
    // A folder made for nothing goes again.
    if (madeFolder && produced.isEmpty())
        QDir().rmdir(commandLine.outputFolder);
    // The status is 0 only when every member converted and any requested collection was written: 4
    // of 5 converted gives 1.
    return finish(produced.size() == qsizetype(results.size()) && collected ? 0 : 1);
}

} // namespace tarvel
