#include "ui/RunRelay.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>

namespace tarvel {

namespace {

// How long one delivery may hold the window's thread before it lets the window
// repaint and answer the user; the rest follows at once.
constexpr qint64 kDeliverySliceMs = 30;

} // namespace

RunRelay::RunRelay(QObject* parent) : QObject(parent)
{
}

RunRelay::~RunRelay()
{
    requestStop();
    joinThread();
}

bool RunRelay::start(std::function<void()> job)
{
    if (m_thread)
        return false;
    m_stop = false;
    m_thread = QThread::create([this, job = std::move(job)] {
        job();
        Report done;
        done.kind = Report::Finished;
        post(std::move(done));
    });
    m_thread->setObjectName(QStringLiteral("run"));
    m_thread->start();
    return true;
}

void RunRelay::wait()
{
    if (m_thread)
        m_thread->wait();
}

void RunRelay::joinThread()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    // A stop belongs to the run it was asked of.
    m_stop = false;
}

void RunRelay::post(Report report)
{
    QMutexLocker lock(&m_mutex);
    // Only the newest state of the files counts: a report the window has not
    // taken yet is replaced, so that a run of 20,000 files does not queue 20,000.
    if (report.kind == Report::Progress && !m_queue.empty() && m_queue.back().kind == Report::Progress
        && m_queue.back().stage == report.stage) {
        m_queue.back() = std::move(report);
    } else {
        m_queue.push_back(std::move(report));
    }
    if (!m_deliveryPending) {
        m_deliveryPending = true;
        QMetaObject::invokeMethod(this, &RunRelay::deliver, Qt::QueuedConnection);
    }
}

// On the window's thread, in the order the run reported. One report at a time is
// taken from the queue, so that a message box that runs its own event loop
// meanwhile keeps the order too.
void RunRelay::deliver()
{
    QElapsedTimer slice;
    slice.start();
    for (;;) {
        Report r;
        {
            QMutexLocker lock(&m_mutex);
            if (m_queue.empty()) {
                m_deliveryPending = false;
                return;
            }
            if (slice.elapsed() > kDeliverySliceMs) {
                QMetaObject::invokeMethod(this, &RunRelay::deliver, Qt::QueuedConnection);
                return;
            }
            r = std::move(m_queue.front());
            m_queue.pop_front();
        }
        switch (r.kind) {
        case Report::Line:
            emit line(r.text, r.isError);
            break;
        case Report::Progress:
            emit progressed(r.stage, r.numbers[0], r.numbers[1], r.numbers[2], r.numbers[3]);
            break;
        case Report::Folder:
            emit folderShown(r.text);
            break;
        case Report::ClearLog:
            emit logCleared();
            break;
        case Report::Message:
            emit messageShown(r.text);
            break;
        case Report::Assistant:
            emit assistantStarted(r.text, r.arguments);
            break;
        case Report::Finished:
            // The job has returned; its thread ends right after this report.
            joinThread();
            emit finished();
            break;
        }
    }
}

void RunRelay::ReportError(const QString& text, bool isError)
{
    Report r;
    r.kind = Report::Line;
    r.text = text;
    r.isError = isError;
    post(std::move(r));
}

bool RunRelay::mayGoOn(RunStage stage)
{
    Q_UNUSED(stage);
    return !m_stop;
}

void RunRelay::progress(RunStage stage, qint64 filesDone, qint64 filesTotal, qint64 bytesDone, qint64 bytesTotal)
{
    Report r;
    r.kind = Report::Progress;
    r.stage = stage;
    r.numbers[0] = filesDone;
    r.numbers[1] = filesTotal;
    r.numbers[2] = bytesDone;
    r.numbers[3] = bytesTotal;
    post(std::move(r));
}

void RunRelay::showFolder(const QString& folder)
{
    Report r;
    r.kind = Report::Folder;
    r.text = folder;
    post(std::move(r));
}

void RunRelay::clearLog()
{
    Report r;
    r.kind = Report::ClearLog;
    post(std::move(r));
}

void RunRelay::showMessage(const QString& text)
{
    Report r;
    r.kind = Report::Message;
    r.text = text;
    post(std::move(r));
}

void RunRelay::startAssistant(const QString& assistant, const QStringList& arguments)
{
    Report r;
    r.kind = Report::Assistant;
    r.text = assistant;
    r.arguments = arguments;
    post(std::move(r));
}

} // namespace tarvel
