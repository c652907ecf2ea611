#include "qthelp/generator/PipedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvel {

namespace {

// Parts that wait for the reader: enough to keep both sides busy, little memory.
constexpr qint64 kMaxWaitingBytes = 8 * 1024 * 1024;

qint64 nowMs()
{
    // Never 0, which means "not waiting".
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count()
           + 1;
}

} // namespace

PipedFiles::PipedFiles(QStringList paths) : m_paths(std::move(paths))
{
}

PipedFiles::~PipedFiles()
{
    stop();
    removePipes();
    if (m_wake >= 0)
        ::close(m_wake);
}

bool PipedFiles::create(QString* why)
{
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    QString madeFolder;
    for (const QString& path : m_paths) {
        const QString folder = QFileInfo(path).path();
        if (folder != madeFolder && !QDir().mkpath(folder)) {
            *why = QStringLiteral("cannot create the folder \"%1\"").arg(folder);
            removePipes();
            return false;
        }
        madeFolder = folder;
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0) {
            *why = QStringLiteral("\"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            removePipes();
            return false;
        }
        m_made << path;
    }
    if (m_paths.isEmpty())
        m_allWritten = true;
    else
        m_writer = std::thread([this] { writeFiles(); });
    return true;
}

bool PipedFiles::write(qsizetype file, QByteArray bytes, bool last)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Out of order or past the list: the reader would wait for another file.
    if (file != m_nextFile || file >= m_paths.size())
        return false;
    m_changed.wait(lock, [this] { return m_waitingBytes < kMaxWaitingBytes || m_writerEnded || m_stopping; });
    if (m_writerEnded || m_stopping)
        return false;
    m_waitingBytes += bytes.size();
    m_parts.push_back({file, std::move(bytes), last});
    if (last)
        ++m_nextFile;
    m_changed.notify_all();
    return true;
}

qint64 PipedFiles::waitingForReaderMs() const
{
    const qint64 since = m_waitingSince.load();
    return since == 0 ? 0 : nowMs() - since;
}

void PipedFiles::stop()
{
    std::lock_guard<std::mutex> stopping(m_stopLock);
    m_stopping = true;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_changed.notify_all();
    }
    if (m_wake >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
    }
    // A writer blocked in opening a pipe waits for a reader: we become one. The
    // writer notes the file before it looks at m_stopping and opens, so that
    // either it sees the stop or its open finds this reader.
    const qsizetype opening = m_opening.load();
    if (opening >= 0 && m_readerStandIn < 0)
        m_readerStandIn = ::open(QFile::encodeName(m_paths[opening]).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_writer.joinable() && m_writer.get_id() != std::this_thread::get_id())
        m_writer.join();
    if (m_readerStandIn >= 0 && !m_writer.joinable()) {
        ::close(m_readerStandIn);
        m_readerStandIn = -1;
    }
}

void PipedFiles::removePipes()
{
    for (const QString& path : std::as_const(m_made))
        ::unlink(QFile::encodeName(path).constData());
    m_made.clear();
}

void PipedFiles::writeFiles()
{
    // A reader that goes away makes a write fail with EPIPE; the signal that comes
    // with it must not end the program. It stays pending on this thread, which ends.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    int fd = -1;
    qsizetype openFile = -1;
    for (;;) {
        Part part;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_changed.wait(lock, [this] { return !m_parts.empty() || m_stopping; });
            if (m_stopping)
                break;
            part = std::move(m_parts.front());
            m_parts.pop_front();
            m_waitingBytes -= part.bytes.size();
            m_changed.notify_all();
        }
        if (part.file != openFile) {
            m_opening.store(part.file);
            if (m_stopping)
                break;
            // Blocks until the reader opens this pipe.
            m_waitingSince = nowMs();
            const QByteArray path = QFile::encodeName(m_paths[part.file]);
            do
                fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
            while (fd < 0 && errno == EINTR);
            m_waitingSince = 0;
            if (fd < 0 || m_stopping)
                break;
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            openFile = part.file;
        }
        if (!writeAll(fd, part.bytes))
            break;
        if (part.last) {
            // The reader sees the file's end.
            ::close(fd);
            fd = -1;
            openFile = -1;
            if (part.file == m_paths.size() - 1) {
                m_allWritten = true;
                break;
            }
        }
    }
    if (fd >= 0)
        ::close(fd);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_writerEnded = true;
        m_changed.notify_all();
    }
    if (m_allWritten && OnAllWritten)
        OnAllWritten();
}

bool PipedFiles::writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n > 0) {
            data += n;
            left -= n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitForReader(fd))
                return false;
        } else {
            return false; // EPIPE: the reader is gone
        }
    }
    return true;
}

bool PipedFiles::waitForReader(int fd)
{
    pollfd fds[2] = {{fd, POLLOUT, 0}, {m_wake, POLLIN, 0}};
    m_waitingSince = nowMs();
    int n;
    do
        n = ::poll(fds, 2, -1);
    while (n < 0 && errno == EINTR);
    m_waitingSince = 0;
    return n > 0 && !m_stopping;
}

} // namespace tarvel
