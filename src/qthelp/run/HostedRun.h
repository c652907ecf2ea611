#pragma once
// What the conversion run and the collection run share: the host they report to,
// their result and error state, and their answers to the generator's events.

#include "qthelp/output/OutputHost.h"
#include "qthelp/run/RunHost.h"

#include <QString>
#include <QStringList>

namespace tarvel {

class HostedRun : public OutputHost {
public:
    // 0 after success; the generator's exit code when it failed; otherwise 1 (an
    // error line, or the host stopped the run).
    int resultCode() const { return m_resultCode; }

    // Why the run failed, for a message or a status line: its error lines, after
    // the lines of a failed generator that are not its progress steps ("Cannot
    // open documentation file ..."). Empty after success.
    QString failureReason() const { return m_failureReasons.join(u'\n'); }
    // The host said no: the run stopped where it was asked to.
    bool stopped() const { return m_stopped; }

    // The generator's events: a line of its output, a failure to run, its end.
    void ConsoleLine(const QString& line) override;
    void ConsoleError(const QString& message) override;
    void ConsoleDone(int exitCode) override;

protected:
    explicit HostedRun(RunHost& host) : m_host(host) {}
    ~HostedRun() override = default;

    // A new run: no result, no error, not stopped.
    void resetState();
    // What its output target asks of it too (OutputHost).
    void report(const QString& line) override;
    // An error line: the run fails (with 1 unless it failed with a code before).
    void error(const QString& line) override;
    // The host lets the run go on; a run that was stopped stays stopped and fails.
    bool mayGoOn(RunStage stage) override;
    bool failed() const override { return m_errorReported || m_resultCode != 0; }

    RunHost& m_host;
    int m_resultCode = 0;
    bool m_errorReported = false; // ErrorReported: the run stops at its next step
    bool m_stopped = false;       // the host said no
    QStringList m_failureReasons;
    // The generator's lines that are not progress steps, until it ends: they
    // say why it failed, if it fails.
    QStringList m_generatorNotes;
};

} // namespace tarvel
