#include "qthelp/GeneratorRunner.h"

#include "util/TerminationSignals.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

#include <memory>

namespace tarvel {

namespace {

// Between fork and exec, in the child: only async-signal-safe calls.
void prepareGeneratorProcess(pid_t parent)
{
    // A process group of its own: a Ctrl-C at the terminal reaches us, not the
    // generator, so that the generator ends when we stop it and not while we
    // clean up after it.
    ::setpgid(0, 0);
    // And it cannot outlive us, however we end.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
    TerminationSignals::resetForChild();
}

} // namespace

void GeneratorRunner::takeOutput(bool flush)
{
    m_pending += m_process.readAll();
    // A line ends at CR or at LF; empty lines (also the LF of CR LF) are not passed on.
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        const char c = m_pending[i];
        if (c != '\r' && c != '\n')
            continue;
        if (i > start && OnLine)
            OnLine(QString::fromUtf8(m_pending.constData() + start, i - start));
        start = i + 1;
    }
    m_pending.remove(0, start);
    if (flush && !m_pending.isEmpty()) {
        if (OnLine)
            OnLine(QString::fromUtf8(m_pending));
        m_pending.clear();
    }
}

int GeneratorRunner::Run(const QString& application, const QStringList& arguments, const QString& homeDirectory,
                         const std::function<bool()>& stopRequested)
{
    m_pending.clear();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setWorkingDirectory(homeDirectory);
    const pid_t self = ::getpid();
    m_process.setChildProcessModifier([self] { prepareGeneratorProcess(self); });

    QEventLoop loop;
    bool failedToStart = false;
    const auto checkStop = [&] {
        if (stopRequested && stopRequested() && m_process.state() != QProcess::NotRunning) {
            // The whole group: whatever the generator started ends with it.
            if (const qint64 pid = m_process.processId(); pid > 0)
                ::kill(-static_cast<pid_t>(pid), SIGKILL);
            m_process.kill();
        }
    };
    auto readConn = QObject::connect(&m_process, &QProcess::readyRead, &loop, [&] {
        takeOutput(false);
        checkStop();
    });
    auto doneConn = QObject::connect(&m_process, &QProcess::finished, &loop, [&] { loop.quit(); });
    auto errorConn = QObject::connect(&m_process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });
    QTimer stopTimer;
    QObject::connect(&stopTimer, &QTimer::timeout, &loop, checkStop);
    stopTimer.start(100);
    // A termination signal wakes the loop at once, to ask whether to stop.
    std::unique_ptr<QSocketNotifier> signalNotifier;
    if (TerminationSignals::wakeFd() >= 0) {
        signalNotifier = std::make_unique<QSocketNotifier>(TerminationSignals::wakeFd(), QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, &loop, [&] {
            TerminationSignals::drainWake();
            checkStop();
        });
    }

    m_process.start(application, arguments);
    if (m_process.state() != QProcess::NotRunning || !failedToStart)
        loop.exec();
    stopTimer.stop();
    signalNotifier.reset();
    QObject::disconnect(readConn);
    QObject::disconnect(doneConn);
    QObject::disconnect(errorConn);

    int exitCode = 0;
    if (failedToStart) {
        if (OnError)
            OnError(m_process.errorString());
    } else {
        takeOutput(true);
        if (m_process.exitStatus() == QProcess::CrashExit) {
            exitCode = 1;
            if (OnError && !(stopRequested && stopRequested()))
                OnError(QStringLiteral("the generator ended abnormally (%1)").arg(m_process.errorString()));
        } else {
            exitCode = m_process.exitCode();
        }
    }
    if (OnDone)
        OnDone(exitCode);
    return exitCode;
}

} // namespace tarvel
