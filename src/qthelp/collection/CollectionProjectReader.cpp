/*
 * Reads a collection project back into CollectionSettings. parse flattens the XML into a vector of
 * elements in document order, each storing the index one past its last descendant, so every lookup
 * is a forward scan inside a parent's range. LoadCollectionProject finds the project beside the
 * given path, reads only a regular file of bounded size, and hands its bytes to
 * ReadCollectionProject. That function checks the root, optionally collects the registered help
 * files, then copies texts and flags found below the first "assistant" element.
 */
#include "qthelp/collection/CollectionProjectReader.h"

#include "qthelp/collection/CollectionProject.h"
#include "util/FileSystem.h"

#include <QFile>
#include <QXmlStreamReader>

#include <vector>

namespace tarvel {

namespace {

// The elements of a document in document order, each with the range of its
// descendants, so that "the first descendant named x" is a forward scan and a
// deeply nested file needs no recursion.
struct Element {
    QString name;
    // Every character event while this is the innermost open element is appended, so text split
    // around child elements is joined, whitespace between children included.
    QString text;      // the element's own character data
    // For <a><b/><c/></a> the vector is a, b, c with ends 3, 2, 3: an element's end is the vector
    // size when it closes.
    qsizetype end = 0; // one past its last descendant
};

// error is written without a null check; callers pass a local string. elements is only meaningful
// when this returns true.
bool parse(const QByteArray& bytes, std::vector<Element>& elements, QString* error)
{
    QXmlStreamReader reader(bytes);
    std::vector<qsizetype> open;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            open.push_back(static_cast<qsizetype>(elements.size()));
            elements.push_back(Element{reader.name().toString(), QString(), 0});
            break;
        case QXmlStreamReader::EndElement:
            elements[open.back()].end = static_cast<qsizetype>(elements.size());
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Character data outside any open element has no owner and is dropped.
            if (!open.empty())
                elements[open.back()].text += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        *error = QStringLiteral("%1 (line %2, column %3)")
                     .arg(reader.errorString())
                     .arg(reader.lineNumber())
                     .arg(reader.columnNumber());
        return false;
    }
    // Ensures elements[0], the root, exists for ReadCollectionProject's root check.
    if (elements.empty()) {
        *error = QStringLiteral("the file holds no XML element");
        return false;
    }
    return true;
}

// The first descendant of elements[parent] named name, or -1.
qsizetype findDescendant(const std::vector<Element>& elements, qsizetype parent, QStringView name)
{
    // The range covers descendants at every depth, so the first match may be a grandchild; case is
    // ignored, so "TITLE" matches "title".
    for (qsizetype i = parent + 1; i < elements[parent].end; ++i)
        if (elements[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// An absent element leaves field alone; a present but empty one sets it empty.
void setIfFound(const std::vector<Element>& elements, qsizetype parent, QStringView name, QString& field)
{
    const qsizetype i = findDescendant(elements, parent, name);
    if (i >= 0)
        field = elements[i].text;
}

// The text of the first child below the first parentName below assistant.
void setNestedIfFound(const std::vector<Element>& elements, qsizetype assistant, QStringView parentName,
                      QStringView child, QString& field)
{
    // Only the first parentName is searched; a child under a later element of that name is never
    // seen.
    const qsizetype parent = findDescendant(elements, assistant, parentName);
    if (parent >= 0)
        setIfFound(elements, parent, child, field);
}

// Serves as the error text and also as the marker LoadCollectionProject compares against to skip
// adding the file name.
constexpr const char* kNoBool = "Cannot convert value to bool";

} // namespace

bool ReadBool(const QString& text, bool* ok)
{
    *ok = true;
    // Empty text maps to 0 and falls to default. Only the first character counts: "false" gives
    // 'F' (false), "yes" gives 'Y' (true), "nothing" gives 'N' (false), "2" fails.
    switch (text.isEmpty() ? 0 : text.at(0).toUpper().unicode()) {
    case u'0':
    case u'F':
    case u'N':
        return false;
    case u'1':
    case u'T':
    case u'Y':
        return true;
    default:
        *ok = false;
        return false;
    }
}

bool LoadCollectionProject(const QString& path, CollectionSettings& s, QString* error,
                           std::optional<QStringList>* registered)
{
    QString why;
    const auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };

    const QString project = CollectionProjectPath(path);
    // Only a regular file is opened: a named pipe would block the open.
    if (KindOfFile(project) != FileKind::Regular)
        return true;
    QFile file(project);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot open \"%1\": %2").arg(project, file.errorString()));
    // Rejects an oversized file before any read.
    if (file.size() > kMaxCollectionProjectSize)
        return fail(QStringLiteral("Cannot read \"%1\": the file is larger than %2 bytes")
                        .arg(project)
                        .arg(kMaxCollectionProjectSize));
    // Reading one byte past the limit reveals a file that grew after size() was taken, so the
    // count actually read is checked again.
    const QByteArray bytes = file.read(kMaxCollectionProjectSize + 1);
    if (bytes.size() > kMaxCollectionProjectSize)
        return fail(QStringLiteral("Cannot read \"%1\": the file is larger than %2 bytes")
                        .arg(project)
                        .arg(kMaxCollectionProjectSize));

    if (!ReadCollectionProject(bytes, s, &why, registered)) {
        // The boolean error is shown as it is; a file that is no XML names itself.
        return fail(why == QLatin1String(kNoBool) ? why : QStringLiteral("Cannot read \"%1\": %2").arg(project, why));
    }
    return true;
}

bool ReadCollectionProject(const QByteArray& bytes, CollectionSettings& s, QString* error,
                           std::optional<QStringList>* registered)
{
    QString why;
    const auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    std::vector<Element> elements;
    if (!parse(bytes, elements, &why))
        return fail(why);
    // A foreign root is not an error: s and registered both stay unchanged.
    if (elements[0].name.compare(u"QHelpCollectionProject", Qt::CaseInsensitive) != 0)
        return true;
    if (registered) {
        // registered is set only when docFiles exists; with docFiles but no register it becomes an
        // empty list. Files are collected at any depth below register, empty texts included.
        if (const qsizetype docFiles = findDescendant(elements, 0, u"docFiles"); docFiles >= 0) {
            QStringList files;
            if (const qsizetype reg = findDescendant(elements, docFiles, u"register"); reg >= 0)
                for (qsizetype i = reg + 1; i < elements[reg].end; ++i)
                    if (elements[i].name.compare(u"file", Qt::CaseInsensitive) == 0)
                        files << elements[i].text;
            *registered = files;
        }
    }
    // assistant may be found at any depth below the root, not only as its child.
    const qsizetype assistant = findDescendant(elements, 0, u"assistant");
    if (assistant < 0)
        return true;

    setIfFound(elements, assistant, u"title", s.edTitle);
    setIfFound(elements, assistant, u"applicationIcon", s.edIcon);
    setIfFound(elements, assistant, u"cacheDirectory", s.edCacheDirectory);
    setIfFound(elements, assistant, u"startPage", s.edStartPageUrl);
    setIfFound(elements, assistant, u"homePage", s.edHomePageUrl);
    setNestedIfFound(elements, assistant, u"aboutMenuText", u"text", s.edAboutMenuText);
    setNestedIfFound(elements, assistant, u"aboutDialog", u"file", s.edAboutDialogText);

    // A missing flag becomes false, unlike the struct's defaults of true.
    const std::pair<QStringView, bool*> flags[] = {
        {u"enableDocumentationManager", &s.cbEnableDocumentationManager},
        {u"enableAddressBar", &s.cbEnableAddressBar},
        {u"enableFilterFunctionality", &s.cbEnableFilterFunctionality},
        {u"enableFullTextSearchFallback", &s.cbEnableFullTextSearchFallback},
    };
    for (const auto& [name, field] : flags) {
        const qsizetype i = findDescendant(elements, assistant, name);
        if (i < 0) {
            *field = false;
            continue;
        }
        bool ok = false;
        const bool value = ReadBool(elements[i].text, &ok);
        // Flags are handled in array order, so a bad enableAddressBar leaves the texts and
        // enableDocumentationManager updated and the last two flags untouched.
        if (!ok)
            return fail(QLatin1String(kNoBool));
        *field = value;
    }
    return true;
}

} // namespace tarvel
