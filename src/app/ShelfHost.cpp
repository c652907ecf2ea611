/*
 * Keeps the shelf's output whole by putting one mutex around a single shared BatchHost, and gives
 * each run a host that puts its help's name before every line and remembers the run's first error
 * line.
 */
#include "app/ShelfHost.h"

#include "util/TerminationSignals.h"

namespace tarvel {

bool ShelfLog::openLogFile(const QString& path)
{
    const std::lock_guard guard(m_lock);
    return m_out.openLogFile(path);
}

void ShelfLog::line(const QString& text)
{
    // One write per line under the lock: lines of runs at once never mix.
    const std::lock_guard guard(m_lock);
    m_out.ReportError(text, false);
}

bool ShelfLog::writeFailed() const
{
    const std::lock_guard guard(m_lock);
    return m_out.writeFailed();
}

void ShelfHost::ReportError(const QString& line, bool isError)
{
    if (isError && m_firstError.isEmpty())
        m_firstError = line;
    // An empty line still names its help, as "alpha.chm:", with no trailing space.
    m_log.line(line.isEmpty() ? m_name + u':' : m_name + QStringLiteral(": ") + line);
}

bool ShelfHost::mayGoOn(RunStage stage)
{
    Q_UNUSED(stage);
    // Every stage gets the same answer: a failed log write or a received signal stops all runs
    // that share this log.
    return !m_log.writeFailed() && TerminationSignals::received() == 0;
}

} // namespace tarvel
