#pragma once
// A driver of conversion and collection runs for tests and benchmarks: it records
// what the run tells it (lines with their error mark, progress, questions, shown
// folders, messages, Assistant starts), answers "may I go on" as it is told, and
// can stay quiet for long runs.

#include "qthelp/run/RunHost.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <string>

namespace tarvel::test {

class RecordingHost : public RunHost {
public:
    struct Line {
        QString text;
        bool isError;
    };
    struct Progress {
        RunStage stage;
        qint64 filesDone, filesTotal, bytesDone, bytesTotal;
        bool operator==(const Progress&) const = default;
    };

    // What the run told, in order.
    QList<Line> lines;
    QList<Progress> progressCalls;
    QList<RunStage> questions;
    QStringList shownFolders;
    QStringList messages;           // for a message box; not lines of the log
    QList<QStringList> assistants;  // the program, then its arguments
    int clears = 0;                 // the run emptied the log
    QList<ConversionLosses> losses; // what a conversion said it lost

    // The answer to "may I go on": yes to the first allowedFiles questions of
    // the files' stage (Writing or Extracting, whichever the run has) and the
    // first allowedGenerating ones while the generator runs, then no. 0 stops
    // the run at the first question of that stage.
    int allowedFiles = std::numeric_limits<int>::max();
    int allowedGenerating = std::numeric_limits<int>::max();
    // A slow host: the run takes this long at every question.
    int msPerQuestion = 0;
    // Called at every question, before the answer: a look at the system mid-run.
    std::function<void(RunStage)> onQuestion;

    // Quiet: only error lines are recorded (no other lines, progress or
    // questions), for long runs whose memory is measured.
    bool quiet = false;
    // Every error line also goes to standard error as it comes.
    bool echoErrors = false;

    void ReportError(const QString& line, bool isError) override;
    bool mayGoOn(RunStage stage) override;
    void progress(RunStage stage, qint64 filesDone, qint64 filesTotal, qint64 bytesDone, qint64 bytesTotal) override;
    void showFolder(const QString& folder) override { shownFolders << folder; }
    void conversionLosses(const ConversionLosses& lost) override { losses << lost; }
    void clearLog() override;
    void showMessage(const QString& text) override { messages << text; }
    void startAssistant(const QString& assistant, const QStringList& arguments) override;

    QStringList errorLines() const;
    bool hasLine(const QString& text) const;
    // Every line, error lines marked "E: ".
    QStringList texts() const;
    // The lines one a line, for a failure message.
    std::string transcript() const;

private:
    int m_askedFiles = 0; // questions of the files' stage so far
    int m_askedGenerating = 0;
};

} // namespace tarvel::test
