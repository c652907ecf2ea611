#include "util/TerminationSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace tarvel::TerminationSignals {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> g_received{0};
// Written by the handler, which may run on any thread; set once by install().
int g_pipe[2] = {-1, -1};
// Which of kSignals got our handler (index as in kSignals).
bool g_installed[3] = {false, false, false};

static_assert(std::atomic<int>::is_always_lock_free, "the handler may only use lock-free atomics");

void onSignal(int signal)
{
    const int savedErrno = errno;
    int expected = 0;
    g_received.compare_exchange_strong(expected, signal);
    if (g_pipe[1] >= 0) {
        const char byte = 1;
        // A full pipe already holds a wake-up; nothing else to do.
        [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

void install()
{
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_pipe[0] = g_pipe[1] = -1;
    for (int i = 0; i < 3; ++i) {
        struct sigaction old {};
        if (::sigaction(kSignals[i], nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // Interrupted reads and writes go on; the flag is looked at between steps.
        action.sa_flags = SA_RESTART;
        g_installed[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

int received()
{
    return g_received.load();
}

int wakeFd()
{
    return g_pipe[0];
}

void drainWake()
{
    if (g_pipe[0] < 0)
        return;
    char buffer[64];
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
}

void resetForChild()
{
    for (int i = 0; i < 3; ++i)
        if (g_installed[i])
            ::signal(kSignals[i], SIG_DFL);
    // The batch entry ignores SIGPIPE for its own writes; a child writing into a
    // closed pipe should end as programs normally do.
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

void endBySignal(int signal)
{
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Not reached unless the signal could not end us.
    std::_Exit(128 + signal);
}

QString name(int signal)
{
    switch (signal) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

} // namespace tarvel::TerminationSignals
