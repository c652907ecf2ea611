#include "qthelp/run/HostedRun.h"

#include <utility>

namespace tarvel {

namespace {

// The generators print their steps as "Insert files...", "Creating collection
// file..."; what they print otherwise is a message of their own.
bool isProgressStep(const QString& line)
{
    return line.endsWith(QStringLiteral("..."));
}

} // namespace

void HostedRun::resetState()
{
    m_errorReported = false;
    m_stopped = false;
    m_resultCode = 0;
    m_failureReasons.clear();
    m_generatorNotes.clear();
}

void HostedRun::report(const QString& line)
{
    m_host.ReportError(line, false);
}

void HostedRun::error(const QString& line)
{
    m_host.ReportError(line, true);
    m_errorReported = true;
    if (m_resultCode == 0)
        m_resultCode = 1;
    m_failureReasons << line;
}

bool HostedRun::mayGoOn(RunStage stage)
{
    if (!m_stopped && !m_host.mayGoOn(stage))
        m_stopped = true;
    return !m_stopped;
}

void HostedRun::ConsoleLine(const QString& line)
{
    const QString logged = QStringLiteral("qhelpgenerator: ") + line;
    report(logged);
    if (!isProgressStep(line))
        m_generatorNotes << logged;
}

void HostedRun::ConsoleError(const QString& message)
{
    m_failureReasons << m_generatorNotes;
    m_generatorNotes.clear();
    error(QStringLiteral("qhelpgenerator: ") + message);
}

void HostedRun::ConsoleDone(int exitCode)
{
    const QStringList notes = std::exchange(m_generatorNotes, {});
    if (exitCode == 0)
        return;
    m_failureReasons << notes;
    const int resultBefore = m_resultCode;
    // Its own lines may not say that it failed; a generator that the run stopped,
    // or that crashed, is accounted for already.
    if (!m_stopped && !m_errorReported)
        error(QStringLiteral("qhelpgenerator ended with exit code %1").arg(exitCode));
    if (resultBefore == 0)
        m_resultCode = exitCode;
}

} // namespace tarvel
