#pragma once
// The one way tests and benchmarks start a program: tarvel or chminfo as a user at
// a shell starts them, or another tool the same way. Each runner has a settings
// folder of its own (naming the generator, or nothing), a data folder and a
// TMPDIR of its own, and no display; it may be given a working folder, more environment, and a look at the
// process while it runs, and a run's result tells how it ended, what it wrote and
// what it cost. Every run is a session of its own: no terminal, and a process
// group that a test can signal as a terminal would.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <string>

namespace tarvel::test {

class TarvelRunner {
public:
    // generator: the stored qhelpgenerator path of the settings; none when empty.
    explicit TarvelRunner(const QString& generator = QString());

    // XDG_CONFIG_HOME of the runs, and the settings file below it.
    QString configDir() const { return m_config.path(); }
    QString settingsFile() const;
    // XDG_DATA_HOME of the runs, where Assistant keeps its copies of collections.
    QString dataDir() const { return m_data.path(); }

    // TMPDIR of the runs: a fresh folder, unless set to another path. Empty
    // passes on this process's TMPDIR (mostly none: the program chooses).
    QString tmpDir() const { return m_tmpDir; }
    void setTmpDir(const QString& path) { m_tmpDir = path; }
    // Whatever the runs left in TMPDIR, hidden entries included.
    QStringList tmpLeftovers() const;

    // The working folder of the runs; this process's when empty.
    void setWorkingDir(const QString& path) { m_workingDir = path; }
    // More environment for the runs, e.g. QT_QPA_PLATFORM=offscreen for a display.
    void setEnv(const QString& name, const QString& value) { m_env.insert(name, value); }
    // A variable the runs do not get, e.g. XDG_RUNTIME_DIR (as for root and CI).
    void unsetEnv(const QString& name) { m_env.insert(name, QString()); }
    // Standard output goes to this file (not a pipe); Result::out reads it back.
    void setStandardOutputFile(const QString& path) { m_stdoutFile = path; }
    // The program starts with standard output closed.
    void setStandardOutputClosed(bool closed) { m_closeStdout = closed; }
    // A run that takes longer is killed (by default after ten minutes; -1: never).
    void setTimeout(int ms) { m_timeoutMs = ms; }

    struct Result {
        int exitCode = -1;     // when it exited
        int signal = 0;        // when a signal ended it
        bool timedOut = false; // it was killed after the timeout
        QByteArray out;        // standard output
        QByteArray err;        // standard error; why it did not start
        double seconds = 0;    // from the start to the end, wall clock
        double cpuSeconds = 0; // user and system time of the process, its threads and the children it waited for
        qint64 peakKiB = 0;    // the largest resident size among them
        // It ended by itself with an exit code: no signal, no timeout, it started.
        bool exited() const { return exitCode >= 0; }
        // Standard output as text: the log of a batch run.
        QString log() const { return QString::fromUtf8(out); }
        // How it ended and what it wrote, for a failure message.
        std::string describe() const;
    };
    // Called once the program has started, with its process id; the run waits
    // for the program after it returns.
    using WhileRunning = std::function<void(qint64 pid)>;

    // Runs tarvel with args and waits for it.
    Result run(const QStringList& args, const WhileRunning& whileRunning = {}) const;
    // Runs chminfo with args and waits for it.
    Result runChminfo(const QStringList& args) const;
    // Runs another program (a tool, a shell) the same way.
    Result runProgram(const QString& program, const QStringList& args, const WhileRunning& whileRunning = {}) const;

private:
    QTemporaryDir m_config;
    QTemporaryDir m_data;
    QTemporaryDir m_tmp;
    QString m_tmpDir;
    QString m_workingDir;
    QMap<QString, QString> m_env; // a null value: removed
    QString m_stdoutFile;
    bool m_closeStdout = false;
    int m_timeoutMs = 600000;
};

} // namespace tarvel::test
