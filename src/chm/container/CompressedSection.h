#pragma once
// Section 1 of the container ("MSCompressed"): the LZX stream in the internal file
// "::DataSpace/Storage/MSCompressed/Content", read by offset and length in its
// uncompressed form. Frames are decoded on demand and kept in a frame cache, so
// that reading every file decodes the section about once.
//
// With read-ahead, worker threads do the decoding: the stretch (from one reset
// point to the next) holding the frame a read waits for first, and then, while
// the caller deals with that file, the stretches after it that unread files need,
// a bounded distance ahead. When reads keep jumping about, the workers instead
// decode every frame an unread file needs, in order, into the cache (which keeps
// what does not fit in memory in its temporary file). Stretches are independent,
// so two workers decode two of them at once. Work ahead is bounded by the reads:
// each read lets the workers decode a bounded number of frames further, so they
// stop soon after the reads stop. All shared state is guarded by one mutex, held
// only between frames, never while one is decoded or handed on; each worker reads
// the container through a handle of its own.
//
// Any number of threads may read at once: each waits for the frames it needs
// (several may wait for one), and a reader that finds a frame nobody decodes
// decodes it itself with a decoder of its own, taken from a pool that grows to
// the number of readers that do so at the same time.

#include "chm/container/FrameCache.h"
#include "chm/container/FrameDemand.h"
#include "chm/container/FrameProducer.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvel::chm {

class CompressedSection {
public:
    struct Options {
        qint64 cacheBudget = 24 * 1024 * 1024; // decoded frames kept in memory
        int workers = 2;                       // threads decoding ahead; 0 decodes on the reading thread
        QString spillFolder;                   // for frames pushed out of memory; empty: the system's
    };
    // Takes the bytes of a read piece by piece; returning false stops the read.
    using Sink = std::function<bool(const char* data, qint64 size)>;

    // The compressed stream is [contentStart, contentEnd) of source; files holds the
    // offset and length of every file stored in the section.
    CompressedSection(ByteSource* source, qint64 contentStart, qint64 contentEnd, const LzxParameters& params,
                      ResetTable table, qint64 uncompressedLength, const std::vector<std::pair<qint64, qint64>>& files,
                      const Options& options);
    ~CompressedSection();

    qint64 length() const { return m_length; }
    // Appends [offset, offset + len) of the uncompressed section to out; false with a
    // message when the range lies outside the section or its data is damaged. When
    // a file is read for the first time (firstRead), each frame it has passed is
    // less wanted from then on.
    bool read(qint64 offset, qint64 len, QByteArray& out, QString* error, bool firstRead = false);
    // The same range handed to sink a frame's worth at a time, so that a file of any
    // size passes through little memory; false when the sink stopped the read too.
    bool read(qint64 offset, qint64 len, const Sink& sink, QString* error, bool firstRead = false);

    qint64 framesDecoded();
    // At most this many more bytes go to the temporary file of decoded frames.
    void limitSpill(qint64 moreBytes);
    void setSpillFolder(const QString& folder);
    qint64 spilledBytes();

private:
    struct Job {
        qint64 from;        // first frame wanted
        qint64 through;     // last frame wanted
        bool sweep = false; // nobody waits for it: it spends the sweep's allowance
    };

    bool frame(qint64 index, QByteArray& bytes, QString* error);
    // With the lock held: a frame some reader waits for that is not decoded, not
    // being decoded and not known to be damaged; -1 when there is none.
    qint64 wantedRequest() const;
    // With the lock held: a decoder for a reading thread, not used by any other
    // until it is given back to m_idleReaderProducers.
    FrameProducer* takeReaderProducer();
    // With the lock held: the frame cannot be decoded, and why.
    const QString* failure(qint64 index) const;
    bool covered(qint64 index) const;
    bool pickJob(Job& job);
    // With the lock held (it is let go while decoding): decodes a job on this thread.
    bool runJob(FrameProducer* producer, const Job& job, std::unique_lock<std::mutex>& lock);
    void work(FrameProducer* producer);
    void keep(qint64 frame, const QByteArray& bytes);

    qint64 m_length;
    qint64 m_frameCount;
    FrameDemand m_demand;
    FrameCache m_cache;
    std::vector<std::unique_ptr<FrameProducer>> m_producers;
    bool m_threaded = false; // the producers belong to worker threads
    // Decoders for the reading threads, not in use: a frame no worker is busy
    // with is decoded at once by the thread that waits for it. Made as needed,
    // at most one per thread reading at the same time.
    std::vector<std::unique_ptr<FrameProducer>> m_readerProducers; // every one made
    std::vector<FrameProducer*> m_idleReaderProducers;
    // What a reader's decoder is made of.
    ByteSource* m_source;
    qint64 m_contentStart;
    qint64 m_contentEnd;
    LzxParameters m_params;
    ResetTable m_table;

    std::mutex m_lock;
    std::condition_variable m_wake; // to the workers: a request or more room ahead
    std::condition_variable m_done; // to the reader: a frame arrived or failed
    std::vector<std::thread> m_workers;
    std::atomic<bool> m_stop{false};
    std::vector<Job> m_active; // jobs being decoded
    // Frames readers wait for, with how many wait for each; and those frames once
    // decoded, held for them until the last one has taken its copy.
    std::map<qint64, int> m_requests;
    std::map<qint64, QByteArray> m_delivered;
    qint64 m_lastRead = -1;
    int m_jumps = 0;             // reads that did not go forward
    bool m_sweeping = false;     // reads jump about: decode every wanted frame in order
    qint64 m_sweep = 0;          // frames before this one are decoded or not wanted
    qint64 m_sweepAllowance = 0; // frames the sweep may still decode before the next read
    qint64 m_aheadLimit = -1;    // decode ahead up to this frame
    qint64 m_aheadFrames = 1;    // how far: within what the memory cache holds
    // Restart point -> first frame after it that could not be decoded, and why.
    std::map<qint64, std::pair<qint64, QString>> m_failed;
};

} // namespace tarvel::chm
