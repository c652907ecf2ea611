#include "app/BatchLog.h"

#include "app/Console.h"

namespace tarvel {

bool BatchLog::openLogFile(const QString& path)
{
    m_logFile.close();
    m_logFile.setFileName(path);
    return m_logFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
}

void BatchLog::writeLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    const bool ok = m_logFile.isOpen() ? m_logFile.write(bytes) == bytes.size()
                                       : WriteAll(m_fd, bytes.constData(), bytes.size());
    if (!ok && !m_writeFailed) {
        // A lost log line is a failed run: stop it at its next check.
        m_writeFailed = true;
        ErrorReported = true;
    }
}

} // namespace tarvel
