#include "app/BatchHost.h"

#include "app/Console.h"
#include "util/TerminationSignals.h"

namespace tarvel {

bool BatchHost::openLogFile(const QString& path)
{
    m_logFile.close();
    m_logFile.setFileName(path);
    return m_logFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
}

void BatchHost::ReportError(const QString& line, bool isError)
{
    Q_UNUSED(isError); // a batch log carries no marks; the exit status tells failure
    const QByteArray bytes = line.toUtf8() + '\n';
    const bool ok = m_logFile.isOpen() ? m_logFile.write(bytes) == bytes.size()
                                       : WriteAll(m_fd, bytes.constData(), bytes.size());
    // A lost log line is a failed run: it stops at its next question.
    if (!ok)
        m_writeFailed = true;
}

bool BatchHost::mayGoOn(RunStage stage)
{
    Q_UNUSED(stage);
    return !m_writeFailed && TerminationSignals::received() == 0;
}

} // namespace tarvel
