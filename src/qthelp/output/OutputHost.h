#pragma once
// What an output target asks of the run it belongs to: its log lines, whether
// it may go on, and a home for the generator's output lines and end.

#include <QString>

namespace tarvel {

// Where a run is when it asks whether it may go on. A window that closes stops
// the files at the next one but lets a running generator finish.
enum class RunStage {
    Extracting, // files into a folder, for Qt's generator
    Writing,    // files straight into the .qch (Tarvel's writer)
    Generating, // Qt's generator runs
};

class OutputHost {
public:
    virtual void report(const QString& line) = 0;
    // An error line: the run fails.
    virtual void error(const QString& line) = 0;
    // The host lets the run go on; a run that was stopped stays stopped.
    virtual bool mayGoOn(RunStage stage) = 0;
    // An error line was written, or the generator failed.
    virtual bool failed() const = 0;

    // The generator's events: a line of its output, a failure to run, its end.
    virtual void ConsoleLine(const QString& line) = 0;
    virtual void ConsoleError(const QString& message) = 0;
    virtual void ConsoleDone(int exitCode) = 0;

    // The generator is about to start: the run lets go of what it no longer
    // needs and says that it waits.
    virtual void generatorStarts() {}

protected:
    virtual ~OutputHost() = default;
};

} // namespace tarvel
