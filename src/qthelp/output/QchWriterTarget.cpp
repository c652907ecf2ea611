// Tarvel's own writer as an output target: the files go straight into the
// staged .qch as they come, the contents and keywords after them.

#include "qthelp/output/QchWriter.h"
#include "qthelp/output/OutputTarget.h"
#include "qthelp/output/StagedOutput.h"
#include "util/Paths.h"

#include <optional>

namespace tarvel {

namespace {

// Its calls come in the order OutputTarget sets: open, then the sink is fed, then writeProject,
// finish and commit. abort may come at any point, and the destructor always calls it.
class QchWriterTarget : public OutputTarget {
public:
    QchWriterTarget(const OutputPlace& place, OutputHost& host) : m_host(host), m_output(place.path, host) {}

    bool open(const QtHelpProjectHead& head) override
    {
        // The staging place has to exist first, because the writer creates its database at
        // m_output.temporaryPath().
        if (!m_output.prepare())
            return false;
        m_writer = std::make_unique<QchWriter>();
        QString why;
        if (!m_writer->open(m_output.temporaryPath(), head, &why)) {
            m_host.error(writeLine(why));
            return false;
        }
        // The sink is made only when open succeeds, so sinks() (which dereferences m_sink) is
        // valid only after that.
        m_sink.emplace(*m_writer, m_output.path());
        m_host.report(
            QStringLiteral("Write the Qt help file %1 (Tarvel's writer)").arg(ExtractFileName(m_output.path())));
        return true;
    }

    std::vector<FileSink*> sinks() override { return {&*m_sink}; }

    bool writeProject(const HelpProject& project) override
    {
        QString why;
        if (!m_writer->finish(project, &why)) {
            m_host.error(writeLine(why));
            return false;
        }
        // The counts are read from the writer after it has finished, so until writeProject
        // succeeds counts() gives zeros.
        m_counts = {m_writer->filesWritten(), m_writer->contentsWritten(), m_writer->keywordsWritten()};
        return true;
    }

    OutputCounts counts() const override { return m_counts; }

    // The database is already complete and committed by writeProject, so nothing is left to make
    // here but the report line.
    bool finish() override
    {
        m_host.report(OutputWrittenLine(QStringLiteral("Qt help file"), m_counts));
        return true;
    }

    bool commit() override { return m_output.commit(RunStage::Writing); }

    void abort() override
    {
        // The database is closed before its staging file goes.
        m_sink.reset();
        // The sink goes before the writer because it was built over *m_writer. Destroying the
        // writer closes its database through close().
        m_writer.reset();
        m_output.discard();
    }

    bool committed() const override { return m_output.committed(); }

    // Because abort runs on every destruction, a run that stops at any step leaves no open
    // connection behind.
    ~QchWriterTarget() override { abort(); }

private:
    QString writeLine(const QString& why) const
    {
        return QStringLiteral("Cannot write the Qt help file \"%1\": %2").arg(m_output.path(), why);
    }

    OutputHost& m_host;
    StagedOutput m_output;
    std::unique_ptr<QchWriter> m_writer;
    std::optional<QchSink> m_sink;
    OutputCounts m_counts;
};

} // namespace

std::unique_ptr<OutputTarget> MakeQchWriterTarget(const OutputPlace& place, OutputHost& host)
{
    return std::make_unique<QchWriterTarget>(place, host);
}

} // namespace tarvel
