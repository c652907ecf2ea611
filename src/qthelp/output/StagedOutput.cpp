/*
 * Gives output failures one wording and drives a staged output through its steps. prepare makes
 * the temporary place, and generate runs Qt's help generator to write there. commit then renames
 * the result into place, but only if the run neither failed nor was stopped.
 */
#include "qthelp/output/StagedOutput.h"

#include "qthelp/generator/GeneratorRunner.h"

namespace tarvel {

QString OutputReplaceLine(const QString& output, const QString& why)
{
    const QString line = QStringLiteral("Cannot create/overwrite output file \"%1\"").arg(output);
    // Example: OutputReplaceLine("a.qch", "Access denied") gives: Cannot create/overwrite output
    // file "a.qch": Access denied.
    return why.isEmpty() ? line : line + QStringLiteral(": ") + why;
}

QString OutputReplaceProblem(const QString& output, OutputShape shape)
{
    return OutputFile(output, Staging::PrivateFolder, shape).canReplace() ? QString() : OutputReplaceLine(output);
}

StagedOutput::StagedOutput(QString path, OutputHost& host, OutputShape shape, Staging staging)
    : m_path(std::move(path)), m_host(host), m_file(m_path, staging, shape)
{
}

bool StagedOutput::prepare()
{
    QString why;
    if (m_file.prepare(&why))
        return true;
    m_host.error(OutputReplaceLine(m_path, why));
    return false;
}

void StagedOutput::generate(const QString& generator, const QString& project, const QString& home,
                            const QString& runtimeParent)
{
    GeneratorRunner runner;
    runner.setRuntimeParent(runtimeParent);
    runner.OnLine = [this](const QString& line) { m_host.ConsoleLine(line); };
    runner.OnError = [this](const QString& message) { m_host.ConsoleError(message); };
    runner.OnDone = [this](int exitCode) { m_host.ConsoleDone(exitCode); };
    // The generator's -o points at the temporary path. The stop callback is polled, so a failure
    // elsewhere or a stop from the host ends the generator early.
    runner.Run(generator, {project, QStringLiteral("-o"), temporaryPath()}, home,
               [this] { return m_host.failed() || !m_host.mayGoOn(RunStage::Generating); });
}

bool StagedOutput::commit(RunStage stage)
{
    // The output is replaced only by a complete file of a run that nobody stopped.
    if (m_host.failed() || !m_host.mayGoOn(stage))
        return false;
    QString why;
    if (!m_file.commit(&why)) {
        m_host.error(OutputReplaceLine(m_path, why));
        return false;
    }
    m_committed = true;
    return true;
}

} // namespace tarvel
