#include "qthelp/run/HostedRun.h"

namespace tarvel {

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
}

bool HostedRun::mayGoOn(RunStage stage)
{
    if (!m_stopped && !m_host.mayGoOn(stage))
        m_stopped = true;
    return !m_stopped;
}

void HostedRun::ConsoleLine(const QString& line)
{
    report(QStringLiteral("qhelpgenerator: ") + line);
}

void HostedRun::ConsoleError(const QString& message)
{
    error(QStringLiteral("qhelpgenerator: ") + message);
}

void HostedRun::ConsoleDone(int exitCode)
{
    if (exitCode == 0)
        return;
    const int resultBefore = m_resultCode;
    // Its own lines may not say that it failed; a generator that the run stopped,
    // or that crashed, is accounted for already.
    if (!m_stopped && !m_errorReported)
        error(QStringLiteral("qhelpgenerator ended with exit code %1").arg(exitCode));
    if (resultBefore == 0)
        m_resultCode = exitCode;
}

} // namespace tarvel
