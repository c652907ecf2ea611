/*
 * Builds an XML tree and writes it out. XmlDocument creates every element through newElement and
 * keeps them in m_elements, while each XmlElement holds its attributes in insertion order, its
 * text and pointers to its children. toBytes walks the tree from the root with an explicit stack
 * and produces a UTF-8 text with a BOM, CR LF line ends and two-space indentation. saveToFile
 * writes those bytes through QSaveFile, so the target is replaced only when the commit succeeds.
 */
#include "qthelp/XmlWriter.h"

#include <QSaveFile>

namespace tarvel {

namespace {

constexpr QStringView kLineEnd = u"\r\n";

// Below 0x20 only tab, LF and CR are allowed. U+FFFE and U+FFFF are refused as well.
bool allowedInXml(char32_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

// Appends text with the five markup characters as entities; a lone surrogate or
// a character XML forbids becomes U+FFFD.
void appendEscaped(QString& out, QStringView text)
{
    const qsizetype n = text.size();
    qsizetype plainFrom = 0; // characters that need nothing are appended in runs
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // Most characters take this path and are later appended as one run. Anything else first
        // flushes the run collected so far.
        if (u >= 0x20 && u != u'&' && u != u'<' && u != u'>' && u != u'\'' && u != u'"' && !c.isSurrogate()
            && u != 0xFFFE && u != 0xFFFF)
            continue;
        out.append(text.sliced(plainFrom, i - plainFrom));
        plainFrom = i + 1;
        switch (u) {
        case u'&': out.append(u"&amp;"); continue;
        case u'<': out.append(u"&lt;"); continue;
        case u'>': out.append(u"&gt;"); continue;
        case u'\'': out.append(u"&apos;"); continue;
        case u'"': out.append(u"&quot;"); continue;
        default: break;
        }
        // A valid pair is kept whole: both units are appended and the run restarts after the low
        // one. For example, U+1F600 is stored as D83D DE00.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
            plainFrom = i + 1;
        } else if (c.isSurrogate() || !allowedInXml(u)) {
            out.append(QChar::ReplacementCharacter);
        } else {
            out.append(c);
        }
    }
    out.append(text.sliced(plainFrom));
}

void indent(QString& out, qsizetype depth)
{
    // Two spaces per level, so depth 3 gives six spaces.
    out.resize(out.size() + depth * 2, u' ');
}

void openTag(QString& out, const XmlElement& e, qsizetype depth)
{
    indent(out, depth);
    out.append(u'<');
    out.append(e.name());
    // Attribute values are escaped but names are appended as they are.
    for (const auto& [name, value] : e.attributes()) {
        out.append(u' ');
        out.append(name);
        out.append(u"=\"");
        appendEscaped(out, value);
        out.append(u'"');
    }
}

void closeTag(QString& out, const XmlElement& e)
{
    out.append(u"</");
    out.append(e.name());
    out.append(u'>');
    out.append(kLineEnd);
}

} // namespace

// Setting an existing name changes its value in place, so the order in which attributes are
// written stays the order they were first set.
void XmlElement::setAttribute(const QString& name, const QString& value)
{
    for (auto& attribute : m_attributes) {
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    }
    m_attributes.emplace_back(name, value);
}

QString XmlElement::attribute(const QString& name) const
{
    for (const auto& attribute : m_attributes)
        if (attribute.first == name)
            return attribute.second;
    return QString();
}

bool XmlElement::hasAttribute(const QString& name) const
{
    for (const auto& attribute : m_attributes)
        if (attribute.first == name)
            return true;
    return false;
}

XmlElement* XmlElement::appendChild(const QString& name)
{
    XmlElement* child = m_document->newElement(name);
    m_children.push_back(child);
    return child;
}

XmlDocument::XmlDocument(const QString& rootName) : m_root(newElement(rootName)) {}

XmlElement* XmlDocument::newElement(const QString& name)
{
    m_elements.push_back(XmlElement(this, name));
    return &m_elements.back();
}

QString XmlDocument::escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

QByteArray XmlDocument::toBytes() const
{
    QString out;
    out.append(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    out.append(kLineEnd);

    // Depth-first with an explicit stack: the contents of a help file may nest
    // deeper than the call stack would allow.
    struct Open {
        const XmlElement* element;
        size_t nextChild;
    };
    std::vector<Open> stack;
    // An element without children is finished on one line, either as "<name/>" or as its text
    // between tags. An element with children writes its text after the opening tag and is pushed,
    // and its closing tag follows its last child.
    auto enter = [&](const XmlElement* e) {
        openTag(out, *e, static_cast<qsizetype>(stack.size()));
        if (e->children().empty()) {
            if (e->text().isEmpty()) {
                out.append(u"/>");
                out.append(kLineEnd);
            } else {
                out.append(u'>');
                appendEscaped(out, e->text());
                closeTag(out, *e);
            }
            return;
        }
        out.append(u'>');
        appendEscaped(out, e->text());
        out.append(kLineEnd);
        stack.push_back(Open{e, 0});
    };

    enter(m_root);
    // After the pop the stack size equals the finished element's depth, so its closing tag lines
    // up with its opening tag.
    while (!stack.empty()) {
        Open& top = stack.back();
        if (top.nextChild < top.element->children().size()) {
            enter(top.element->children()[top.nextChild++]);
            continue;
        }
        const XmlElement* done = top.element;
        stack.pop_back();
        indent(out, static_cast<qsizetype>(stack.size()));
        closeTag(out, *done);
    }

    // The UTF-8 BOM comes before the declaration.
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

bool XmlDocument::saveToFile(const QString& path, QString* errorMessage) const
{
    const QByteArray bytes = toBytes();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (errorMessage)
            *errorMessage = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace tarvel
