#include "app/BatchLog.h"

#include "app/Console.h"

namespace tarvel {

bool BatchLog::openLogFile(const QString& path)
{
    m_logFile.close();
    m_logFile.setFileName(path);
    if (m_logFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return true;
    // The log stays on the console; say so there, or the build script looks for
    // a file that never comes.
    writeToConsole(QStringLiteral("Warning: cannot write the log file \"%1\" (%2); the log follows here")
                       .arg(path, m_logFile.errorString()));
    return false;
}

bool BatchLog::writeToConsole(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    return WriteAll(m_fd, bytes.constData(), bytes.size());
}

void BatchLog::writeLine(const QString& line)
{
    bool ok = true;
    if (m_logFile.isOpen()) {
        const QByteArray bytes = line.toUtf8() + '\n';
        ok = m_logFile.write(bytes) == bytes.size();
    } else {
        ok = writeToConsole(line);
    }
    if (!ok && !m_writeFailed) {
        // A lost log line is a failed run: stop it at its next check.
        m_writeFailed = true;
        ErrorReported = true;
        if (m_logFile.isOpen())
            writeToConsole(QStringLiteral("Cannot write the log file \"%1\" (%2)")
                               .arg(m_logFile.fileName(), m_logFile.errorString()));
    }
}

} // namespace tarvel
