#include "qthelp/run/FilePipeline.h"

#include "chm/CHMReader.h"
#include "util/LogQuote.h"

#include <QIODevice>

#include <condition_variable>
#include <deque>
#include <map>
#include <new>
#include <thread>

#include <sched.h>

namespace tarvel {

// The reading thread reads whole only files the reader gives whole.
static_assert(kDefaultMaxFileProcessedWhole <= TCHMReader::kMaxFileInMemory);

namespace {

// Writes what it is given into every device: a file copied into several sinks
// is read from the help once.
class TeeDevice : public QIODevice {
public:
    explicit TeeDevice(const std::vector<QIODevice*>& targets) : m_targets(targets) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        for (QIODevice* target : m_targets)
            if (target->write(data, size) != size)
                return -1;
        return size;
    }

private:
    const std::vector<QIODevice*>& m_targets;
};

// A file of the plan that goes no further, and why.
PipelineFile failed(const PlannedFile& planned, const QString& why)
{
    PipelineFile out;
    out.planned = &planned;
    out.failure = why;
    return out;
}

} // namespace

QByteArray SharedHelpFile::read(const QString& chmPath) const
{
    return m_reader.GetFile(chmPath);
}

bool SharedHelpFile::copyTo(const QString& chmPath, QIODevice& target) const
{
    return m_reader.CopyFileTo(chmPath, target);
}

int UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

FilePipeline::FilePipeline(const ExtractionPlan& plan, SharedHelpFile& help, const PageStep& pages,
                           const HelpNames& names, std::vector<FileSink*> sinks, PipelineOptions options)
    : FilePipeline(plan, {PipelineHelp{&help, &pages, QString()}}, names, std::move(sinks), options)
{
}

FilePipeline::FilePipeline(const ExtractionPlan& plan, std::vector<PipelineHelp> helps, const HelpNames& names,
                           std::vector<FileSink*> sinks, PipelineOptions options)
    : m_plan(plan), m_helps(std::move(helps)), m_names(names), m_sinks(std::move(sinks)), m_options(options)
{
}

PipelineFile FilePipeline::process(const PlannedFile& planned, QByteArray bytes) const
{
    PipelineFile out;
    out.planned = &planned;
    out.readBytes = planned.size;
    try {
        const PipelineHelp& help = helpOf(planned);
        if (planned.kind == PlannedKind::Page) {
            PageStepResult page = help.pages->rewritePage(planned.chmPath, bytes);
            bytes = std::move(page.bytes);
            out.note = page.note;
            out.deadLinks = page.deadLinks;
            for (AddedPage& added : page.addedPages) {
                const QString path = help.folder.isEmpty() ? added.chmPath : help.folder + u'\\' + added.chmPath;
                const ProjectFile file = m_names.fileRule(path);
                if (!file.listed)
                    continue;
                PipelineFile::Added prepared{path, file.fileText, {}};
                for (const FileSink* sink : m_sinks)
                    prepared.forSinks.push_back(sink->prepare(file.fileText, added.bytes));
                out.added.push_back(std::move(prepared));
            }
        } else if (planned.kind == PlannedKind::StyleSheet) {
            bytes = help.pages->repairStyleSheet(planned.chmPath, bytes);
        }
        for (const FileSink* sink : m_sinks)
            out.forSinks.push_back(sink->prepare(planned.file.fileText, bytes));
    } catch (const std::bad_alloc&) {
        out = failed(planned, QStringLiteral("not enough memory to convert it"));
    } catch (const std::exception& e) {
        out = failed(planned, QString::fromUtf8(e.what()));
    }
    return out;
}

PipelineFile FilePipeline::copy(const PlannedFile& planned)
{
    PipelineFile out;
    out.planned = &planned;
    out.readBytes = planned.size;
    if (planned.kind == PlannedKind::Page)
        out.note = QStringLiteral("Page \"%1\" is larger than %2 MiB: written as it is, not converted to UTF-8")
                       .arg(QuoteForLog(planned.chmPath))
                       .arg(m_options.maxFileProcessedWhole / (1024 * 1024));
    out.forSinks.resize(m_sinks.size());
    const QString& name = planned.file.fileText;
    const auto fromHelp = [&](QIODevice& target) { return helpOf(planned).file->copyTo(planned.chmPath, target); };
    // Each sink in turn opens the device its copy goes into, inside the one
    // before it; inside the last, the help's bytes are read once into all of them.
    std::vector<NewFile> results(m_sinks.size(), NewFile::Written);
    std::vector<QString> problems(m_sinks.size());
    std::vector<QIODevice*> targets;
    std::function<bool(size_t)> copyFrom = [&](size_t k) {
        if (k == m_sinks.size()) {
            TeeDevice all(targets);
            return fromHelp(all);
        }
        results[k] = m_sinks[k]->prepareCopied(
            name,
            [&](QIODevice& target) {
                targets.push_back(&target);
                const bool copied = copyFrom(k + 1);
                targets.pop_back();
                return copied;
            },
            &out.forSinks[k], &problems[k]);
        return results[k] == NewFile::Written;
    };
    try {
        copyFrom(0);
        // The first sink in order that did not take the file says why.
        for (size_t k = 0; k < m_sinks.size(); ++k) {
            if (results[k] != NewFile::Written) {
                out.copied = results[k];
                out.copyProblem = problems[k];
                out.copyFailedSink = k;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        out = failed(planned, QStringLiteral("not enough memory to copy it"));
    } catch (const std::exception& e) {
        out = failed(planned, QString::fromUtf8(e.what()));
    }
    return out;
}

void FilePipeline::run(const std::function<bool(PipelineFile&& file)>& take)
{
    const std::vector<PlannedFile>& files = m_plan.files;
    // One lock over the state below; each kind of thread waits on a signal of
    // its own and is woken only when there is something for it, so a file
    // costs a few wake-ups, not one of every thread per change.
    std::mutex lock;
    std::condition_variable roomToRead; // to the reader: a file left the pipeline
    std::condition_variable workToDo;   // to the workers: a file was read
    std::condition_variable fileReady;  // to the taker: the file it waits for is done
    // Read, waiting for a worker: the plan index and the bytes.
    std::deque<std::pair<size_t, QByteArray>> work;
    // Ready for take, by plan index.
    std::map<size_t, PipelineFile> ready;
    size_t next = 0; // the file the taker waits for
    qint64 bytesInFlight = 0;
    int filesInFlight = 0;
    bool readingDone = false;
    bool stop = false;

    const auto finish = [&](size_t index, PipelineFile&& file) {
        const std::lock_guard guard(lock);
        ready.emplace(index, std::move(file));
        if (index == next)
            fileReady.notify_one();
    };

    std::vector<std::jthread> threads;
    threads.emplace_back([&] {
        for (size_t i = 0; i < files.size(); ++i) {
            const PlannedFile& planned = files[i];
            {
                std::unique_lock guard(lock);
                // At least one file is always let through, however large.
                roomToRead.wait(guard, [&] {
                    const bool room =
                        stop || filesInFlight == 0
                        || (filesInFlight < m_options.maxFilesInFlight && bytesInFlight < m_options.maxBytesInFlight);
                    if (!room && m_options.readerWaits)
                        m_options.readerWaits();
                    return room;
                });
                if (stop)
                    break;
                ++filesInFlight;
                bytesInFlight += std::min(planned.size, m_options.maxFileProcessedWhole);
            }
            if (!planned.refused.isEmpty()) {
                finish(i, failed(planned, planned.refused));
                continue;
            }
            if (planned.size > m_options.maxFileProcessedWhole) {
                finish(i, copy(planned));
                continue;
            }
            QByteArray bytes;
            try {
                bytes = helpOf(planned).file->read(planned.chmPath);
            } catch (const std::bad_alloc&) {
                finish(i, failed(planned, QStringLiteral("not enough memory to read it")));
                continue;
            } catch (const std::exception& e) {
                // One entry that cannot be read (a damaged frame, a name the
                // container lists but cannot open) is left out; the rest arrives.
                finish(i, failed(planned, QString::fromUtf8(e.what())));
                continue;
            }
            const std::lock_guard guard(lock);
            work.emplace_back(i, std::move(bytes));
            workToDo.notify_one();
        }
        const std::lock_guard guard(lock);
        readingDone = true;
        workToDo.notify_all();
    });
    for (int w = 0; w < std::max(1, m_options.workers); ++w) {
        threads.emplace_back([&] {
            for (;;) {
                std::pair<size_t, QByteArray> job;
                {
                    std::unique_lock guard(lock);
                    workToDo.wait(guard, [&] { return stop || !work.empty() || readingDone; });
                    if (stop || work.empty())
                        return;
                    job = std::move(work.front());
                    work.pop_front();
                }
                finish(job.first, process(files[job.first], std::move(job.second)));
            }
        });
    }

    const auto stopThreads = [&] {
        const std::lock_guard guard(lock);
        stop = true;
        roomToRead.notify_all();
        workToDo.notify_all();
    };
    try {
        while (next < files.size()) {
            PipelineFile file;
            {
                std::unique_lock guard(lock);
                fileReady.wait(guard, [&] { return ready.count(next) > 0; });
                auto it = ready.find(next);
                file = std::move(it->second);
                ready.erase(it);
                --filesInFlight;
                bytesInFlight -= std::min(files[next].size, m_options.maxFileProcessedWhole);
                ++next;
                roomToRead.notify_one();
            }
            if (!take(std::move(file)))
                break;
        }
    } catch (...) {
        // take threw (the run's memory ran out): the threads are told to stop
        // before they are joined, or a reader waiting for room would wait forever.
        stopThreads();
        throw;
    }
    stopThreads();
    // The threads end here: the reader after the file it reads, the workers
    // after the page they convert.
    threads.clear();
}

} // namespace tarvel
