#pragma once
// The log of a batch run: UTF-8 lines to the console output or to the log file.

#include "util/RunLog.h"

#include <QFile>

namespace tarvel {

class BatchLog : public RunLog {
public:
    explicit BatchLog(int outputFd) : m_fd(outputFd) {}

    // A log file that cannot be created leaves the log on the console, with a
    // warning line there.
    bool openLogFile(const QString& path) override;

    // A line could not be written; the run is then stopped as after an error.
    bool writeFailed() const { return m_writeFailed; }

protected:
    void writeLine(const QString& line) override;

private:
    bool writeToConsole(const QString& line);

    int m_fd;
    QFile m_logFile;
    bool m_writeFailed = false;
};

} // namespace tarvel
