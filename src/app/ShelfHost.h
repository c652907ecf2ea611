#pragma once
// The log of a shelf of conversions that run at once, and the host each of them
// reports to: every line carries its help's name and goes out whole, to the
// console or to the one log file; the runs go on until a line cannot be written
// or SIGINT, SIGTERM or SIGHUP arrives.

#include "app/BatchHost.h"
#include "qthelp/run/RunHost.h"

#include <QString>

#include <mutex>

namespace tarvel {

class ShelfLog {
public:
    explicit ShelfLog(int consoleFd) : m_out(consoleFd) {}
    ShelfLog(const ShelfLog&) = delete;
    ShelfLog& operator=(const ShelfLog&) = delete;

    // Lines go to this regular file from now on (a named pipe, a folder or a
    // device is refused without waiting); false, with a warning line on the
    // console, when it cannot be written.
    bool openLogFile(const QString& path);

    // One line, whole, from any thread.
    void line(const QString& text);

    // A line could not be written: the runs stop and fail.
    bool writeFailed() const;

private:
    mutable std::mutex m_lock;
    // Writes as a single help's batch run writes, one caller at a time.
    BatchHost m_out;
};

// The host of one help's run: its lines go to the shelf's log with the help's
// name in front ("alpha.chm: ..."), and its first error line is kept, for the
// summary.
class ShelfHost : public RunHost {
public:
    ShelfHost(ShelfLog& log, QString name) : m_log(log), m_name(std::move(name)) {}

    void ReportError(const QString& line, bool isError) override;
    bool mayGoOn(RunStage stage) override;
    void showFolder(const QString& folder) override { Q_UNUSED(folder); }

    const QString& firstError() const { return m_firstError; }

private:
    ShelfLog& m_log;
    QString m_name;
    QString m_firstError;
};

} // namespace tarvel
