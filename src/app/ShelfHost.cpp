#include "app/ShelfHost.h"

#include "util/FileSystem.h"
#include "util/LogQuote.h"
#include "util/TerminationSignals.h"

#include <cerrno>
#include <unistd.h>

namespace tarvel {

ShelfLog::~ShelfLog()
{
    if (m_logFd >= 0)
        ::close(m_logFd);
}

bool ShelfLog::writeToConsole(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    return WriteAll(m_consoleFd, bytes.constData(), bytes.size());
}

bool ShelfLog::openLogFile(const QString& path)
{
    const std::lock_guard guard(m_lock);
    m_logPath = path;
    QString why;
    m_logFd = OpenLogFile(path, &why);
    if (m_logFd >= 0)
        return true;
    writeToConsole(QStringLiteral("Warning: cannot write the log file \"%1\" (%2); the log follows here")
                       .arg(QuoteForLog(path), why));
    return false;
}

void ShelfLog::line(const QString& text)
{
    // One write per line under the lock: lines of runs at once never mix.
    const std::lock_guard guard(m_lock);
    bool ok = true;
    QString why;
    if (m_logFd >= 0) {
        const QByteArray bytes = text.toUtf8() + '\n';
        errno = 0;
        ok = WriteAll(m_logFd, bytes.constData(), bytes.size());
        if (!ok)
            why = LastErrorText();
    } else {
        ok = writeToConsole(text);
    }
    if (!ok && !m_writeFailed) {
        m_writeFailed = true;
        if (m_logFd >= 0)
            writeToConsole(QStringLiteral("Cannot write the log file \"%1\" (%2)").arg(QuoteForLog(m_logPath), why));
    }
}

bool ShelfLog::writeFailed() const
{
    const std::lock_guard guard(m_lock);
    return m_writeFailed;
}

void ShelfHost::ReportError(const QString& line, bool isError)
{
    if (isError && m_firstError.isEmpty())
        m_firstError = line;
    m_log.line(line.isEmpty() ? m_name + u':' : m_name + QStringLiteral(": ") + line);
}

bool ShelfHost::mayGoOn(RunStage stage)
{
    Q_UNUSED(stage);
    return !m_log.writeFailed() && TerminationSignals::received() == 0;
}

} // namespace tarvel
