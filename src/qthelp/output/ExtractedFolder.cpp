/*
 * Writes the Qt help project file into the folder of extracted files, and wraps another output
 * target so that those files also land in that folder. KeptFolderTarget puts the folder's sink
 * first among the sinks, so each file goes to disk as well as to the wrapped target's own sinks.
 * Its writeProject saves the project file before passing the project on, and every other call goes
 * straight to the wrapped target. Its folder sink reads no titles, and projectPath picks a
 * project-file name that no help file uses.
 */
#include "qthelp/output/ExtractedFolder.h"

#include "qthelp/output/QtHelpProjectWriter.h"
#include "qthelp/project/HelpProject.h"
#include "util/Paths.h"

#include <QSet>

namespace tarvel {

namespace {

// A name for the project file that no file of the help has: the generator finds
// the files beside the project file, so it lies among them.
QString projectPath(const HelpProject& project, const QString& folder, const QString& output)
{
    // The project's file names, so that the project file never overwrites one of the help's own
    // files in the same folder.
    const QSet<QString> taken(project.files().cbegin(), project.files().cend());
    const QString stem = ExtractFileBaseName(output);
    QString name = stem + QStringLiteral(".qhp");
    // The first free name wins: stem.qhp, then stem-2.qhp, stem-3.qhp and so on, as long as the
    // set holds each one.
    for (int n = 2; taken.contains(name); ++n)
        name = QStringLiteral("%1-%2.qhp").arg(stem).arg(n);
    return folder + u'/' + name;
}

class KeptFolderTarget : public OutputTarget {
public:
    KeptFolderTarget(std::unique_ptr<OutputTarget> target, const OutputPlace& place, OutputHost& host)
        : m_target(std::move(target)), m_output(place.path), m_folder(place.filesFolder, false), m_host(host)
    {
    }

    bool open(const QtHelpProjectHead& head) override { return m_target->open(head); }
    std::vector<FileSink*> sinks() override
    {
        // The folder's sink comes first, before every sink of the wrapped target.
        std::vector<FileSink*> all{&m_folder.sink()};
        for (FileSink* sink : m_target->sinks())
            all.push_back(sink);
        return all;
    }
    bool writeProject(const HelpProject& project) override
    {
        // The && stops at a failed project file, so the wrapped target never gets the project;
        // saveProject has already written the error line.
        return m_folder.saveProject(project, m_output, m_host) && m_target->writeProject(project);
    }
    OutputCounts counts() const override { return m_target->counts(); }
    bool finish() override { return m_target->finish(); }
    bool commit() override { return m_target->commit(); }
    void abort() override { m_target->abort(); }
    bool committed() const override { return m_target->committed(); }

private:
    std::unique_ptr<OutputTarget> m_target;
    QString m_output;
    ExtractedFolder m_folder;
    OutputHost& m_host;
};

} // namespace

bool ExtractedFolder::saveProject(const HelpProject& project, const QString& output, OutputHost& host)
{
    // Set before writing, so the error line below names it, and projectFile() returns it even
    // after a failure.
    m_projectFile = projectPath(project, m_folder, output);
    QString why;
    if (SaveQtHelpProject(project, m_projectFile, &why))
        return true;
    host.error(QStringLiteral("Cannot write file \"%1\": %2").arg(m_projectFile, why));
    return false;
}

std::unique_ptr<OutputTarget> KeepFilesBeside(std::unique_ptr<OutputTarget> target, const OutputPlace& place,
                                              OutputHost& host)
{
    return std::make_unique<KeptFolderTarget>(std::move(target), place, host);
}

} // namespace tarvel
