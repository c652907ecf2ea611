#pragma once
// RunRelay: the window's side of a run that works on a thread of its own. The run
// calls the host on its thread; the relay queues each call in order and hands
// them to the window's thread as signals, so that the window repaints and
// answers between them. Progress reports that the window has not seen yet are
// merged into the newest. Whether the run may go on is a flag that the window
// sets and the run reads at once.

#include "qthelp/run/RunHost.h"

#include <QMutex>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>

class QThread;

namespace tarvel {

class RunRelay : public QObject, public RunHost {
    Q_OBJECT
public:
    explicit RunRelay(QObject* parent = nullptr);
    // Waits for a run that still works: the run holds a reference to this host.
    ~RunRelay() override;

    // Runs job on a thread of its own; finished() follows the job's last report.
    // False when a run still works.
    bool start(std::function<void()> job);
    bool isRunning() const { return m_thread != nullptr; }
    // The run stops at its next question; a running generator is ended.
    void requestStop() { m_stop = true; }
    // A stop was asked of the run that works now.
    bool stopRequested() const { return m_stop; }
    // Blocks until the job has returned (its reports are still delivered as
    // signals afterwards).
    void wait();

    // RunHost, called on the run's thread.
    void ReportError(const QString& line, bool isError) override;
    bool mayGoOn(RunStage stage) override;
    void progress(RunStage stage, qint64 filesDone, qint64 filesTotal, qint64 bytesDone, qint64 bytesTotal) override;
    void showFolder(const QString& folder) override;
    void clearLog() override;
    void showMessage(const QString& text) override;
    void startAssistant(const QString& assistant, const QStringList& arguments) override;

signals:
    void line(const QString& text, bool isError);
    void progressed(tarvel::RunStage stage, qint64 filesDone, qint64 filesTotal, qint64 bytesDone, qint64 bytesTotal);
    void folderShown(const QString& folder);
    void logCleared();
    void messageShown(const QString& text);
    void assistantStarted(const QString& assistant, const QStringList& arguments);
    // The job has returned and everything it reported was delivered.
    void finished();

private:
    struct Report {
        enum Kind { Line, Progress, Folder, ClearLog, Message, Assistant, Finished } kind;
        QString text;
        bool isError = false;
        RunStage stage = RunStage::Writing;
        qint64 numbers[4] = {0, 0, 0, 0};
        QStringList arguments;
    };
    void post(Report report);
    void deliver();
    // The job has returned: its thread is joined and freed.
    void joinThread();

    QMutex m_mutex;
    std::deque<Report> m_queue;     // guarded by m_mutex
    bool m_deliveryPending = false; // guarded by m_mutex
    std::atomic<bool> m_stop{false};
    QThread* m_thread = nullptr;
};

} // namespace tarvel
