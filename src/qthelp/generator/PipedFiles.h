#pragma once
// Files that another process reads through named pipes while we still produce
// them: each path is a FIFO, written by a thread of ours in list order, each
// file opened when its reader opens it and closed at its end. The reader must
// open the files in list order, one after the other, and read each to its end.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tarvel {

class PipedFiles {
public:
    // paths: absolute, in the order the reader opens them.
    explicit PipedFiles(QStringList paths);
    ~PipedFiles(); // stops the writer and removes the pipes it made
    PipedFiles(const PipedFiles&) = delete;
    PipedFiles& operator=(const PipedFiles&) = delete;

    // Makes every pipe (and the folders they need) and starts the writer; false
    // with the reason when one cannot be made, and nothing is left behind.
    bool create(QString* why);

    // The next part of file `file`: files in list order, each to its end (last),
    // an empty file as one empty last part. Waits while the parts that wait for
    // the reader hold more than a few MiB. False once the writing has stopped:
    // the reader went away, or stop() was called.
    bool write(qsizetype file, QByteArray bytes, bool last);

    // Called on the writer's thread when the last file was written and closed.
    std::function<void()> OnAllWritten;

    // Every file was written to its end and closed.
    bool allWritten() const { return m_allWritten.load(); }
    // Whether the writer has stopped, whatever the reason.
    bool ended() const { return m_writerEnded.load(); }

    // How long the writer has been waiting for the reader to open the next file
    // or to make room in the pipe (0: not waiting). A reader that opens the files
    // in another order waits forever for another pipe; this tells.
    qint64 waitingForReaderMs() const;

    // Ends the writing, wherever it waits, and waits for the writer to end;
    // any thread, any number of times. The pipes stay until destruction.
    void stop();

    // Removes the pipes (after stop()).
    void removePipes();

private:
    struct Part {
        qsizetype file;
        QByteArray bytes;
        bool last;
    };

    void writeFiles();
    bool writeAll(int fd, const QByteArray& bytes);
    bool waitForReader(int fd);

    QStringList m_paths;
    QStringList m_made;
    std::thread m_writer;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Part> m_parts;
    qint64 m_waitingBytes = 0;
    qsizetype m_nextFile = 0; // for the order check of write()

    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_writerEnded{false};
    std::atomic<bool> m_allWritten{false};
    std::atomic<qsizetype> m_opening{-1};  // the file whose pipe the writer opens or writes
    std::atomic<qint64> m_waitingSince{0}; // steady clock ms, 0 when not waiting
    int m_wake = -1;                       // eventfd: wakes a writer that waits in poll
    int m_readerStandIn = -1;              // a read end we opened to release a blocked open
    std::mutex m_stopLock;
};

} // namespace tarvel
