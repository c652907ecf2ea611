#pragma once
// A small XML document that is built element by element and saved in the one
// layout the Qt help projects are written in: UTF-8 with a byte-order mark,
// CR LF after every line, two blanks of indentation per level, empty elements
// self-closed, attributes in the order they were set.

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace tarvel {

class XmlDocument;

class XmlElement {
public:
    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    // Replaces the value of an attribute that is already there (it keeps its
    // place); otherwise appends the attribute after the others.
    void setAttribute(const QString& name, const QString& value);
    // The value as set (not escaped); empty when the element has no such attribute.
    QString attribute(const QString& name) const;
    bool hasAttribute(const QString& name) const;
    const std::vector<std::pair<QString, QString>>& attributes() const { return m_attributes; }

    // Empty text and no text are the same: the element is written self-closed
    // when it has no children either.
    void setText(const QString& text) { m_text = text; }
    const QString& text() const { return m_text; }

    // Appends a new last child and returns it; it lives as long as the document.
    XmlElement* appendChild(const QString& name);
    const std::vector<XmlElement*>& children() const { return m_children; }

private:
    friend class XmlDocument;
    XmlElement(XmlDocument* document, QString name) : m_document(document), m_name(std::move(name)) {}

    XmlDocument* m_document;
    QString m_name;
    QString m_text;
    std::vector<std::pair<QString, QString>> m_attributes;
    std::vector<XmlElement*> m_children;
};

class XmlDocument {
public:
    explicit XmlDocument(const QString& rootName = QString());
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    XmlElement* root() { return m_root; }
    const XmlElement* root() const { return m_root; }

    // The whole file: byte-order mark, declaration, the root and its content.
    QByteArray toBytes() const;
    // Writes toBytes() to the file, replacing it; on failure returns false and
    // says why in errorMessage when given.
    bool saveToFile(const QString& path, QString* errorMessage = nullptr) const;

    // The escaping of text and attribute values: the five XML entities, "&"
    // first. Characters that XML 1.0 cannot carry at all (control characters
    // other than TAB, LF and CR, unpaired surrogates, U+FFFE and U+FFFF) become
    // U+FFFD, because one of them would make every XML reader, the help
    // generator included, reject the whole document.
    static QString escape(const QString& text);

private:
    friend class XmlElement;
    XmlElement* newElement(const QString& name);
    // The whole file into out; drain, when given, takes what out holds from
    // time to time, and at the end, and leaves it empty.
    void write(QByteArray& out, const std::function<void(QByteArray&)>& drain) const;

    // Elements live here rather than in their parents, so that a document nested
    // a hundred thousand levels deep is freed without recursion.
    std::deque<XmlElement> m_elements;
    XmlElement* m_root;
};

// What an XML reader reads back of text that XmlDocument wrote: characters XML
// forbids as U+FFFD, line ends as LF, and in an attribute value TAB, CR and LF
// as blanks (the reader normalises attribute values); never a null string.
// Whoever stores the same
// data without the detour through XML uses this to store the same text.
QString XmlReadBack(const QString& text, bool attributeValue);

} // namespace tarvel
