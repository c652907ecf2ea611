#include "chm/container/CompressedSection.h"

#include <algorithm>

namespace tarvel::chm {

namespace {
constexpr qint64 kFrame = LzxDecoder::kFrameSize;
// Reads that do not go forward before the workers decode everything wanted in order.
constexpr int kJumpsBeforeSweeping = 8;
// Frames one search for sweeping work looks at.
constexpr int kSweepScan = 256;
} // namespace

CompressedSection::CompressedSection(ByteSource* source, qint64 contentStart, qint64 contentEnd,
                                     const LzxParameters& params, ResetTable table, qint64 uncompressedLength,
                                     const std::vector<std::pair<qint64, qint64>>& files, const Options& options)
    : m_length(uncompressedLength), m_frameCount((uncompressedLength + kFrame - 1) / kFrame),
      // One counter per frame costs less than the compressed data that backs it.
      m_demand(files, m_frameCount, std::max<qint64>(4096, contentEnd - contentStart)),
      m_cache(
          options.cacheBudget, [this](qint64 frame) { return m_demand.needed(frame); }, options.spillFolder),
      m_source(source), m_contentStart(contentStart), m_contentEnd(contentEnd), m_params(params),
      m_table(std::move(table))
{
    // Frames decoded ahead of the last one read: up to 64, and no more than half of
    // what the memory cache holds.
    m_aheadFrames = std::clamp<qint64>(options.cacheBudget / kFrame / 2, 1, 64);
    m_sweepAllowance = m_aheadFrames;
    // Each worker reads through a handle of its own; without one, decoding happens
    // on the reading threads, one at a time.
    for (int i = 0; i < options.workers; ++i) {
        std::unique_ptr<ByteSource> own = source->clone();
        if (!own)
            break;
        m_producers.push_back(std::make_unique<FrameProducer>(std::move(own), contentStart, contentEnd, params, m_table,
                                                              uncompressedLength));
    }
    m_threaded = !m_producers.empty();
    if (m_producers.empty())
        m_producers.push_back(std::make_unique<FrameProducer>(std::make_unique<SharedSource>(source), contentStart,
                                                              contentEnd, params, m_table, uncompressedLength));
}

CompressedSection::~CompressedSection()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers)
        t.join();
}

qint64 CompressedSection::framesDecoded()
{
    qint64 total = 0;
    for (const auto& p : m_producers)
        total += p->framesDecoded();
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& p : m_readerProducers)
        total += p->framesDecoded();
    return total;
}

FrameProducer* CompressedSection::takeReaderProducer()
{
    if (!m_idleReaderProducers.empty()) {
        FrameProducer* p = m_idleReaderProducers.back();
        m_idleReaderProducers.pop_back();
        return p;
    }
    // Reads the container through the owner's handle, which reads at an offset
    // without a position of its own, so any number of threads may share it.
    m_readerProducers.push_back(std::make_unique<FrameProducer>(
        std::make_unique<SharedSource>(m_source), m_contentStart, m_contentEnd, m_params, m_table, m_length));
    return m_readerProducers.back().get();
}

void CompressedSection::limitSpill(qint64 moreBytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_cache.limitSpill(moreBytes);
}

void CompressedSection::setSpillFolder(const QString& folder)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_cache.setSpillFolder(folder);
}

qint64 CompressedSection::spilledBytes()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_cache.spilledBytes();
}

bool CompressedSection::read(qint64 offset, qint64 len, QByteArray& out, QString* error, bool firstRead)
{
    // Room for the whole range at once (up to what a file held in memory may
    // have): growing step by step would copy a large file once more at each
    // step. Pages that a length the data cannot back never fills are never
    // touched, so they cost address space, not memory.
    if (len > 0)
        out.reserve(out.size() + std::min<qint64>(len, 64 * 1024 * 1024));
    return read(
        offset, len,
        [&out](const char* data, qint64 size) {
            out.append(data, size);
            return true;
        },
        error, firstRead);
}

bool CompressedSection::read(qint64 offset, qint64 len, const Sink& sink, QString* error, bool firstRead)
{
    if (offset < 0 || len < 0 || offset > m_length || len > m_length - offset) {
        *error = QStringLiteral("its data lies past the end of the compressed section");
        return false;
    }
    qint64 pos = offset;
    const qint64 end = offset + len;
    while (pos < end) {
        const qint64 index = pos / kFrame;
        QByteArray bytes;
        if (!frame(index, bytes, error))
            return false;
        const qint64 from = pos - index * kFrame;
        const qint64 n = std::min<qint64>(end - pos, bytes.size() - from);
        if (n <= 0) {
            *error = QStringLiteral("its data lies past the end of the compressed section");
            return false;
        }
        if (!sink(bytes.constData() + from, n)) {
            *error = QStringLiteral("its bytes could not be passed on");
            return false;
        }
        if (firstRead) {
            // Behind the read, this file no longer needs the frame: a large file
            // does not push its own frames to disk on its way through the cache.
            std::lock_guard<std::mutex> guard(m_lock);
            m_demand.fileRead(pos, n);
        }
        pos += n;
    }
    return true;
}

// Called with the lock held.
void CompressedSection::keep(qint64 frame, const QByteArray& bytes)
{
    if (!m_cache.contains(frame))
        m_cache.insert(frame, bytes);
    if (m_requests.count(frame)) {
        // A copy for the readers that the cache cannot push out before they take it.
        m_delivered.insert_or_assign(frame, bytes);
        m_done.notify_all();
    }
}

const QString* CompressedSection::failure(qint64 index) const
{
    const auto f = m_failed.find(m_producers.front()->restartPoint(index));
    return f != m_failed.end() && f->second.first <= index ? &f->second.second : nullptr;
}

bool CompressedSection::covered(qint64 index) const
{
    for (const Job& j : m_active)
        if (index >= j.from && index <= j.through)
            return true;
    return false;
}

bool CompressedSection::frame(qint64 index, QByteArray& bytes, QString* error)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_threaded) {
        if (m_cache.find(index, bytes))
            return true;
        const auto store = [this](qint64 f, const QByteArray& b) {
            keep(f, b);
            return true;
        };
        if (!m_producers.front()->produce(index, index, store, error))
            return false;
        if (m_cache.find(index, bytes))
            return true;
        *error = QStringLiteral("a decoded frame went missing");
        return false;
    }

    if (m_workers.empty())
        for (const auto& p : m_producers)
            m_workers.emplace_back([this, producer = p.get()] { work(producer); });
    bool waiting = false; // this thread counts among the frame's requests
    for (;;) {
        bool found = false;
        if (const auto d = m_delivered.find(index); d != m_delivered.end()) {
            bytes = d->second;
            found = true;
        } else {
            found = m_cache.find(index, bytes);
        }
        const QString* why = found ? nullptr : failure(index);
        if (found || why) {
            if (waiting) {
                const auto r = m_requests.find(index);
                if (--r->second == 0) {
                    m_requests.erase(r);
                    m_delivered.erase(index);
                }
            }
            // While reads go forward, let the workers run on ahead as the caller deals
            // with this frame; reads that jump about get no read-ahead, which would
            // only compete with them.
            const bool forward = index >= m_lastRead && index <= m_lastRead + m_aheadFrames;
            if (!forward && ++m_jumps == kJumpsBeforeSweeping)
                m_sweeping = true;
            m_lastRead = index;
            const qint64 limit = m_sweeping ? m_frameCount - 1
                                 : forward  ? std::min(index + m_aheadFrames, m_frameCount - 1)
                                            : index;
            bool wake = false;
            if (limit != m_aheadLimit) {
                m_aheadLimit = limit;
                wake = true;
            }
            // Every read lets the sweep go on for a bounded stretch; when the reads
            // stop, it stops too.
            if (m_sweepAllowance < m_aheadFrames) {
                m_sweepAllowance = m_aheadFrames;
                wake = wake || m_sweeping;
            }
            if (wake)
                m_wake.notify_one();
            if (why)
                *error = *why;
            return found;
        }
        if (!covered(index)) {
            // No worker or other reader is on it: decode it here rather than wait.
            FrameProducer* p = takeReaderProducer();
            runJob(p, Job{index, std::min(p->stretchEnd(index), index + m_aheadFrames)}, lock);
            m_idleReaderProducers.push_back(p);
            continue;
        }
        if (!waiting) {
            ++m_requests[index];
            waiting = true;
        }
        m_wake.notify_one();
        m_done.wait(lock);
    }
}

qint64 CompressedSection::wantedRequest() const
{
    for (const auto& [index, readers] : m_requests)
        if (!m_delivered.count(index) && !m_cache.contains(index) && !covered(index) && !failure(index))
            return index;
    return -1;
}

// With the lock held: the next stretch to decode, the reader's frame first.
bool CompressedSection::pickJob(Job& job)
{
    const FrameProducer& p = *m_producers.front();
    if (const qint64 request = wantedRequest(); request >= 0) {
        job = Job{request, std::max(request, std::min(p.stretchEnd(request), request + m_aheadFrames))};
        return true;
    }
    if (m_sweeping) {
        if (m_sweepAllowance <= 0)
            return false;
        // Frames behind the sweep stay done: a frame decoded and then dropped from the
        // cache is no longer wanted by any unread file. A damaged stretch is passed in
        // one step; each call looks at a bounded number of frames, since the lock is
        // held and a hostile section may claim billions of them.
        int looked = 0;
        while (m_sweep < m_frameCount && looked++ < kSweepScan) {
            if (failure(m_sweep))
                m_sweep = p.stretchEnd(m_sweep) + 1;
            else if (m_cache.contains(m_sweep) || !m_demand.needed(m_sweep))
                ++m_sweep;
            else
                break;
        }
        for (qint64 f = m_sweep; f < m_frameCount && looked++ < 2 * kSweepScan;) {
            if (failure(f)) {
                f = p.stretchEnd(f) + 1;
                continue;
            }
            if (covered(f) || m_cache.contains(f) || !m_demand.needed(f)) {
                ++f;
                continue;
            }
            job = Job{f, std::min(p.stretchEnd(f), f + m_aheadFrames), true};
            return true;
        }
        return false;
    }
    for (qint64 f = m_lastRead + 1; f <= m_aheadLimit; ++f) {
        if (covered(f) || m_cache.contains(f) || !m_demand.needed(f) || failure(f))
            continue;
        // To the end of the stretch (within bounds), so that no later job starts in
        // the middle of it and decodes its first frames again.
        job = Job{f, std::min(p.stretchEnd(f), f + m_aheadFrames)};
        return true;
    }
    return false;
}

bool CompressedSection::runJob(FrameProducer* producer, const Job& job, std::unique_lock<std::mutex>& lock)
{
    m_active.push_back(job);
    lock.unlock();
    qint64 lastKept = -1;
    QString why;
    bool ok = false;
    try {
        ok = producer->produce(
            job.from, job.through,
            [&](qint64 f, const QByteArray& b) {
                std::lock_guard<std::mutex> guard(m_lock);
                keep(f, b);
                lastKept = f;
                if (job.sweep)
                    --m_sweepAllowance;
                // A sweep with nothing left of its allowance waits
                // for the next read, unless a reader waits for it.
                return !m_stop && !(job.sweep && m_sweepAllowance <= 0 && m_requests.empty());
            },
            &why);
    } catch (const std::exception&) {
        why = QStringLiteral("there is not enough memory to decode it");
    }
    lock.lock();
    m_active.erase(std::find_if(m_active.begin(), m_active.end(), [&](const Job& j) {
        return j.from == job.from && j.through == job.through && j.sweep == job.sweep;
    }));
    if (!ok) {
        // The frames from the first one not decoded to the next restart point are lost.
        const qint64 bad = std::max(job.from, lastKept + 1);
        const qint64 point = producer->restartPoint(bad);
        const auto known = m_failed.find(point);
        if (known == m_failed.end() || bad < known->second.first)
            m_failed[point] = {bad, why};
    }
    if (!ok || !m_requests.empty())
        m_done.notify_all();
    return ok;
}

void CompressedSection::work(FrameProducer* producer)
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stop) {
        Job job{};
        if (!pickJob(job)) {
            m_wake.wait(lock);
            continue;
        }
        // More to do than this job: wake another worker for it.
        m_active.push_back(job);
        Job more{};
        const bool another = pickJob(more);
        m_active.pop_back();
        if (another)
            m_wake.notify_one();
        runJob(producer, job, lock);
    }
}

} // namespace tarvel::chm
