#include "app/BatchHost.h"

#include "app/Console.h"
#include "util/TerminationSignals.h"

namespace tarvel {

bool BatchHost::openLogFile(const QString& path)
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

bool BatchHost::writeToConsole(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    return WriteAll(m_fd, bytes.constData(), bytes.size());
}

void BatchHost::ReportError(const QString& line, bool isError)
{
    Q_UNUSED(isError); // a batch log carries no marks; the exit status tells failure
    bool ok = true;
    if (m_logFile.isOpen()) {
        const QByteArray bytes = line.toUtf8() + '\n';
        ok = m_logFile.write(bytes) == bytes.size();
    } else {
        ok = writeToConsole(line);
    }
    if (!ok && !m_writeFailed) {
        // A lost log line is a failed run: it stops at its next question.
        m_writeFailed = true;
        if (m_logFile.isOpen())
            writeToConsole(QStringLiteral("Cannot write the log file \"%1\" (%2)")
                               .arg(m_logFile.fileName(), m_logFile.errorString()));
    }
}

bool BatchHost::mayGoOn(RunStage stage)
{
    Q_UNUSED(stage);
    return !m_writeFailed && TerminationSignals::received() == 0;
}

} // namespace tarvel
