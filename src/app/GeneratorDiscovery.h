#pragma once
// Finds Qt's help generator on a machine where the user has not chosen one yet.

#include "util/Paths.h"

#include <QString>
#include <QStringList>

namespace tarvel {

// Called while a folder tree is searched, so that a window stays responsive.
using ProcessEventsCallback = FolderSearchCallback;

// Where discovery looks, in order; the defaults describe this machine.
struct GeneratorPlaces {
    QString stored;            // the stored setting, used even if the file is gone
    QStringList qtToolFolders; // the running Qt's executables and binaries folders
    QStringList searchPath;    // the folders of PATH
    QString qtInstallFolder;   // where Qt's own installer puts Qt (~/Qt)
};
GeneratorPlaces DefaultGeneratorPlaces(const QString& stored);

// The first non-empty result of: the stored value; qhelpgenerator in the Qt tool
// folders; qhelpgenerator on the search path; a search below the Qt install folder.
QString FindQtHelpGenerator(const GeneratorPlaces& places, const ProcessEventsCallback& processEvents = {});

// "qhelpgenerator", "qcollectiongenerator", "assistant" with the platform's suffix.
QString ToolFileName(const char* tool);

} // namespace tarvel
