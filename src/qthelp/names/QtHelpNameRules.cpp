#include "qthelp/names/QtHelpNameRules.h"

#include <QStringList>
#include <QUrl>

namespace tarvel {

namespace {

const QString kScheme = QStringLiteral("qthelp");
constexpr qsizetype kMaxLabel = 63;

// The generator puts the namespace in lower case into the host of a URL and
// takes it only when QUrl gives it back as it was. That refuses what is not a
// host name, but also IDNA forms ("xn--bcher-kva.de" comes back as "bücher.de")
// and numbers that QUrl reads as IPv4 addresses ("1.0" comes back as
// "1.0.0.0"); asking QUrl itself keeps the check exact in those corners.
QUrl namespaceUrl(const QString& lowerNamespace)
{
    QUrl url;
    url.setScheme(kScheme);
    url.setHost(lowerNamespace);
    url.setPath(QStringLiteral("/doc"));
    return url;
}

bool takesNamespace(const QString& nameSpace)
{
    if (nameSpace.isEmpty() || nameSpace.contains(u'/'))
        return false;
    const QString lower = nameSpace.toLower();
    const QUrl url = namespaceUrl(lower);
    return url.isValid() && url.toString() == kScheme + QStringLiteral("://") + lower + QStringLiteral("/doc");
}

// The folder goes into the URL's path, where "#", "%", "?" and the like come
// back escaped; "/" would make it two folders.
bool takesVirtualFolder(const QString& folder)
{
    if (folder.isEmpty() || folder.contains(u'/'))
        return false;
    const QString prefix = kScheme + QStringLiteral("://a.b/");
    QUrl url;
    url.setScheme(kScheme);
    url.setHost(QStringLiteral("a.b"));
    url.setPath(u'/' + folder);
    return url.isValid() && url.toString() == prefix + folder;
}

bool isHostCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_'
           || u == u'.';
}

// How a character is named in a message: invisible ones by their code.
QString shown(QChar c)
{
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || (c.isSpace() && c != u' '))
        return QStringLiteral("U+") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
    return u'"' + QString(c) + u'"';
}

} // namespace

QString NamespaceProblem(const QString& nameSpace)
{
    if (takesNamespace(nameSpace))
        return QString();
    if (nameSpace.isEmpty())
        return QStringLiteral("it is empty");
    for (const QChar c : nameSpace) {
        if (!isHostCharacter(c))
            return QStringLiteral("it holds %1 (allowed are ASCII letters, digits, \"-\", \"_\" and \".\")")
                .arg(shown(c));
    }
    if (nameSpace.startsWith(u'.'))
        return QStringLiteral("it begins with \".\" (parts between dots may not be empty)");
    // A single "." at the end stands for the root of a fully qualified host name.
    QStringList labels = nameSpace.split(u'.');
    if (labels.size() > 1 && labels.last().isEmpty())
        labels.removeLast();
    if (labels.contains(QString()))
        return QStringLiteral("it holds \"..\" (parts between dots may not be empty)");
    for (const QString& label : labels) {
        if (label.startsWith(u'-') || label.endsWith(u'-'))
            return QStringLiteral("its part \"%1\" begins or ends with \"-\"").arg(label);
        if (label.size() > kMaxLabel)
            return QStringLiteral("its part \"%1...\" has more than %2 characters").arg(label.left(16)).arg(kMaxLabel);
    }
    const QUrl url = namespaceUrl(nameSpace.toLower());
    if (const QString read = url.host(); url.isValid() && !read.isEmpty())
        return QStringLiteral("it reads as the host \"%1\"").arg(read);
    return QStringLiteral("it is not a valid host name");
}

QString VirtualFolderProblem(const QString& virtualFolder)
{
    if (takesVirtualFolder(virtualFolder))
        return QString();
    if (virtualFolder.isEmpty())
        return QStringLiteral("it is empty");
    const QString refused = QStringLiteral("/\\#%?\"<>^`{|}");
    for (const QChar c : virtualFolder) {
        if (refused.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("it holds ") + shown(c)
                   + QStringLiteral(
                       " (a folder name may hold no control character and none of / \\ # % ? \" < > ^ ` { | })");
    }
    return QStringLiteral("it does not read as itself in a URL");
}

QString HelpNamesErrorLine(const QString& nameSpace, const QString& virtualFolder)
{
    if (const QString problem = NamespaceProblem(nameSpace); !problem.isEmpty())
        return QStringLiteral("The namespace \"%1\" is not one qhelpgenerator takes (a host name that reads as "
                              "itself): %2.")
            .arg(nameSpace, problem);
    if (const QString problem = VirtualFolderProblem(virtualFolder); !problem.isEmpty())
        return QStringLiteral("The virtual folder \"%1\" is not one qhelpgenerator takes (a name that reads as "
                              "itself in a URL): %2.")
            .arg(virtualFolder, problem);
    return QString();
}

} // namespace tarvel
