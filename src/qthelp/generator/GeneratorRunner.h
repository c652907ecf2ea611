#pragma once
// Runs one of Qt's help generators and hands its output to the log line by line,
// as the generator prints it.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace tarvel {

class GeneratorRunner {
public:
    // Called on the calling thread, in output order.
    std::function<void(const QString& line)> OnLine;   // one complete, non-empty output line
    std::function<void(const QString& error)> OnError; // the generator could not run
    std::function<void(int exitCode)> OnDone;          // exactly once, after OnError when it failed

    // Starts application with arguments in homeDirectory, standard output and
    // standard error merged, and waits for it to end without spinning: the wait
    // runs an event loop, so a window stays responsive. stopRequested is asked
    // whenever output arrives, every 100 ms and at once when SIGINT, SIGTERM or
    // SIGHUP arrives; when it says yes the generator's process group is killed.
    // The generator runs in a process group of its own (a Ctrl-C at the terminal
    // does not reach it), dies with us, and starts with no signal blocked and
    // none ignored on our account. Returns the exit code (0 when it never started).
    int Run(const QString& application, const QStringList& arguments, const QString& homeDirectory,
            const std::function<bool()>& stopRequested = {});

    // The folder in which Run makes the generator's private runtime folder
    // (XDG_RUNTIME_DIR, mode 0700, removed when the generator ends); the
    // system's temporary folder when none is set.
    void setRuntimeParent(const QString& folder) { m_runtimeParent = folder; }

    // The running generator's process id, 0 when none runs; for its own thread.
    qint64 processId() const { return m_process.processId(); }

    // coreutils' library that makes a program's standard output line-buffered
    // when preloaded; empty when the system has none.
    static QString lineBufferingLibrary();

private:
    void takeOutput(bool flush);

    QProcess m_process;
    QByteArray m_pending;
    QString m_runtimeParent;
};

} // namespace tarvel
