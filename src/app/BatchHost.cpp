#include "app/BatchHost.h"

#include "app/Console.h"
#include "util/FileSystem.h"
#include "util/LogQuote.h"
#include "util/TerminationSignals.h"

#include <cerrno>
#include <unistd.h>

namespace tarvel {

BatchHost::~BatchHost()
{
    if (m_logFd >= 0)
        ::close(m_logFd);
}

bool BatchHost::openLogFile(const QString& path)
{
    if (m_logFd >= 0)
        ::close(m_logFd);
    m_logPath = path;
    QString why;
    m_logFd = OpenLogFile(path, &why);
    if (m_logFd >= 0)
        return true;
    // The log stays on the console; say so there, or the build script looks for
    // a file that never comes.
    writeToConsole(QStringLiteral("Warning: cannot write the log file \"%1\" (%2); the log follows here")
                       .arg(QuoteForLog(path), why));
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
    QString why;
    if (m_logFd >= 0) {
        const QByteArray bytes = line.toUtf8() + '\n';
        errno = 0;
        ok = WriteAll(m_logFd, bytes.constData(), bytes.size());
        if (!ok)
            why = LastErrorText();
    } else {
        ok = writeToConsole(line);
    }
    if (!ok && !m_writeFailed) {
        // A lost log line is a failed run: it stops at its next question.
        m_writeFailed = true;
        if (m_logFd >= 0)
            writeToConsole(QStringLiteral("Cannot write the log file \"%1\" (%2)").arg(QuoteForLog(m_logPath), why));
    }
}

bool BatchHost::mayGoOn(RunStage stage)
{
    Q_UNUSED(stage);
    return !m_writeFailed && TerminationSignals::received() == 0;
}

} // namespace tarvel
