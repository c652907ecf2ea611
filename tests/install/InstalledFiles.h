#pragma once
// What an installation holds, below its prefix: the place of every file that
// "cmake --install" and the Debian package put down.

#include <QDir>
#include <QDirIterator>
#include <QStringList>

namespace tarvel::test {

inline QStringList InstalledFiles()
{
    QStringList files = {
        QStringLiteral("bin/chminfo"),
        QStringLiteral("bin/tarvel"),
        QStringLiteral("share/applications/org.tarvel.tarvel.desktop"),
        QStringLiteral("share/doc/tarvel/changelog.gz"),
        QStringLiteral("share/doc/tarvel/copyright"),
        QStringLiteral("share/icons/hicolor/scalable/apps/tarvel.svg"),
        QStringLiteral("share/man/man1/chminfo.1.gz"),
        QStringLiteral("share/man/man1/tarvel.1.gz"),
        QStringLiteral("share/metainfo/org.tarvel.tarvel.metainfo.xml"),
        QStringLiteral("share/tarvel/Tarvel.chm"),
        QStringLiteral("share/tarvel/Tarvel.qch"),
        QStringLiteral("share/tarvel/Tarvel.qhc"),
    };
    for (const int size : {16, 32, 48, 64, 128, 256})
        files << QStringLiteral("share/icons/hicolor/%1x%1/apps/tarvel.png").arg(size);
    files.sort();
    return files;
}

// Every file below a folder, as paths relative to it, sorted.
inline QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << root.relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace tarvel::test
