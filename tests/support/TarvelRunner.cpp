#include "support/TarvelRunner.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvel::test {

namespace {

// A file descriptor that closes itself.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// Reads what the pipe holds now into bytes; false once the pipe is at its end.
bool readAvailable(int fd, QByteArray& bytes)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && errno == EAGAIN;
    }
}

// Whether the process has ended, leaving it for wait4 to collect.
bool hasEnded(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

} // namespace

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
    Result r;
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
    std::vector<QByteArray> argBytes{QFile::encodeName(program)};
    for (const QString& a : args)
        argBytes.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& b : argBytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envBytes;
    for (const QString& e : env.toStringList())
        envBytes.push_back(e.toUtf8());
    std::vector<char*> envp;
    for (QByteArray& b : envBytes)
        envp.push_back(b.data());
    envp.push_back(nullptr);

    // The program's path, as QProcess finds it: a bare name on PATH.
    QString path = program;
    if (!program.contains(u'/'))
        path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        r.err = "cannot start " + program.toUtf8() + ": not found on PATH";
        return r;
    }
    const QByteArray pathBytes = QFile::encodeName(path);
    const QByteArray workingDir = QFile::encodeName(m_workingDir);

    // Standard input is empty; output and errors come back through pipes, or
    // output goes to a file, or nowhere. A last pipe tells why the program could
    // not start; exec closes it.
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    int startPipe[2] = {-1, -1};
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0 || ::pipe2(startPipe, O_CLOEXEC) != 0) {
        r.err = QByteArray("cannot make pipes: ") + std::strerror(errno);
        return r;
    }
    Fd outRead(outPipe[0]), outWrite(outPipe[1]), errRead(errPipe[0]), errWrite(errPipe[1]);
    Fd startRead(startPipe[0]), startWrite(startPipe[1]);
    Fd outFile;
    if (!m_stdoutFile.isEmpty()) {
        outFile.reset(
            ::open(QFile::encodeName(m_stdoutFile).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (outFile.get() < 0) {
            r.err = "cannot open " + QFile::encodeName(m_stdoutFile) + ": " + std::strerror(errno);
            return r;
        }
    }
    const int outTarget = m_closeStdout ? -1 : outFile.get() >= 0 ? outFile.get() : outWrite.get();

    QElapsedTimer clock;
    clock.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child: only async-signal-safe calls from here on. A session of its
        // own: no terminal to write to, and a process group that a test can
        // signal as a terminal would. Started as from a terminal's foreground,
        // whatever the test runner ignores or blocks (exec resets the handlers).
        ::setsid();
        struct sigaction byDefault = {};
        byDefault.sa_handler = SIG_DFL;
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            ::sigaction(signal, &byDefault, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        int error = 0;
        if (input < 0 || ::dup2(input, STDIN_FILENO) < 0)
            error = errno;
        if (outTarget < 0)
            ::close(STDOUT_FILENO);
        else if (error == 0 && ::dup2(outTarget, STDOUT_FILENO) < 0)
            error = errno;
        if (error == 0 && ::dup2(errWrite.get(), STDERR_FILENO) < 0)
            error = errno;
        if (error == 0 && !workingDir.isEmpty() && ::chdir(workingDir.constData()) != 0)
            error = errno;
        if (error == 0) {
            ::execve(pathBytes.constData(), argv.data(), envp.data());
            error = errno;
        }
        [[maybe_unused]] const ssize_t told = ::write(startWrite.get(), &error, sizeof error);
        ::_exit(127);
    }
    const int forkError = errno;
    outWrite.reset();
    errWrite.reset();
    outFile.reset();
    startWrite.reset();
    if (pid < 0) {
        r.err = "cannot start " + pathBytes + ": " + std::strerror(forkError);
        return r;
    }
    int startError = 0;
    ssize_t told = 0;
    while ((told = ::read(startRead.get(), &startError, sizeof startError)) < 0 && errno == EINTR) {
    }
    if (told > 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        r.err = "cannot start " + pathBytes + ": " + std::strerror(startError);
        return r;
    }
    if (whileRunning)
        whileRunning(pid);

    // Read both pipes until the program ends; a child it leaves behind may keep
    // them open, so the end of the program, not of the pipes, ends the wait.
    Fd ended(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    for (int fd : {outRead.get(), errRead.get()})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    bool outOpen = true, errOpen = true;
    for (;;) {
        const bool gone = hasEnded(pid);
        if (outOpen)
            outOpen = readAvailable(outRead.get(), r.out);
        if (errOpen)
            errOpen = readAvailable(errRead.get(), r.err);
        if (gone)
            break;
        const qint64 left = m_timeoutMs < 0 ? -1 : m_timeoutMs - clock.elapsed();
        if (m_timeoutMs >= 0 && left <= 0) {
            ::kill(pid, SIGKILL);
            r.timedOut = true;
            break;
        }
        pollfd waits[3];
        nfds_t count = 0;
        for (const auto& [fd, open] : {std::pair{outRead.get(), outOpen}, std::pair{errRead.get(), errOpen}})
            if (open)
                waits[count++] = {fd, POLLIN, 0};
        if (ended.get() >= 0)
            waits[count++] = {ended.get(), POLLIN, 0};
        // Without a process descriptor (an old kernel), look again every few milliseconds.
        const int slice = ended.get() >= 0 ? 1000 : 5;
        ::poll(waits, count, left < 0 ? slice : static_cast<int>(std::min<qint64>(left, slice)));
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    r.seconds = clock.nsecsElapsed() / 1e9;
    r.cpuSeconds =
        usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    r.peakKiB = usage.ru_maxrss;
    if (r.timedOut)
        return r;
    if (WIFEXITED(status))
        r.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    if (!m_stdoutFile.isEmpty()) {
        QFile file(m_stdoutFile);
        if (file.open(QIODevice::ReadOnly))
            r.out = file.readAll();
    }
    return r;
}

} // namespace tarvel::test
