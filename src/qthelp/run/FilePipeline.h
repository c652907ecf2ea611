#pragma once
// The files of a conversion on every core: one thread reads them from the help
// in the plan's order, workers put them through the page step and prepare them
// for the sinks (the writer compresses them), and the run takes the results one
// by one, in the plan's order, whatever order the workers finish in.

#include "qthelp/pages/PageStep.h"
#include "qthelp/project/ExtractionPlan.h"
#include "qthelp/output/FileSink.h"

#include <QString>

#include <functional>
#include <mutex>
#include <vector>

class QIODevice;

namespace tarvel {

class TCHMReader;

// The open help file shared by the threads of a run: the reading thread and the
// page workers (sheets, titles, images) read it at the same time, without waiting
// for one another (the reader's reads are safe on any thread).
class SharedHelpFile {
public:
    explicit SharedHelpFile(const TCHMReader& reader) : m_reader(reader) {}

    // Raise ECHMFileError as the reader does.
    QByteArray read(const QString& chmPath) const;
    bool copyTo(const QString& chmPath, QIODevice& target) const;

private:
    const TCHMReader& m_reader;
};

// One file of the plan, ready for the sinks, or why it is not.
struct PipelineFile {
    const PlannedFile* planned = nullptr;
    // Why the help's bytes could not be read, or the plan's reason to refuse the
    // file; then nothing else is set.
    QString failure;
    QString note;                   // a log line of the page step
    std::vector<SinkFile> forSinks; // one per sink
    // Pages the page step added beside the page, already prepared.
    struct Added {
        QString chmPath;
        QString fileText;
        std::vector<SinkFile> forSinks;
    };
    std::vector<Added> added;
    int deadLinks = 0;
    // A copied file that a sink could not take: the first such sink's answer.
    NewFile copied = NewFile::Written;
    QString copyProblem;
    size_t copyFailedSink = 0;
    qint64 readBytes = 0; // of the help, for the run's progress and the bound below
};

// The default of PipelineOptions::maxFileProcessedWhole.
inline constexpr qint64 kDefaultMaxFileProcessedWhole = 16 * 1024 * 1024;

struct PipelineOptions {
    int workers = 1;
    // Read but not yet handed on: the reading thread waits beyond either.
    qint64 maxBytesInFlight = 48 * 1024 * 1024;
    int maxFilesInFlight = 64;
    // The largest file the pipeline holds whole (to convert a page, to prepare
    // a file for the sinks); larger ones never are whole in memory: the reading
    // thread copies them into the sinks as they are decoded, and pages among
    // them are written as they are. Below the reader's TCHMReader::kMaxFileInMemory,
    // which bounds any one read: a page in flight is held several times over
    // (its bytes, its text, the converted page, the compressed file), on every
    // worker at once.
    qint64 maxFileProcessedWhole = kDefaultMaxFileProcessedWhole;
    // Called on the reading thread, under the pipeline's lock, whenever it finds
    // no room and is about to wait: the tests follow the bound with it.
    std::function<void()> readerWaits;
};

// The number of processors this process may run on (its affinity), at least 1.
int UsableProcessors();

// One help file whose files the pipeline reads (PlannedFile::help counts them):
// the file, its page step, and the folder its files lie below in the Qt help
// file (empty: the top; "\\" between levels).
struct PipelineHelp {
    SharedHelpFile* file = nullptr;
    const PageStep* pages = nullptr;
    QString folder;
};

class FilePipeline {
public:
    FilePipeline(const ExtractionPlan& plan, SharedHelpFile& help, const PageStep& pages, const HelpNames& names,
                 std::vector<FileSink*> sinks, PipelineOptions options);
    // The files of several helps into one Qt help file; names: theirs together.
    FilePipeline(const ExtractionPlan& plan, std::vector<PipelineHelp> helps, const HelpNames& names,
                 std::vector<FileSink*> sinks, PipelineOptions options);

    // Runs it to the end, or until take returns false (the rest is not read and
    // not handed on) or throws (the exception passes on once the threads ended).
    // take is called on the calling thread, once per file of the plan, in order.
    void run(const std::function<bool(PipelineFile&& file)>& take);

    const std::vector<FileSink*>& sinks() const { return m_sinks; }

private:
    PipelineFile process(const PlannedFile& planned, QByteArray bytes) const;
    PipelineFile copy(const PlannedFile& planned);

    const PipelineHelp& helpOf(const PlannedFile& planned) const { return m_helps[size_t(planned.help)]; }

    const ExtractionPlan& m_plan;
    std::vector<PipelineHelp> m_helps;
    const HelpNames& m_names;
    std::vector<FileSink*> m_sinks;
    PipelineOptions m_options;
};

} // namespace tarvel
