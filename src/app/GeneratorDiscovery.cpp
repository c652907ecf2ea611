/*
 * Looks for qhelpgenerator in a fixed order of places and returns the first hit: a stored setting
 * taken unchecked, the running Qt's tool folders, the PATH folders, then a walk of the Qt install
 * folder. DefaultGeneratorPlaces fills those places from this machine, so callers can pass other
 * places instead.
 */
#include "app/GeneratorDiscovery.h"

#include "util/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>

namespace tarvel {

QString ToolFileName(const char* tool)
{
    return QString::fromLatin1(tool) + QString::fromLatin1(kExeSuffix);
}

GeneratorPlaces DefaultGeneratorPlaces(const QString& stored)
{
    GeneratorPlaces p;
    p.stored = stored;
    p.qtToolFolders << QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath)
                    << QLibraryInfo::path(QLibraryInfo::BinariesPath);
    // Empty PATH entries are dropped, so the current directory is never searched this way.
    p.searchPath = qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
    p.qtInstallFolder = QDir::homePath() + QStringLiteral("/Qt");
    return p;
}

QString FindQtHelpGenerator(const GeneratorPlaces& places, const ProcessEventsCallback& processEvents)
{
    if (!places.stored.isEmpty())
        return places.stored;
    const QString tool = ToolFileName("qhelpgenerator");
    for (const QString& folder : places.qtToolFolders) {
        const QFileInfo candidate(QDir(folder), tool);
        // An empty folder from QLibraryInfo is skipped, and the candidate must be a regular
        // executable file.
        if (!folder.isEmpty() && candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    // findExecutable searches the environment's PATH when given no folders, so an empty list skips
    // this step instead.
    if (!places.searchPath.isEmpty()) {
        const QString onPath = QStandardPaths::findExecutable(tool, places.searchPath);
        if (!onPath.isEmpty())
            return onPath;
    }
    if (QFileInfo(places.qtInstallFolder).isDir())
        return FindFileInFolderTree(places.qtInstallFolder, tool, processEvents);
    return QString();
}

} // namespace tarvel
