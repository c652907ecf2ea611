#pragma once
// The Qt help project file (.qhp) that Qt's help generator reads, written from
// the project model: namespace, virtual folder, the custom filter, one filter
// section with its attributes, the contents as nested sections, the keywords
// and the files.

#include "qthelp/project/HelpProject.h"

#include <QByteArray>
#include <QString>

namespace tarvel {

// The whole document in the one layout of the project files (see XmlDocument).
QByteArray QtHelpProjectBytes(const HelpProject& project);

// Writes the document to path; false with the reason when it cannot.
bool SaveQtHelpProject(const HelpProject& project, const QString& path, QString* errorMessage = nullptr);

} // namespace tarvel
