#pragma once
// The batch entry's side of a run: UTF-8 log lines to the console output or to the
// log file; the run goes on until a line cannot be written or SIGINT, SIGTERM or
// SIGHUP arrives.

#include "qthelp/run/RunHost.h"

namespace tarvel {

class BatchHost : public RunHost {
public:
    explicit BatchHost(int outputFd) : m_fd(outputFd) {}
    ~BatchHost() override;
    BatchHost(const BatchHost&) = delete;
    BatchHost& operator=(const BatchHost&) = delete;

    void ReportError(const QString& line, bool isError) override;
    bool mayGoOn(RunStage stage) override;
    // Nobody is there to look: the run's "Temporary folder:" line says where it is.
    void showFolder(const QString& folder) override { Q_UNUSED(folder); }
    // Only a regular file takes the log: a named pipe, a folder or a device is
    // refused without waiting. A log file that cannot be created or is refused
    // leaves the log on the console, with a warning line there.
    bool openLogFile(const QString& path) override;

    // A line could not be written; the run is then stopped and fails.
    bool writeFailed() const { return m_writeFailed; }

private:
    bool writeToConsole(const QString& line);

    int m_fd;
    int m_logFd = -1;
    QString m_logPath;
    bool m_writeFailed = false;
};

} // namespace tarvel
