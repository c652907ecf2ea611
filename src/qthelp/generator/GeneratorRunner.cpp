#include "qthelp/generator/GeneratorRunner.h"

#include "util/TerminationSignals.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

#include <memory>

namespace tarvel {

namespace {

// The generator's environment: a runtime folder of its own, since Qt warns on
// every start where XDG_RUNTIME_DIR is unset (root, CI, containers) and that
// warning is not the help's; and standard output line-buffered, since the C
// library holds the output to a pipe until the generator ends, and the log of a
// long generator run would stay silent until then. The library is preloaded
// rather than the generator started through "stdbuf", so that a missing
// generator still fails to start instead of becoming stdbuf's exit status.
QProcessEnvironment generatorEnvironment(const QString& runtimeFolder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!runtimeFolder.isEmpty())
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    const QString library = GeneratorRunner::lineBufferingLibrary();
    if (!library.isEmpty()) {
        const QString preload = env.value(QStringLiteral("LD_PRELOAD"));
        env.insert(QStringLiteral("LD_PRELOAD"), preload.isEmpty() ? library : preload + u':' + library);
        env.insert(QStringLiteral("_STDBUF_O"), QStringLiteral("L"));
    }
    return env;
}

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

QString GeneratorRunner::lineBufferingLibrary()
{
    QStringList candidates = {QStringLiteral("/usr/libexec/coreutils/libstdbuf.so"),
                              QStringLiteral("/usr/lib/coreutils/libstdbuf.so"),
                              QStringLiteral("/usr/lib64/coreutils/libstdbuf.so")};
    // Beside the stdbuf program of another installation prefix.
    const QString stdbuf = QStandardPaths::findExecutable(QStringLiteral("stdbuf"));
    if (!stdbuf.isEmpty()) {
        const QString prefix = QFileInfo(QFileInfo(stdbuf).canonicalFilePath()).dir().absolutePath() + "/..";
        candidates << QDir::cleanPath(prefix + QStringLiteral("/libexec/coreutils/libstdbuf.so"))
                   << QDir::cleanPath(prefix + QStringLiteral("/lib/coreutils/libstdbuf.so"));
    }
    for (const QString& path : candidates)
        if (QFileInfo(path).isFile())
            return path;
    return QString();
}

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
    // QTemporaryDir makes its folder with mode 0700, as a runtime folder must be.
    const QString runtimeParent = m_runtimeParent.isEmpty() ? QDir::tempPath() : m_runtimeParent;
    QTemporaryDir runtimeFolder(runtimeParent + QStringLiteral("/runtime-XXXXXX"));
    m_process.setProcessEnvironment(generatorEnvironment(runtimeFolder.isValid() ? runtimeFolder.path() : QString()));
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
