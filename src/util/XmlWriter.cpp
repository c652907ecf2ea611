/*
 * Builds an XML tree whose elements all live in the document's deque and writes it as UTF-8.
 * Elements keep pointers to their children, and write walks them depth-first on its own stack,
 * escaping text and attribute values through appendEscaped. appendEscaped feeds either a QString
 * (escape) or bytes made by a hand-written UTF-8 encoder. saveToFile gives write a drain that
 * passes pieces of about a megabyte to a QSaveFile. XmlReadBack gives what a reader recovers from
 * such text.
 */
#include "util/XmlWriter.h"

#include <QSaveFile>

#include <algorithm>

namespace tarvel {

namespace {

// Below U+0020 only TAB, LF and CR pass; above it, only U+FFFE and U+FFFF are refused here.
bool allowedInXml(char32_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

// The document is written straight as UTF-8; escape() gives text. The text
// that reaches these holds no lone surrogate.
void put(QString& out, QStringView text)
{
    out.append(text);
}

void put(QByteArray& out, QStringView text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size() * 3); // the most a UTF-16 unit takes in UTF-8
    char* p = out.data() + at;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t u = text[i].unicode();
        if (u < 0x80) {
            *p++ = static_cast<char>(u);
            continue;
        }
        // A two-byte form, e.g. U+00E9 gives 0xC3 here and 0xA9 from the shared last byte below.
        if (u < 0x800) {
            *p++ = static_cast<char>(0xC0 | (u >> 6));
        } else {
            // A high surrogate followed by a low one becomes one code point of four bytes: this
            // lead byte and three continuation bytes, the last two shared with the other branches.
            if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                u = QChar::surrogateToUcs4(static_cast<char16_t>(u), text[++i].unicode());
                *p++ = static_cast<char>(0xF0 | (u >> 18));
                *p++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            } else {
                *p++ = static_cast<char>(0xE0 | (u >> 12));
            }
            *p++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        }
        *p++ = static_cast<char>(0x80 | (u & 0x3F));
    }
    // The buffer was sized for the worst case; "é" took 3 bytes of room but used 2, so the rest is
    // cut off.
    out.truncate(p - out.constData());
}

template <typename Out>
void put(Out& out, char16_t c)
{
    put(out, QStringView(&c, 1));
}

constexpr QStringView kLineEnd = u"\r\n";

// Appends text with the five markup characters as entities; a lone surrogate or
// a character XML forbids becomes U+FFFD.
template <typename Out>
void appendEscaped(Out& out, QStringView text)
{
    const qsizetype n = text.size();
    qsizetype plainFrom = 0; // characters that need nothing are appended in runs
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // Units that need nothing are skipped here and later appended as one run.
        if (u >= 0x20 && u != u'&' && u != u'<' && u != u'>' && u != u'\'' && u != u'"' && !c.isSurrogate()
            && u != 0xFFFE && u != 0xFFFF)
            continue;
        // The run of plain units before this one is flushed, and the next run starts after it.
        put(out, text.sliced(plainFrom, i - plainFrom));
        plainFrom = i + 1;
        switch (u) {
        case u'&':
            put(out, u"&amp;");
            continue;
        case u'<':
            put(out, u"&lt;");
            continue;
        case u'>':
            put(out, u"&gt;");
            continue;
        case u'\'':
            put(out, u"&apos;");
            continue;
        case u'"':
            put(out, u"&quot;");
            continue;
        default:
            break;
        }
        // A valid pair is copied unchanged; plainFrom moves past both units so the low one is not
        // copied again.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            put(out, text.sliced(i, 2));
            plainFrom = ++i + 1;
        } else if (c.isSurrogate() || !allowedInXml(u)) {
            put(out, char16_t(QChar::ReplacementCharacter));
        } else {
            // TAB, LF and CR reach this branch and are kept as they are.
            put(out, u);
        }
    }
    // The run left after the last special unit.
    put(out, text.sliced(plainFrom));
}

void indent(QByteArray& out, qsizetype depth)
{
    // Two blanks per level, so depth 3 gives six.
    out.append(depth * 2, ' ');
}

void openTag(QByteArray& out, const XmlElement& e, qsizetype depth)
{
    indent(out, depth);
    out.append('<');
    put(out, e.name());
    // Attributes go out in the order they were set, each value escaped inside double quotes, which
    // escape turns into &quot;.
    for (const auto& [name, value] : e.attributes()) {
        out.append(' ');
        put(out, name);
        out.append("=\"");
        appendEscaped(out, value);
        out.append('"');
    }
}

// No indentation here; the caller indents when the closing tag starts its own line.
void closeTag(QByteArray& out, const XmlElement& e)
{
    out.append("</");
    put(out, e.name());
    out.append('>');
    put(out, kLineEnd);
}

} // namespace

void XmlElement::setAttribute(const QString& name, const QString& value)
{
    // Names are matched exactly, case included, by a linear search.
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
    // The child lives in the document's deque; this element only keeps its pointer.
    XmlElement* child = m_document->newElement(name);
    m_children.push_back(child);
    return child;
}

// m_elements is declared before m_root, so it already exists when newElement runs here.
XmlDocument::XmlDocument(const QString& rootName) : m_root(newElement(rootName))
{
}

XmlElement* XmlDocument::newElement(const QString& name)
{
    // push_back on a deque keeps earlier elements in place, which the root and child pointers rely
    // on.
    m_elements.push_back(XmlElement(this, name));
    return &m_elements.back();
}

QString XmlReadBack(const QString& text, bool attributeValue)
{
    const qsizetype n = text.size();
    const auto plain = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x20 && !c.isSurrogate() && u != 0xFFFE && u != 0xFFFF;
    };
    // The reader gives an empty text, never a null one.
    if (text.isNull())
        return QStringLiteral("");
    // Plain text comes back unchanged; otherwise it is rebuilt, e.g. "a\r\nb" gives "a\nb", or "a
    // b" as an attribute value.
    if (std::all_of(text.cbegin(), text.cend(), plain))
        return text;
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (plain(c)) {
            out.append(c);
        } else if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
        } else if (u == u'\r') {
            // CR LF and a lone CR both end a line.
            if (i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            out.append(attributeValue ? u' ' : u'\n');
        } else if (u == u'\n' || u == u'\t') {
            out.append(attributeValue ? QChar(u' ') : c);
        } else {
            // Other controls and lone surrogates, which escape already wrote as U+FFFD.
            out.append(QChar(QChar::ReplacementCharacter));
        }
    }
    return out;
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
    QByteArray out;
    // Without a drain, the whole file gathers in out.
    write(out, {});
    return out;
}

void XmlDocument::write(QByteArray& out, const std::function<void(QByteArray&)>& drain) const
{
    // With the byte-order mark.
    out.append("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    // What is written so far goes out in pieces of about this size.
    constexpr qsizetype kPiece = 1 << 20;

    // Depth-first with an explicit stack: the contents of a help file may nest
    // deeper than the call stack would allow.
    struct Open {
        const XmlElement* element;
        size_t nextChild;
    };
    std::vector<Open> stack;
    // A childless element is finished at once, self-closed or with its text and closing tag on one
    // line; one with children is pushed, so the loop writes them and then its closing tag.
    auto enter = [&](const XmlElement* e) {
        openTag(out, *e, static_cast<qsizetype>(stack.size()));
        if (e->children().empty()) {
            if (e->text().isEmpty()) {
                out.append("/>\r\n");
            } else {
                out.append('>');
                appendEscaped(out, e->text());
                closeTag(out, *e);
            }
            return;
        }
        out.append('>');
        // Text of an element with children follows its opening tag, before the first child's line.
        appendEscaped(out, e->text());
        out.append("\r\n");
        stack.push_back(Open{e, 0});
    };

    enter(m_root);
    while (!stack.empty()) {
        // Checked once per step, so a piece may pass kPiece by one element's output.
        if (drain && out.size() >= kPiece)
            drain(out);
        Open& top = stack.back();
        if (top.nextChild < top.element->children().size()) {
            // nextChild is increased before enter runs, because enter's push_back may move the
            // stack and leave top dangling.
            enter(top.element->children()[top.nextChild++]);
            continue;
        }
        const XmlElement* done = top.element;
        stack.pop_back();
        // After the pop, the stack size equals the depth at which this element was opened.
        indent(out, static_cast<qsizetype>(stack.size()));
        closeTag(out, *done);
    }
    // Hands over what is left, at least the closing tags.
    if (drain)
        drain(out);
}

bool XmlDocument::saveToFile(const QString& path, QString* errorMessage) const
{
    QSaveFile file(path);
    // QSaveFile writes aside and replaces the target only on commit.
    bool written = file.open(QIODevice::WriteOnly);
    // Written as it is made: the text of a project of many files would
    // otherwise be held whole beside its elements.
    if (written) {
        QByteArray out;
        write(out, [&](QByteArray& piece) {
            // After one failed write, written stays false and later pieces are dropped unwritten;
            // emptying piece is what write expects of a drain.
            written = written && file.write(piece) == piece.size();
            piece.resize(0);
        });
    }
    // commit is not called once writing failed, so the old file stays as it was.
    if (!written || !file.commit()) {
        if (errorMessage)
            *errorMessage = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace tarvel
