#pragma once
// The files of a conversion as files below a folder, with the Qt help project
// file among them: what Qt's generator reads, and what a user who keeps the
// extracted files gets beside any output.

#include "qthelp/output/FileSink.h"
#include "qthelp/output/OutputTarget.h"

#include <QString>

#include <memory>

namespace tarvel {

class HelpProject;

class ExtractedFolder {
public:
    // titles: the folder's sink reads each page's title (for the rows of
    // identifiers that name their page, when no writer reads them).
    ExtractedFolder(QString folder, bool titles) : m_folder(folder), m_sink(std::move(folder), titles) {}

    FolderSink& sink() { return m_sink; }

    // Writes the project file among the files, named after the output; false
    // after its error line.
    bool saveProject(const HelpProject& project, const QString& output, OutputHost& host);
    // Its path, once written.
    const QString& projectFile() const { return m_projectFile; }

private:
    QString m_folder;
    FolderSink m_sink;
    QString m_projectFile;
};

// A target that also puts the files and the project file into the place's
// folder, for the user, in front of another target (whose output it does not
// change).
std::unique_ptr<OutputTarget> KeepFilesBeside(std::unique_ptr<OutputTarget> target, const OutputPlace& place,
                                              OutputHost& host);

} // namespace tarvel
