#pragma once
// The help generator started before the help's files are extracted, so that it
// reads and compresses the first files while we still decode the rest. It reads
// the project's files one after the other in list order, and a file that is not
// there yet would be skipped: so the list is cut into groups, and the first file
// of every group, its gate, is a named pipe. The generator waits at a gate until
// every file of that group has been written; then we write the gate's bytes into
// the pipe and it goes on through the group's regular files to the next gate.
// A few hundred waits in a help of thousands of files, where a pipe for every
// file would cost a hand-over per file.
//
// The generator's output waits until the caller asks for it, so that the log
// keeps its order (the extraction's lines, then the generator's), and a
// generator that is given up leaves no line behind.

#include "qthelp/generator/PipedFiles.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QEventLoop;
class QObject;
class QThread;

namespace tarvel {

// A file of the project, in the order the run extracts them.
struct GateFile {
    qsizetype index;  // the run's own number for it
    QString fileText; // the project's text for it
    bool canGate;     // small and whole in memory once extracted
};

struct GatePlan {
    QStringList fileTexts;        // the project's file list: each group's gate first
    std::vector<qsizetype> gates; // the gate of every group, in list order
    QStringList gateTexts;        // their texts
    QHash<qsizetype, int> closes; // the file after which a group is complete
    qsizetype lastGroupStart = 0; // in fileTexts
    bool possible() const { return !gates.empty(); }
};

// Groups of about groupSize files, each with the first file that can gate it
// as its gate; files after the last such file join the last group. No gate at
// all when no file can gate.
GatePlan PlanGates(const std::vector<GateFile>& files, int groupSize);

class GatedGenerator {
public:
    struct Event {
        enum Kind { Line, Error, Done } kind;
        QString text;     // Line: a line of output; Error: why it could not run
        int exitCode = 0; // Done
    };

    // root: the folder of the project, where the files go.
    GatedGenerator(GatePlan plan, const QString& root);
    ~GatedGenerator(); // gives up a generator that still runs
    GatedGenerator(const GatedGenerator&) = delete;
    GatedGenerator& operator=(const GatedGenerator&) = delete;

    // Whether the generator reads the file of a project's "file" text by exactly
    // that relative path: it expands "*", "?", "[" and "]" as patterns and
    // cleans "." and ".." parts and doubled slashes.
    static bool readsAsWritten(const QString& fileText);

    // Makes the gates' pipes and starts the generator on a thread of its own, as
    // GeneratorRunner::Run does; false with the reason when a pipe cannot be made.
    bool start(const QString& application, const QStringList& arguments, const QString& workingFolder,
               const QString& runtimeParent, QString* why);

    const GatePlan& plan() const { return m_plan; }
    bool isGate(qsizetype file) const { return m_gateNumber.contains(file); }

    // A file of the plan has been extracted: a regular file was written, or a
    // gate's bytes are given. When that completes a group, its gate opens. False
    // when the generator no longer reads (it ended, or stalled).
    bool fileDone(qsizetype file, const QByteArray& gateBytes = QByteArray());

    // The bytes of the gates extracted so far, by file: for a run that gives the
    // generator up and writes them as files.
    const QHash<qsizetype, QByteArray>& gateBytes() const { return m_gateBytes; }

    // After the last file: waits, answering events, until the generator has gone
    // through every gate (true) or has ended before that (false). stopRequested
    // is asked every 100 ms; when it says yes, the generator is killed.
    bool waitUntilAllRead(const std::function<bool()>& stopRequested);

    // Hands the generator's events to handle, on this thread: those held so far
    // at once, then each as it comes, until its Done. stopRequested is asked every
    // 100 ms; when it says yes, the generator's process group is killed.
    void runToEnd(const std::function<void(const Event&)>& handle, const std::function<bool()>& stopRequested);

    // Kills the generator, stops the writing, drops the held output and removes
    // the gates' pipes.
    void abandon();

    // A generator that reads the files in another order than listed waits at a
    // pipe we do not write, and we for it: when it has used no processor time
    // for this long while we wait for it, it is given up (default 30 s).
    void setStallLimitMs(qint64 ms) { m_stallLimitMs = ms; }

private:
    void post(Event event);
    void deliver(); // on the caller's thread
    // Runs events until deliver() finds done() true; asks stopRequested meanwhile.
    void waitFor(const std::function<bool()>& done, const std::function<bool()>& stopRequested);

    GatePlan m_plan;
    QHash<qsizetype, int> m_gateNumber; // a gate's file to its group
    QHash<qsizetype, QByteArray> m_gateBytes;
    PipedFiles m_pipes;
    std::unique_ptr<QObject> m_receiver; // lives on the caller's thread
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_kill{false};
    std::atomic<qint64> m_stallLimitMs{30000};

    std::mutex m_lock;
    std::deque<Event> m_incoming;

    // The caller's thread only.
    std::deque<Event> m_held;
    bool m_ended = false; // Done arrived
    bool m_endHandled = false;
    std::function<void(const Event&)> m_handle;
    QEventLoop* m_loop = nullptr;
};

} // namespace tarvel
