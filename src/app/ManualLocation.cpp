/*
 * Builds an ordered list of folders that may hold the manual, each listed once, and FindManual
 * then takes, for each of two fixed names, the file in the earliest listed folder that exists as a
 * regular file.
 */
#include "app/ManualLocation.h"

#include "BuildInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tarvel {

namespace {

QString firstFile(const QStringList& folders, const QString& name)
{
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder), name);
        // isFile rejects folders and missing entries, so a folder named Tarvel.qhc does not count
        // as a find.
        if (file.isFile())
            return file.absoluteFilePath();
    }
    return QString();
}

} // namespace

QStringList ManualFolders(const QString& programFolder)
{
    QStringList folders;
    const auto add = [&folders](const QString& folder) {
        const QString clean = QDir::cleanPath(folder);
        // Duplicates are checked on the cleaned path, so "doc/" and "doc" count once. An empty
        // folder is skipped.
        if (!folder.isEmpty() && !folders.contains(clean))
            folders << clean;
    };
    if (!programFolder.isEmpty()) {
        add(programFolder);
        add(QDir(programFolder).filePath(QStringLiteral(TARVEL_MANUAL_FROM_PROGRAM)));
    }
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        add(QDir(data).filePath(QStringLiteral(TARVEL_MANUAL_DATA_NAME)));
    return folders;
}

ManualFiles FindManual(const QStringList& folders)
{
    return {firstFile(folders, QStringLiteral("Tarvel.qhc")), firstFile(folders, QStringLiteral("Tarvel.chm"))};
}

} // namespace tarvel
