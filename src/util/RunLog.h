#pragma once
// The log of a run: every progress and error line of a conversion or collection
// run goes through ReportError. The batch entry writes it to a console or file,
// the window to its memo.

#include <QString>

namespace tarvel {

class RunLog {
public:
    virtual ~RunLog() = default;

    // Writes one line; IsError marks the current run as failed.
    void ReportError(const QString& line, bool isError)
    {
        writeLine(line);
        if (isError) {
            ErrorReported = true;
            errorShown();
        }
    }

    // A run starts: the error flag is cleared and the window clears its memo.
    virtual void startRun() { ErrorReported = false; }

    // Creates or truncates the log file; false when that is impossible, and the
    // log then stays where it was.
    virtual bool openLogFile(const QString& path)
    {
        Q_UNUSED(path);
        return false;
    }

    // Lets a long run keep a window responsive; batch mode has nothing to do.
    virtual void processEvents() {}

    // Shows a kept temporary folder to the user; only the window does.
    virtual void showFolder(const QString& path) { Q_UNUSED(path); }

    // An error line was reported in the current run.
    bool ErrorReported = false;
    // The user asked the window to close; never cleared.
    bool CloseRequested = false;

protected:
    virtual void writeLine(const QString& line) = 0;
    virtual void errorShown() {}
};

} // namespace tarvel
