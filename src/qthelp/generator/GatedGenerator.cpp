/*
 * Runs the help generator against a project whose groups each open with a named-pipe gate.
 * PlanGates orders the file list so every gate leads its group. The generator runs through
 * GeneratorRunner on a thread of its own; its lines, errors and end are queued under m_lock and
 * moved by queued calls on m_receiver to the caller's thread. There they wait until runToEnd
 * supplies a handler. The caller calls start, then fileDone for each extracted file, which fills a
 * gate's pipe once its group is complete, then waitUntilAllRead and runToEnd; abandon gives
 * everything up instead.
 */
#include "qthelp/generator/GatedGenerator.h"

#include "qthelp/generator/GeneratorRunner.h"
#include "util/TerminationSignals.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QThread>
#include <QTimer>

namespace tarvel {

namespace {

// The processor time the process has used, in clock ticks; -1 when unknown.
qint64 processorTime(qint64 pid)
{
    // This reads the Linux /proc stat file, so the measure exists only where /proc does.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name may hold anything; the fields after it are plain.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return fields[11].toLongLong() + fields[12].toLongLong(); // utime + stime
}

// Paths are joined as given, without cleaning.
QStringList pathsBelow(const QString& root, const QStringList& texts)
{
    QStringList paths;
    for (const QString& text : texts)
        paths << root + u'/' + text;
    return paths;
}

} // namespace

// Example with groupSize 3: A(gate) B C D(no) E(gate) F gives groups A,B,C closed by C and E,D,F
// closed by F. D, met before E, is listed after its gate.
GatePlan PlanGates(const std::vector<GateFile>& files, int groupSize)
{
    struct Group {
        const GateFile* gate;
        std::vector<const GateFile*> members;
        qsizetype closedBy;
    };
    std::vector<Group> groups;
    Group current{nullptr, {}, -1};
    for (const GateFile& file : files) {
        if (!current.gate && file.canGate)
            current.gate = &file;
        else
            current.members.push_back(&file);
        // groupSize counts the gate plus its members; a size of 1 or less closes each group at its
        // gate.
        if (current.gate && static_cast<qsizetype>(current.members.size()) + 1 >= groupSize) {
            current.closedBy = file.index;
            groups.push_back(std::move(current));
            current = Group{nullptr, {}, -1};
        }
    }
    if (current.gate) {
        // files is non-empty here because a gate was taken from it.
        current.closedBy = files.back().index;
        groups.push_back(std::move(current));
    } else if (!current.members.empty()) {
        // No file after the last gate can gate: they join the last group.
        if (groups.empty())
            return GatePlan();
        Group& last = groups.back();
        last.members.insert(last.members.end(), current.members.begin(), current.members.end());
        last.closedBy = files.back().index;
    }
    GatePlan plan;
    for (const Group& group : groups) {
        // After the loop this holds where the last group begins in fileTexts.
        plan.lastGroupStart = plan.fileTexts.size();
        // closes maps a group's closing file to the group number that fileDone writes.
        plan.closes.insert(group.closedBy, static_cast<int>(plan.gates.size()));
        plan.gates.push_back(group.gate->index);
        plan.gateTexts << group.gate->fileText;
        plan.fileTexts << group.gate->fileText;
        for (const GateFile* member : group.members)
            plan.fileTexts << member->fileText;
    }
    return plan;
}

// m_pipes is built from m_plan.gateTexts after m_plan took the moved plan, which relies on m_plan
// being declared first.
GatedGenerator::GatedGenerator(GatePlan plan, const QString& root)
    : m_plan(std::move(plan)), m_pipes(pathsBelow(root, m_plan.gateTexts)), m_receiver(std::make_unique<QObject>())
{
    for (size_t g = 0; g < m_plan.gates.size(); ++g)
        m_gateNumber.insert(m_plan.gates[g], static_cast<int>(g));
}

GatedGenerator::~GatedGenerator()
{
    if (m_thread && !m_thread->isFinished())
        abandon();
    if (m_thread)
        m_thread->wait();
    // Deleted first: queued deliveries to it are dropped.
    m_receiver.reset();
}

// For example, "a/./b" and "a//b" clean to "a/b", and "x/" loses its slash, so each returns false;
// so do "..", "../x" and "/x".
bool GatedGenerator::readsAsWritten(const QString& fileText)
{
    for (const QChar c : fileText)
        if (c == u'*' || c == u'?' || c == u'[' || c == u']')
            return false;
    return !fileText.isEmpty() && QDir::cleanPath(fileText) == fileText && !fileText.startsWith(u'/')
           && fileText != QLatin1String("..") && !fileText.startsWith(QLatin1String("../"));
}

bool GatedGenerator::start(const QString& application, const QStringList& arguments, const QString& workingFolder,
                           const QString& runtimeParent, QString* why)
{
    // A queued call on m_receiver runs deliver() on the caller's thread, which quits a running
    // waitFor loop so it rechecks allWritten.
    m_pipes.OnAllWritten = [this] {
        QMetaObject::invokeMethod(
            m_receiver.get(), [this] { deliver(); }, Qt::QueuedConnection);
    };
    if (!m_pipes.create(why))
        return false;
    m_thread.reset(QThread::create([=, this] {
        GeneratorRunner runner;
        runner.setRuntimeParent(runtimeParent);
        runner.OnLine = [this](const QString& line) { post({Event::Line, line}); };
        runner.OnError = [this](const QString& message) { post({Event::Error, message}); };
        // A generator that waits at a gate we are not at uses no processor time.
        qint64 lastTime = -1;
        QElapsedTimer sinceItWorked;
        sinceItWorked.start();
        // A stall needs both conditions: the pipe has waited for a reader longer than the limit,
        // and the process time has not changed for as long. An unknown time (-1) never restarts
        // the timer.
        const auto stalled = [&] {
            const qint64 time = processorTime(runner.processId());
            if (time != lastTime) {
                lastTime = time;
                sinceItWorked.restart();
            }
            const qint64 limit = m_stallLimitMs.load();
            return m_pipes.waitingForReaderMs() > limit && sinceItWorked.elapsed() > limit;
        };
        // Run polls this predicate, which is how abandon and waitFor's stop reach the child
        // process.
        const int exitCode = runner.Run(application, arguments, workingFolder, [&] {
            return m_kill.load() || TerminationSignals::received() != 0 || stalled();
        });
        // Whatever the writer still waits for will never be read.
        m_pipes.stop();
        // Done is posted last, after the pipes stop, so its arrival means the thread's work is
        // over.
        post({Event::Done, QString(), exitCode});
    }));
    m_thread->start();
    return true;
}

bool GatedGenerator::fileDone(qsizetype file, const QByteArray& gateBytes)
{
    if (isGate(file))
        m_gateBytes.insert(file, gateBytes);
    const auto closed = m_plan.closes.constFind(file);
    if (closed == m_plan.closes.cend())
        return !m_pipes.ended() || m_pipes.allWritten();
    const int group = closed.value();
    return m_pipes.write(group, m_gateBytes.value(m_plan.gates[static_cast<size_t>(group)]), true);
}

// Runs on the generator's thread; m_incoming is the only queue shared across threads.
void GatedGenerator::post(Event event)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_incoming.push_back(std::move(event));
    }
    QMetaObject::invokeMethod(
        m_receiver.get(), [this] { deliver(); }, Qt::QueuedConnection);
}

// Done marks m_ended as soon as it arrives, even if no handler yet takes it; without m_handle the
// events stay in m_held in order.
void GatedGenerator::deliver()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (Event& event : m_incoming) {
            m_ended = m_ended || event.kind == Event::Done;
            m_held.push_back(std::move(event));
        }
        m_incoming.clear();
    }
    if (m_handle) {
        while (!m_held.empty()) {
            const Event event = std::move(m_held.front());
            m_held.pop_front();
            m_endHandled = m_endHandled || event.kind == Event::Done;
            m_handle(event);
        }
    }
    if (m_loop)
        m_loop->quit();
}

// The timer's context is m_receiver, so stopRequested is asked on the caller's thread; m_kill
// carries the answer to Run's predicate.
void GatedGenerator::waitFor(const std::function<bool()>& done, const std::function<bool()>& stopRequested)
{
    QTimer stopTimer;
    QObject::connect(&stopTimer, &QTimer::timeout, m_receiver.get(), [&] {
        if (stopRequested && stopRequested())
            m_kill = true;
    });
    stopTimer.start(100);
    for (;;) {
        // deliver runs before each done() check, so events that arrived before the loop starts are
        // counted.
        deliver();
        if (done())
            return;
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
}

bool GatedGenerator::waitUntilAllRead(const std::function<bool()>& stopRequested)
{
    // Both can be true; only allWritten decides the result.
    waitFor([this] { return m_pipes.allWritten() || m_ended; }, stopRequested);
    return m_pipes.allWritten();
}

void GatedGenerator::runToEnd(const std::function<void(const Event&)>& handle,
                              const std::function<bool()>& stopRequested)
{
    // Set before waitFor's first deliver, so events held so far are handed over at once.
    m_handle = handle;
    waitFor([this] { return m_endHandled; }, stopRequested);
    m_handle = nullptr;
    // Done is the thread's last post, so this wait ends promptly.
    m_thread->wait();
}

void GatedGenerator::abandon()
{
    // The flag is set first so Run kills the child. Stopping the pipes frees a writer blocked on a
    // gate, and the pipes are removed only after the thread has ended.
    m_kill = true;
    m_pipes.stop();
    if (m_thread)
        m_thread->wait();
    m_pipes.removePipes();
    std::lock_guard<std::mutex> lock(m_lock);
    // Clearing the queues means a queued deliver() that arrives later finds nothing to hand over.
    m_incoming.clear();
    m_held.clear();
}

} // namespace tarvel
