#pragma once
// What the conversion run and the collection run share: the host they report to,
// their result and error state, and their answers to the generator's events.

#include "qthelp/run/RunHost.h"

#include <QString>

namespace tarvel {

class HostedRun {
public:
    // 0 after success; the generator's exit code when it failed; otherwise 1 (an
    // error line, or the host stopped the run).
    int resultCode() const { return m_resultCode; }

    // The generator's events: a line of its output, a failure to run, its end.
    void ConsoleLine(const QString& line);
    void ConsoleError(const QString& message);
    void ConsoleDone(int exitCode);

protected:
    explicit HostedRun(RunHost& host) : m_host(host) {}
    ~HostedRun() = default;

    void report(const QString& line);
    // An error line: the run fails (with 1 unless it failed with a code before).
    void error(const QString& line);
    // The host lets the run go on; a run that was stopped stays stopped and fails.
    bool mayGoOn(RunStage stage);

    RunHost& m_host;
    int m_resultCode = 0;
    bool m_errorReported = false; // ErrorReported: the run stops at its next step
    bool m_stopped = false;       // the host said no
};

} // namespace tarvel
