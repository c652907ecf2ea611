/*
 * Checks that installing the handlers leaves an inherited SIG_IGN alone, that the first
 * termination signal is the one recorded, that a signal makes the wake descriptor readable until
 * drainWake empties it, and that endBySignal ends the process with that same signal.
 */
#include "util/TerminationSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <unistd.h>

using namespace tarvel;

TEST(TerminationSignals, ASignalIsNotedAndWakesTheLoopButAnIgnoredOneStaysIgnored)
{
    // As under nohup: whoever started us ignores SIGHUP.
    std::signal(SIGHUP, SIG_IGN);
    TerminationSignals::install();
    struct sigaction hup {};
    ::sigaction(SIGHUP, nullptr, &hup);
    EXPECT_EQ(hup.sa_handler, SIG_IGN);

    ASSERT_GE(TerminationSignals::wakeFd(), 0);
    EXPECT_EQ(TerminationSignals::received(), 0);
    ::raise(SIGTERM);
    ::raise(SIGINT);
    // The later SIGINT does not replace SIGTERM.
    EXPECT_EQ(TerminationSignals::received(), SIGTERM) << "the first signal counts";

    pollfd wake{TerminationSignals::wakeFd(), POLLIN, 0};
    EXPECT_EQ(::poll(&wake, 1, 0), 1) << "the pipe is readable";
    TerminationSignals::drainWake();
    EXPECT_EQ(::poll(&wake, 1, 0), 0) << "and empty again after draining";
}

TEST(TerminationSignals, TheProcessEndsByTheSignalItself)
{
    // EXPECT_EXIT runs the call in a child process, so the test binary itself survives the kill.
    EXPECT_EXIT(TerminationSignals::endBySignal(SIGTERM), ::testing::KilledBySignal(SIGTERM), "");
}
