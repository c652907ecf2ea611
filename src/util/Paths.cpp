#include "util/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace tarvel {

namespace {

qsizetype lastDelimiter(const QString& path, QStringView delims)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (delims.contains(path.at(i)))
            return i;
    return -1;
}

qsizetype extensionStart(const QString& path, QStringView delims)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > lastDelimiter(path, delims) ? dot : -1;
}

} // namespace

QString LowerAscii(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

QByteArray LowerAscii(const QByteArray& s)
{
    QByteArray out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

QString ExtractFileExt(const QString& path, QStringView delims)
{
    const qsizetype p = extensionStart(path, delims);
    return p < 0 ? QString() : path.mid(p);
}

QString ChangeFileExt(const QString& path, const QString& ext, QStringView delims)
{
    const qsizetype p = extensionStart(path, delims);
    return (p < 0 ? path : path.left(p)) + ext;
}

QString ExtractFileName(const QString& path, QStringView delims)
{
    return path.mid(lastDelimiter(path, delims) + 1);
}

QString ExtractFilePath(const QString& path, QStringView delims)
{
    return path.left(lastDelimiter(path, delims) + 1);
}

QString ExtractFileBaseName(const QString& path, QStringView delims)
{
    const QString name = ExtractFileName(path, delims);
    return ChangeFileExt(name, QString(), delims);
}

QString ExpandRelativeToFile(const QString& baseFile, const QString& name)
{
    const bool placeholder = (name.startsWith(u'%') || name.startsWith(u"<%"))
                             && (name.contains(u'/') || name.contains(u'\\'));
    if (placeholder)
        return name;
    const QString folder = QFileInfo(baseFile).absolutePath();
    return QDir::cleanPath(QDir(folder).absoluteFilePath(name));
}

QString SafeFileName(const QString& name, const QString& fallback)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return fallback;
    QString out = name;
    out.replace(u'/', u'_').replace(QChar(0), u'_');
    return out;
}

QString FindFileInFolderTree(const QString& folder, const QString& fileName, const FolderSearchCallback& visited)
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
        if (visited)
            visited();
    }
    if (!result.isEmpty())
        return result;

    QDirIterator dirs(base, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    while (dirs.hasNext()) {
        dirs.next();
        result = FindFileInFolderTree(base + u'/' + dirs.fileName(), fileName, visited);
        if (!result.isEmpty())
            return result;
    }
    return QString();
}

} // namespace tarvel
