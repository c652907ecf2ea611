// Qt's qhelpgenerator as an output target: the files go into a folder with the
// project file, from which the generator writes the staged .qch.

#include "qthelp/output/ExtractedFolder.h"
#include "qthelp/output/OutputTarget.h"
#include "qthelp/output/StagedOutput.h"
#include "util/Paths.h"

namespace tarvel {

namespace {

class GeneratorTarget : public OutputTarget {
public:
    GeneratorTarget(const OutputPlace& place, OutputHost& host)
        : m_place(place), m_host(host), m_folder(place.filesFolder, true), m_output(place.path, host)
    {
    }

    // There is nothing to open before the files come; the project file is written later, in
    // writeProject.
    bool open(const QtHelpProjectHead&) override { return true; }
    // The folder's sink reads titles, as no writer reads them here.
    std::vector<FileSink*> sinks() override { return {&m_folder.sink()}; }

    bool writeProject(const HelpProject& project) override
    {
        if (!m_folder.saveProject(project, m_place.path, m_host))
            return false;
        // The counts come from the project itself, not from what the generator later writes.
        m_counts = {project.files().size(), qint64(project.contents().size()), qint64(project.keywords().size())};
        return true;
    }

    OutputCounts counts() const override { return m_counts; }

    bool finish() override
    {
        m_host.report(QStringLiteral("Start ") + ExtractFileName(m_place.generator));
        // The staged output is prepared before the host hears that the generator starts.
        if (!m_output.prepare())
            return false;
        m_host.generatorStarts();
        m_output.generate(m_place.generator, m_folder.projectFile(), m_place.filesFolder, m_place.runtimeFolder);
        return true;
    }

    // The stage given to commit is Generating, the stage in which the generator runs.
    bool commit() override { return m_output.commit(RunStage::Generating); }
    void abort() override { m_output.discard(); }
    bool committed() const override { return m_output.committed(); }

private:
    OutputPlace m_place;
    OutputHost& m_host;
    ExtractedFolder m_folder;
    StagedOutput m_output;
    OutputCounts m_counts;
};

} // namespace

std::unique_ptr<OutputTarget> MakeGeneratorTarget(const OutputPlace& place, OutputHost& host)
{
    return std::make_unique<GeneratorTarget>(place, host);
}

} // namespace tarvel
