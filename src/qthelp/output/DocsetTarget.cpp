// A Zeal docset as an output target: not written yet, the run says so.

#include "qthelp/output/OutputTarget.h"

namespace tarvel {

namespace {

class DocsetTarget : public OutputTarget {
public:
    DocsetTarget(const OutputPlace& place, OutputHost& host) : m_path(place.path), m_host(host) {}
    bool open(const QtHelpProjectHead&) override
    {
        m_host.error(QStringLiteral("Cannot write the docset \"%1\": not written yet").arg(m_path));
        return false;
    }
    std::vector<FileSink*> sinks() override { return {}; }
    bool writeProject(const HelpProject&) override { return false; }
    OutputCounts counts() const override { return {}; }
    bool finish() override { return false; }
    bool commit() override { return false; }
    void abort() override {}
    bool committed() const override { return false; }

private:
    QString m_path;
    OutputHost& m_host;
};

} // namespace

std::unique_ptr<OutputTarget> MakeDocsetTarget(const OutputPlace& place, OutputHost& host)
{
    return std::make_unique<DocsetTarget>(place, host);
}

} // namespace tarvel
