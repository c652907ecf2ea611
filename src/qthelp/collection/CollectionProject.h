#pragma once
// The Qt help collection project (.qhcp) that the help generator turns into a
// collection file: Assistant's settings and the list of help files to register,
// in the byte layout of every project this program writes.

#include "qthelp/collection/CollectionSettings.h"
#include "util/XmlWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tarvel {

class CollectionProject {
public:
    // Texts are written exactly as the settings hold them; an element whose text
    // field is empty is left out, the four flags are always there ("true" or
    // "false"). files are the help files in order; empty ones are left out.
    CollectionProject(const CollectionSettings& settings, const QStringList& files);

    QByteArray toBytes() const { return m_document.toBytes(); }
    bool save(const QString& path, QString* errorMessage = nullptr) const
    {
        return m_document.saveToFile(path, errorMessage);
    }

private:
    XmlDocument m_document;
};

// The lines of a file list text: a line ends at CR LF, CR or LF.
QStringList SplitFileList(const QString& fileList);

// The project that belongs to a collection file: the same path with ".qhcp".
QString CollectionProjectPath(const QString& qhcFile);

} // namespace tarvel
