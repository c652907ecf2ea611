#include "support/TarvelRunner.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>

#include <csignal>
#include <unistd.h>

namespace tarvel::test {

TarvelRunner::TarvelRunner(const QString& generator) : m_tmpDir(m_tmp.path())
{
    if (!generator.isEmpty())
        QSettings(settingsFile(), QSettings::IniFormat).setValue(QStringLiteral("qhelpgenerator"), generator);
}

QString TarvelRunner::settingsFile() const
{
    return m_config.path() + QStringLiteral("/BRELLIN/Tarvel.conf");
}

QStringList TarvelRunner::tmpLeftovers() const
{
    return m_tmpDir.isEmpty() ? QStringList() : FolderEntries(m_tmpDir);
}

std::string TarvelRunner::Result::describe() const
{
    std::string how = timedOut ? "timed out"
                      : signal ? "ended by signal " + std::to_string(signal)
                               : "exit code " + std::to_string(exitCode);
    return how + "\nstdout:\n" + out.toStdString() + "\nstderr:\n" + err.toStdString();
}

TarvelRunner::Result TarvelRunner::run(const QStringList& args, const WhileRunning& whileRunning) const
{
    return runProgram(tarvelExe(), args, whileRunning);
}

TarvelRunner::Result TarvelRunner::runChminfo(const QStringList& args) const
{
    return runProgram(chminfoExe(), args);
}

TarvelRunner::Result TarvelRunner::runProgram(const QString& program, const QStringList& args,
                                              const WhileRunning& whileRunning) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display: a batch run needs none, and the window must not open by mistake.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_data.path());
    if (!m_tmpDir.isEmpty())
        env.insert(QStringLiteral("TMPDIR"), m_tmpDir);
    for (auto it = m_env.cbegin(); it != m_env.cend(); ++it) {
        if (it.value().isNull())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }

    QProcess p;
    p.setProcessEnvironment(env);
    if (!m_workingDir.isEmpty())
        p.setWorkingDirectory(m_workingDir);
    if (!m_stdoutFile.isEmpty())
        p.setStandardOutputFile(m_stdoutFile);
    // A session of its own: no terminal to write to, and a process group that a
    // test can signal as a terminal would. Started as from a terminal's
    // foreground, whatever the test runner ignores or blocks.
    const bool closeStdout = m_closeStdout;
    p.setChildProcessModifier([closeStdout] {
        ::setsid();
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            ::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (closeStdout)
            ::close(STDOUT_FILENO);
    });
    p.start(program, args);
    Result r;
    if (!p.waitForStarted()) {
        r.err = "cannot start " + program.toUtf8() + ": " + p.errorString().toUtf8();
        return r;
    }
    if (whileRunning)
        whileRunning(p.processId());
    if (!p.waitForFinished(m_timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.timedOut = true;
    } else if (p.exitStatus() == QProcess::NormalExit) {
        r.exitCode = p.exitCode();
    } else {
        // For a process that a signal ended, Qt gives the signal's number as the code.
        r.signal = p.exitCode();
    }
    if (m_stdoutFile.isEmpty()) {
        r.out = p.readAllStandardOutput();
    } else {
        QFile file(m_stdoutFile);
        if (file.open(QIODevice::ReadOnly))
            r.out = file.readAll();
    }
    r.err += p.readAllStandardError();
    return r;
}

} // namespace tarvel::test
