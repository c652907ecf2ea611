#pragma once
// SIGINT, SIGTERM and SIGHUP as a request to stop: the handler only notes the
// signal and writes a byte into a pipe that an event loop can watch, so that a
// run can stop its generator, remove its files and then end by the same signal.

#include <QString>

namespace tarvel::TerminationSignals {

// Installs the handler for each of the three signals that is not ignored (a
// signal ignored by whoever started us, as nohup does with SIGHUP, stays
// ignored). Call once, early, on the main thread.
void install();

// The first of the signals that arrived, or 0.
int received();

// The signal's name as the log says it: "SIGINT", "SIGTERM", "SIGHUP", else
// "signal N".
QString name(int signal);

// The read end of the pipe that becomes readable when a signal arrived; -1
// before install().
int wakeFd();

// Empties the pipe, so that a watcher is woken again only by a new signal.
void drainWake();

// Meant for a child process between fork and exec: the signals get their default
// action again where we changed it, and none stays blocked. Async-signal-safe.
void resetForChild();

// Ends the process by the signal, with its default action, so that whoever
// started us sees how we ended (a shell reports 128 + the number).
[[noreturn]] void endBySignal(int signal);

} // namespace tarvel::TerminationSignals
