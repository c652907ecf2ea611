/*
 * Builds the XML of a Qt help collection project from the collection settings and the list of help
 * files, and offers helpers to split the file list text into lines and to derive the .qhcp path
 * from a .qhc path.
 */
#include "qthelp/collection/CollectionProject.h"

#include "util/Paths.h"

namespace tarvel {

namespace {

void addText(XmlElement* parent, const QString& name, const QString& text)
{
    parent->appendChild(name)->setText(text);
}

// Empty settings leave their element out entirely.
void addTextIfFilled(XmlElement* parent, const QString& name, const QString& text)
{
    if (!text.isEmpty())
        addText(parent, name, text);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

CollectionProject::CollectionProject(const CollectionSettings& s, const QStringList& files)
    : m_document(QStringLiteral("QHelpCollectionProject"))
{
    XmlElement* root = m_document.root();
    root->setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));

    XmlElement* assistant = root->appendChild(QStringLiteral("assistant"));
    addTextIfFilled(assistant, QStringLiteral("title"), s.edTitle);
    addTextIfFilled(assistant, QStringLiteral("applicationIcon"), s.edIcon);
    addTextIfFilled(assistant, QStringLiteral("cacheDirectory"), s.edCacheDirectory);
    addTextIfFilled(assistant, QStringLiteral("startPage"), s.edStartPageUrl);
    addTextIfFilled(assistant, QStringLiteral("homePage"), s.edHomePageUrl);
    // The menu text sits in a "text" child of aboutMenuText.
    if (!s.edAboutMenuText.isEmpty())
        addText(assistant->appendChild(QStringLiteral("aboutMenuText")), QStringLiteral("text"), s.edAboutMenuText);
    // The about dialog reuses the application icon setting as its own icon.
    if (!s.edAboutDialogText.isEmpty()) {
        XmlElement* about = assistant->appendChild(QStringLiteral("aboutDialog"));
        addText(about, QStringLiteral("file"), s.edAboutDialogText);
        addTextIfFilled(about, QStringLiteral("icon"), s.edIcon);
    }
    // The four switches are always written, as "true" or "false".
    addText(assistant, QStringLiteral("enableDocumentationManager"), boolText(s.cbEnableDocumentationManager));
    addText(assistant, QStringLiteral("enableAddressBar"), boolText(s.cbEnableAddressBar));
    addText(assistant, QStringLiteral("enableFilterFunctionality"), boolText(s.cbEnableFilterFunctionality));
    addText(assistant, QStringLiteral("enableFullTextSearchFallback"), boolText(s.cbEnableFullTextSearchFallback));

    XmlElement* registered = root->appendChild(QStringLiteral("docFiles"))->appendChild(QStringLiteral("register"));
    // Each non-empty entry becomes a file element under docFiles/register, so blank lines of the
    // list are skipped.
    for (const QString& file : files)
        addTextIfFilled(registered, QStringLiteral("file"), file);
}

// CR, LF and CR LF each end a line, and CR LF counts once. For example, "a\r\n\nb" gives "a", ""
// and "b". A final line end adds no empty line.
QStringList SplitFileList(const QString& fileList)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = fileList.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = fileList.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines << fileList.mid(start, i - start);
        if (c == u'\r' && i + 1 < n && fileList.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << fileList.mid(start);
    return lines;
}

QString CollectionProjectPath(const QString& qhcFile)
{
    // ChangeFileExt swaps the extension, so "help.qhc" gives "help.qhcp".
    return ChangeFileExt(qhcFile, QStringLiteral(".qhcp"));
}

} // namespace tarvel
