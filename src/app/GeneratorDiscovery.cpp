#include "app/GeneratorDiscovery.h"

#include "util/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>

namespace tarvel {

QString ToolFileName(const char* tool)
{
    return QString::fromLatin1(tool) + QString::fromLatin1(kExeSuffix);
}

QString FindFileInFolderTree(const QString& folder, const QString& fileName, const ProcessEventsCallback& processEvents)
{
    if (folder.isEmpty())
        return QString();
    const QString base = QDir::cleanPath(folder);
    QString result;
    // Every matching entry replaces the one before: the enumeration runs to its end.
    QDirIterator files(base, QDir::Files | QDir::Hidden | QDir::System);
    while (files.hasNext()) {
        files.next();
        if (QString::compare(files.fileName(), fileName, Qt::CaseInsensitive) == 0)
            result = base + u'/' + files.fileName();
        if (processEvents)
            processEvents();
    }
    if (!result.isEmpty())
        return result;

    QDirIterator dirs(base, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    while (dirs.hasNext()) {
        dirs.next();
        result = FindFileInFolderTree(base + u'/' + dirs.fileName(), fileName, processEvents);
        if (!result.isEmpty())
            return result;
    }
    return QString();
}

GeneratorPlaces DefaultGeneratorPlaces(const QString& stored)
{
    GeneratorPlaces p;
    p.stored = stored;
    p.qtToolFolders << QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath)
                    << QLibraryInfo::path(QLibraryInfo::BinariesPath);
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
        if (!folder.isEmpty() && candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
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
