#pragma once
// The log of a batch run: UTF-8 lines to the console output or to the log file.

#include "util/RunLog.h"

#include <QFile>

namespace tarvel {

class BatchLog : public RunLog {
public:
    explicit BatchLog(int outputFd) : m_fd(outputFd) {}

    bool openLogFile(const QString& path) override;

    // A line could not be written; the run is then stopped as after an error.
    bool writeFailed() const { return m_writeFailed; }

protected:
    void writeLine(const QString& line) override;

private:
    int m_fd;
    QFile m_logFile;
    bool m_writeFailed = false;
};

} // namespace tarvel
