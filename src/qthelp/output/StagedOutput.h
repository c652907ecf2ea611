#pragma once
// An output of a run (a Qt help file, a collection) staged beside its place and
// put there only when the run succeeded, with the run's lines about it: the one
// place that says that an output cannot be made or replaced.

#include "qthelp/output/OutputFile.h"
#include "qthelp/output/OutputHost.h"

#include <QString>

namespace tarvel {

// The line for an output that cannot be created or replaced; why, when given,
// is the system's reason.
QString OutputReplaceLine(const QString& output, const QString& why = QString());

// Asked without touching any file: empty when the output may be replaced,
// otherwise its line.
QString OutputReplaceProblem(const QString& output, OutputShape shape = OutputShape::File);

class StagedOutput {
public:
    StagedOutput(QString path, OutputHost& host, OutputShape shape = OutputShape::File,
                 Staging staging = Staging::PrivateFolder);

    const QString& path() const { return m_path; }

    // Makes the place where the output is written; false after its error line.
    bool prepare();
    // Where the output is written until it is committed.
    QString temporaryPath() const { return m_file.temporaryPath(); }

    // Qt's generator writes the output from project (absolute), in home, its
    // runtime files below runtimeParent (empty: the system's temporary folder);
    // the host takes its lines and its end. It is stopped when the run fails or
    // the host stops it.
    void generate(const QString& generator, const QString& project, const QString& home, const QString& runtimeParent);

    // Puts the output in its place if the run got that far: nothing failed and
    // the host lets it go on at stage. False when it did not (after the error
    // line when the rename failed).
    bool commit(RunStage stage);
    bool committed() const { return m_committed; }

    // Throws away what was written; the output stays as it was.
    void discard() { m_file.discard(); }

private:
    QString m_path;
    OutputHost& m_host;
    OutputFile m_file;
    bool m_committed = false;
};

} // namespace tarvel
