#include "util/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace tarvel {

namespace {

// Every name of a help passes here a few times while its list is read: the
// delimiters (one or two) are compared one by one, not searched for as a string.
qsizetype lastDelimiter(const QString& path, QStringView delims)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path.at(i);
        for (const QChar d : delims)
            if (c == d)
                return i;
    }
    return -1;
}

qsizetype extensionStart(const QString& path, QStringView delims)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > lastDelimiter(path, delims) ? dot : -1;
}

} // namespace

// Most names are lower case already: they are shared, not copied.
QString LowerAscii(const QString& s)
{
    const auto upper = std::find_if(s.cbegin(), s.cend(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
    if (upper == s.cend())
        return s;
    QString out = s;
    for (auto c = out.begin() + (upper - s.cbegin()); c != out.end(); ++c)
        if (*c >= u'A' && *c <= u'Z')
            *c = QChar(c->unicode() + 32);
    return out;
}

QByteArray LowerAscii(const QByteArray& s)
{
    const auto upper = std::find_if(s.cbegin(), s.cend(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (upper == s.cend())
        return s;
    QByteArray out = s;
    for (auto c = out.begin() + (upper - s.cbegin()); c != out.end(); ++c)
        if (*c >= 'A' && *c <= 'Z')
            *c = static_cast<char>(*c + 32);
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
    const bool placeholder =
        (name.startsWith(u'%') || name.startsWith(u"<%")) && (name.contains(u'/') || name.contains(u'\\'));
    if (placeholder)
        return name;
    const QString folder = QFileInfo(baseFile).absolutePath();
    return QDir::cleanPath(QDir(folder).absoluteFilePath(name));
}

namespace {

// Blanks and control characters at both ends, as a typed path may carry them.
QString trimControls(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && s[end - 1].unicode() <= 0x20)
        --end;
    return s.mid(begin, end - begin);
}

// fileName relative to the folder of baseFile, both as given: one "../" for each
// level to climb, the folders to descend into, then the name. A relative and an
// absolute path, or absolute paths that share only the root, have no relation:
// fileName comes back unchanged.
QString relativeTo(const QString& baseFile, const QString& fileName)
{
    const bool absolute = baseFile.startsWith(u'/');
    if (absolute != fileName.startsWith(u'/'))
        return fileName;
    const QStringList from = ExtractFilePath(baseFile).split(u'/', Qt::SkipEmptyParts);
    const QStringList to = ExtractFilePath(fileName).split(u'/', Qt::SkipEmptyParts);
    qsizetype common = 0;
    while (common < from.size() && common < to.size() && from[common] == to[common])
        ++common;
    if (absolute && common == 0 && !from.isEmpty())
        return fileName;
    QString out;
    for (qsizetype i = common; i < from.size(); ++i)
        out += QStringLiteral("../");
    for (qsizetype i = common; i < to.size(); ++i)
        out += to[i] + u'/';
    return out + ExtractFileName(fileName);
}

} // namespace

QString MakeRelativePath(const QString& baseFile, const QString& fileName)
{
    if (trimControls(baseFile).isEmpty())
        return fileName;
    if (trimControls(fileName).isEmpty())
        return QString();
    if (fileName.startsWith(u'%') || fileName.startsWith(u"<%"))
        return fileName;

    // The folders compared as the file system sees them (absolute, without "."
    // and ".." levels), so that "coll.qhc" and "/home/u/coll.qhc" are one place.
    const auto full = [](const QString& p) { return QDir::cleanPath(QDir::current().absoluteFilePath(p)); };
    const QString fullBase = full(baseFile);
    const QString fullFile = full(fileName);
    const QString folder = ExtractFilePath(relativeTo(fullBase, fullFile));

    QString result;
    if (!folder.isEmpty() && !folder.startsWith(u'.'))
        // Below the collection's folder, or in another tree: as the user named them.
        result = relativeTo(baseFile, fileName);
    else
        result = folder + ExtractFileName(fileName);
    if (!result.isEmpty() && !result.startsWith(u'.') && !result.startsWith(u'/') && result.contains(u'/'))
        result.prepend(QStringLiteral("./"));
    return result;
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
