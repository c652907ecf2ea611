/*
 * Turns a decoded page into a flat list of elements, each with a parent, its siblings and the text
 * ranges of its attributes, and collects the style sheets the page brings. ReadPage first rejects
 * pages beyond PageLimits. It then passes each tag the scanner finds through Names, which lowers
 * and shares the tag name, and through TreeBuilder, which keeps a stack of open elements and
 * closes elements whose end the markup leaves implied. PageTagReader yields the start tags alone,
 * without a tree, for pages that are not read whole. DecodeCharacterReferences and
 * StyleSheetApplies serve both paths.
 */
#include "qthelp/pages/PageReader.h"

#include "qthelp/pages/css/CssStyleSheet.h"
#include "util/Paths.h"

#include <QHash>
#include <QSet>

namespace tarvel {

using namespace Qt::Literals::StringLiterals;

namespace {

// The lists of names are constant arrays, so that the lengths of their literals
// are counted when compiled, not at every tag (Qt counts a literal's length at
// run time otherwise); names of another length are passed over at once.
template <size_t N>
bool isIn(const QString& tag, const QStringView (&names)[N])
{
    for (const QStringView n : names)
        if (n.size() == tag.size() && tag == n)
            return true;
    return false;
}

bool isVoid(const QString& tag)
{
    static constexpr QStringView kNames[] = {
        u"area",  u"base",    u"basefont", u"bgsound", u"br",   u"col",   u"embed",  u"frame", u"hr", u"img",
        u"input", u"isindex", u"keygen",   u"link",    u"meta", u"param", u"source", u"track", u"wbr"};
    return isIn(tag, kNames);
}

bool isHeading(const QString& tag)
{
    // Only "h1" to "h6": two characters, "h" and then a digit from 1 to 6, so "hr" and "h7" both
    // fail.
    return tag.size() == 2 && tag[0] == u'h' && tag[1] >= u'1' && tag[1] <= u'6';
}

// Start tags that end an open paragraph.
bool closesParagraph(const QString& tag)
{
    static constexpr QStringView kNames[] = {
        u"address",   u"article", u"aside",   u"blockquote", u"center",     u"dd",     u"details", u"dialog", u"dir",
        u"div",       u"dl",      u"dt",      u"fieldset",   u"figcaption", u"figure", u"footer",  u"form",   u"header",
        u"hgroup",    u"hr",      u"li",      u"listing",    u"main",       u"menu",   u"nav",     u"ol",     u"p",
        u"plaintext", u"pre",     u"section", u"summary",    u"ul",         u"xmp"};
    // For example, a "div" start tag while a "p" is open closes that "p", unless a boundary such
    // as "table" lies between them.
    return isHeading(tag) || isIn(tag, kNames);
}

// Elements a search for an open paragraph does not look past.
bool isParagraphScopeBoundary(const QString& tag)
{
    static constexpr QStringView kNames[] = {u"applet", u"button", u"caption", u"html", u"marquee",
                                             u"object", u"table",  u"td",      u"th",   u"template"};
    return isIn(tag, kNames);
}

// Elements that stop the search for an open list item or definition term.
bool stopsListItemSearch(const QString& tag)
{
    static constexpr QStringView kNames[] = {
        u"applet", u"article",  u"aside",    u"blockquote", u"body", u"button",   u"caption",    u"center", u"colgroup",
        u"dd",     u"details",  u"dir",      u"dl",         u"dt",   u"fieldset", u"figcaption", u"figure", u"footer",
        u"form",   u"frameset", u"head",     u"header",     u"html", u"iframe",   u"li",         u"main",   u"marquee",
        u"menu",   u"nav",      u"object",   u"ol",         u"pre",  u"section",  u"select",     u"table",  u"tbody",
        u"td",     u"template", u"textarea", u"tfoot",      u"th",   u"thead",    u"tr",         u"ul"};
    // These three are checked before the list so that the search walks past them: in
    // <li><div><li>, the second "li" passes the "div" and closes the first "li".
    if (tag == u"address"_s || tag == u"div"_s || tag == u"p"_s)
        return false;
    return isHeading(tag) || isVoid(tag) || isIn(tag, kNames);
}

bool isTableSection(const QString& tag)
{
    return tag == u"tbody"_s || tag == u"thead"_s || tag == u"tfoot"_s;
}

// Builds the element tree from the scanner's tags.
class TreeBuilder {
public:
    TreeBuilder(PageReading& out, int maxDepth) : m_out(out), m_maxDepth(maxDepth) {}

    // Index of the new element.
    int start(const QString& tag)
    {
        // Once flat, every later element goes in with parent -1 and the stack is no longer used;
        // end() ignores end tags too.
        if (m_flat)
            return add(tag, -1);
        // Implied ends run before the depth check, so a sibling that closes the previous element
        // does not count that element toward the depth.
        applyImpliedEnds(tag);
        // The depth is the number of open elements. With maxDepth 400, the element that would open
        // inside 400 others switches to flat mode; the parents given to earlier elements stay as
        // they are.
        if (m_stack.size() >= static_cast<size_t>(m_maxDepth)) {
            // Too deep for the style rules: go on flat, for the references only.
            m_flat = true;
            m_out.bound = PageBound::TooDeep;
            return add(tag, -1);
        }
        // The parent is the innermost open element. Void elements are not pushed, so they never
        // become parents.
        const int index = add(tag, m_stack.empty() ? -1 : m_stack.back());
        if (!isVoid(tag))
            m_stack.push_back(index);
        return index;
    }

    void end(const QString& tag)
    {
        if (m_flat)
            return;
        // Pops up to the nearest open element with the same name, closing everything opened inside
        // it: with html body div p open, "</div>" removes both div and p. An end tag with no open
        // match changes nothing.
        for (size_t k = m_stack.size(); k-- > 0;) {
            if (tagOf(m_stack[k]) == tag) {
                m_stack.resize(k);
                return;
            }
        }
    }

private:
    const QString& tagOf(int element) const { return m_out.document.elements[element].tag; }
    // The caller must make sure the stack is not empty.
    const QString& current() const { return tagOf(m_stack.back()); }

    // Pops up to and including the nearest open element for which `target` holds,
    // unless `stop` holds for an element met before it.
    template <typename Target, typename Stop>
    void closeNearest(Target target, Stop stop)
    {
        // Goes from the innermost element outward, and tests target before stop. An element that
        // meets both, like "li" in the search for a list item, is closed rather than ending the
        // search.
        for (size_t k = m_stack.size(); k-- > 0;) {
            const QString& t = tagOf(m_stack[k]);
            if (target(t)) {
                m_stack.resize(k);
                return;
            }
            if (stop(t))
                return;
        }
    }

    void applyImpliedEnds(const QString& tag)
    {
        // At the top level there is nothing to close.
        if (m_stack.empty())
            return;
        if (closesParagraph(tag))
            closeNearest([](const QString& t) { return t == u"p"_s; }, isParagraphScopeBoundary);
        // The paragraph close above may have emptied the stack, so it is checked again. A heading
        // closes only a heading that is the current element.
        if (isHeading(tag) && !m_stack.empty() && isHeading(current()))
            m_stack.pop_back();
        if (tag == u"li"_s) {
            closeNearest([](const QString& t) { return t == u"li"_s; }, stopsListItemSearch);
        } else if (tag == u"dt"_s || tag == u"dd"_s) {
            closeNearest([](const QString& t) { return t == u"dt"_s || t == u"dd"_s; }, stopsListItemSearch);
        } else if (tag == u"option"_s || tag == u"optgroup"_s) {
            // A new option or optgroup closes an open option; an optgroup then also closes a
            // directly enclosing optgroup.
            if (!m_stack.empty() && current() == u"option"_s)
                m_stack.pop_back();
            if (tag == u"optgroup"_s && !m_stack.empty() && current() == u"optgroup"_s)
                m_stack.pop_back();
        } else if (tag == u"td"_s || tag == u"th"_s) {
            // A new cell closes the previous cell in its row, but the search stops at a row, a
            // table section or a table, so cells of an outer table stay open.
            closeNearest([](const QString& t) { return t == u"td"_s || t == u"th"_s; },
                         [](const QString& t) { return t == u"tr"_s || t == u"table"_s || isTableSection(t); });
        } else if (tag == u"tr"_s) {
            closeNearest([](const QString& t) { return t == u"tr"_s; },
                         [](const QString& t) { return t == u"table"_s || isTableSection(t); });
        } else if (isTableSection(tag)) {
            closeNearest(isTableSection, [](const QString& t) { return t == u"table"_s; });
        }
    }

    // Appends the element and links it after the last child of the same parent. Slots are shifted
    // by one so that parent -1 uses slot 0. Example: parent 3 uses slot 4; if slot 4 holds 7 and
    // the new index is 9, then 9 gets previousSibling 7 and siblingIndex one above that of 7, and
    // 7 gets nextSibling 9. In flat mode every element becomes a top-level sibling, in page order.
    int add(const QString& tag, int parent)
    {
        std::vector<PageElement>& elements = m_out.document.elements;
        const int index = static_cast<int>(elements.size());
        PageElement e;
        e.tag = tag;
        e.parent = parent;
        const size_t slot = static_cast<size_t>(parent + 1);
        if (m_lastChild.size() <= slot)
            m_lastChild.resize(slot + 1, -1);
        if (const int previous = m_lastChild[slot]; previous >= 0) {
            e.previousSibling = previous;
            e.siblingIndex = elements[previous].siblingIndex + 1;
            elements[previous].nextSibling = index;
        }
        m_lastChild[slot] = index;
        elements.push_back(std::move(e));
        return index;
    }

    PageReading& m_out;
    const int m_maxDepth;
    bool m_flat = false;
    std::vector<int> m_stack;
    // Last child of each element, at index element + 1 (index 0: the top level).
    std::vector<int> m_lastChild;
};

// The words of a rel attribute, in lower case.
QStringList relWords(const QString& rel)
{
    // Tab, line feed, carriage return and form feed become spaces and empty words are dropped, so
    // " StyleSheet\ticon " gives "stylesheet" and "icon".
    QString words = LowerAscii(rel);
    for (QChar& c : words)
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f')
            c = u' ';
    return words.split(u' ', Qt::SkipEmptyParts);
}

bool isStyleSheetLink(const PageElement& e)
{
    // A stylesheet link without an href brings no sheet and is treated like any other element.
    return e.tag == u"link"_s && e.hasAttribute(QStringLiteral("href"))
           && relWords(e.attribute(QStringLiteral("rel"))).contains(QStringLiteral("stylesheet"));
}

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    // Base 10 rejects letters; base 16 takes hex letters in either case.
    if (base == 16 && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (base == 16 && u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Tag and attribute names in ASCII lower case, each spelling made once per page
// and shared by every element that has it: a page repeats a few dozen names.
// A small table of its own, hashed cheaply: the names are short and many.
class Names {
public:
    QString lower(QStringView raw)
    {
        // The lowering and the hash happen in one pass: the hash starts from the length and takes
        // each lowered unit times 31. The scratch buffer is reused between calls.
        const qsizetype n = raw.size();
        m_scratch.resize(n);
        QChar* out = m_scratch.data();
        size_t hash = size_t(n);
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = raw[i].unicode();
            const char16_t c = u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
            out[i] = QChar(c);
            hash = hash * 31 + c;
        }
        const QStringView name(m_scratch);
        // Linear probing from hash & kMask over at most all 256 slots. The first empty slot stores
        // the new spelling, and an equal entry returns the stored one, so repeated names share a
        // single buffer.
        for (size_t slot = hash & kMask, probes = 0; probes < kSlots; slot = (slot + 1) & kMask, ++probes) {
            QString& known = m_slots[slot];
            if (known.isNull()) {
                // The stored string is copied out of the scratch, so the scratch keeps its own
                // buffer for the next name.
                known = QString(m_scratch.constData(), n);
                return known;
            }
            if (known == name)
                return known;
        }
        // A page of more distinct names than the table holds: no sharing for the rest.
        return QString(m_scratch.constData(), n);
    }

private:
    // Must be a power of two for kMask to wrap slot numbers.
    static constexpr size_t kSlots = 256;
    static constexpr size_t kMask = kSlots - 1;
    QString m_slots[kSlots];
    QString m_scratch; // never shared, so its buffer is reused
};

// The attributes of a scanned start tag into e and spans.
template <typename Lower>
void readAttributes(const QString& text, const ScannedTag& tag, Lower lower, PageElement& e,
                    std::vector<PageAttributeSpan>& spans)
{
    // Both outputs are cleared first because callers may pass in containers from an earlier tag.
    spans.clear();
    e.attributes.clear();
    spans.reserve(tag.attributes.size());
    e.attributes.reserve(static_cast<qsizetype>(tag.attributes.size()));
    for (const ScannedAttribute& scanned : tag.attributes) {
        PageAttributeSpan span;
        span.nameBegin = scanned.nameBegin;
        span.nameEnd = scanned.nameEnd;
        span.valueBegin = scanned.valueBegin;
        span.valueEnd = scanned.valueEnd;
        span.quote = QChar(scanned.quote);
        PageAttribute a;
        // Names are lowered by the caller's function: the shared table in ReadPage, plain
        // LowerAscii in PageTagReader.
        a.name = lower(QStringView(text).mid(span.nameBegin, span.nameEnd - span.nameBegin));
        // An attribute without "=" keeps an empty value; its span keeps -1 for the value.
        if (span.valueBegin >= 0)
            a.value =
                DecodeCharacterReferences(QStringView(text).mid(span.valueBegin, span.valueEnd - span.valueBegin));
        e.attributes.append(std::move(a));
        spans.push_back(span);
    }
}

} // namespace

bool StyleSheetApplies(const PageElement& e)
{
    // Elements other than style and stylesheet links bring no sheet, so they count as applied.
    const bool style = e.tag == u"style"_s;
    if (!style && !isStyleSheetLink(e))
        return true;
    if (e.hasAttribute(QStringLiteral("disabled")))
        return false;
    // "alternate" is considered only for links; a style element is judged by disabled and media
    // alone.
    if (!style && relWords(e.attribute(QStringLiteral("rel"))).contains(QStringLiteral("alternate")))
        return false;
    return MediaAppliesToScreen(e.attribute(QStringLiteral("media")));
}

bool PageTagReader::next(PageElement& e, std::vector<PageAttributeSpan>& spans, qsizetype* rawTextEnd)
{
    // End tags are skipped. The element is reset for each tag so nothing carries over from the
    // last one, and names are lowered without a shared table.
    while (m_scanner.next(m_tag)) {
        if (m_tag.isEnd)
            continue;
        e = PageElement();
        e.tag = LowerAscii(QStringView(m_text).mid(m_tag.nameBegin, m_tag.nameEnd - m_tag.nameBegin).toString());
        e.tagBegin = m_tag.begin;
        e.tagEnd = m_tag.end;
        readAttributes(
            m_text, m_tag, [](QStringView raw) { return LowerAscii(raw.toString()); }, e, spans);
        if (rawTextEnd)
            *rawTextEnd = m_tag.rawTextEnd;
        return true;
    }
    return false;
}

QString PageBoundText(PageBound bound)
{
    switch (bound) {
    case PageBound::TooLarge:
        return QStringLiteral("is too large");
    case PageBound::TooManyTags:
        return QStringLiteral("has too many tags");
    case PageBound::TooDeep:
        return QStringLiteral("is nested too deeply");
    case PageBound::Within:
        break;
    }
    return QString();
}

QString DecodeCharacterReferences(QStringView raw)
{
    if (!raw.contains(u'&'))
        return raw.toString();
    // Only these eight names are resolved; any other named reference is copied as written.
    static const QHash<QString, char16_t> named = {
        {QStringLiteral("amp"), u'&'},  {QStringLiteral("lt"), u'<'},    {QStringLiteral("gt"), u'>'},
        {QStringLiteral("quot"), u'"'}, {QStringLiteral("apos"), u'\''}, {QStringLiteral("nbsp"), 0xA0},
        {QStringLiteral("copy"), 0xA9}, {QStringLiteral("reg"), 0xAE},
    };
    QString out;
    out.reserve(raw.size());
    qsizetype i = 0;
    while (i < raw.size()) {
        const QChar c = raw[i];
        if (c != u'&') {
            out.append(c);
            ++i;
            continue;
        }
        // "&" name or number, then ";" (a missing ";" is tolerated for numbers).
        qsizetype j = i + 1;
        if (j < raw.size() && raw[j] == u'#') {
            ++j;
            const bool hex = j < raw.size() && (raw[j] == u'x' || raw[j] == u'X');
            if (hex)
                ++j;
            const qsizetype digits = j;
            char32_t value = 0;
            // At most 8 digits are read, so the value fits in char32_t even for "&#xFFFFFFFF".
            while (j < raw.size() && j - digits < 8) {
                const int d = digitValue(raw[j], hex ? 16 : 10);
                if (d < 0)
                    break;
                value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
                ++j;
            }
            // Without any digit ("&#;", "&#x"), the "&" is copied as a plain character below.
            if (j > digits) {
                // Zero, values past U+10FFFF and surrogates become U+FFFD: "&#0;" and "&#xD800;"
                // both give the replacement character.
                if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
                    value = 0xFFFD;
                out.append(QString::fromUcs4(&value, 1));
                // The ";" is optional here: "&#65x" gives "Ax".
                i = (j < raw.size() && raw[j] == u';') ? j + 1 : j;
                continue;
            }
        } else {
            // The name may have at most 8 ASCII letters or digits; a longer one misses the ";"
            // test and stays as written.
            while (j < raw.size() && j - i <= 8 && raw[j].isLetterOrNumber() && raw[j].unicode() < 128)
                ++j;
            // A named reference needs its ";": "&amp" alone stays as written.
            if (j < raw.size() && raw[j] == u';') {
                const auto it = named.constFind(raw.mid(i + 1, j - i - 1).toString());
                if (it != named.cend()) {
                    out.append(QChar(it.value()));
                    i = j + 1;
                    continue;
                }
            }
        }
        // Any reference that was not resolved leaves its "&" as text, and the scan goes on from
        // the next character.
        out.append(c);
        ++i;
    }
    return out;
}

PageReading ReadPage(const QString& text, const PageLimits& limits)
{
    PageReading out;
    out.document.text = text;
    // The text is kept in the document even for a page that is not read.
    if (text.size() > limits.maxChars) {
        out.bound = PageBound::TooLarge;
        return out;
    }
    // A page of no more characters than the bound cannot hold more "<" than it.
    if (text.size() > limits.maxMarkup && text.count(u'<') > limits.maxMarkup) {
        out.bound = PageBound::TooManyTags;
        return out;
    }

    Names names;
    // One table serves both tag and attribute names on this page.
    const auto lower = [&names](QStringView raw) { return names.lower(raw); };
    TreeBuilder tree(out, limits.maxDepth);
    PageTagScanner scanner(text);
    ScannedTag tag;
    qsizetype unappliedStyleEnd = -1; // where the text of a removed style element ends
    while (scanner.next(tag)) {
        const QString name = names.lower(QStringView(text).mid(tag.nameBegin, tag.nameEnd - tag.nameBegin));
        if (tag.isEnd) {
            // A removed style element ends with its end tag.
            if (unappliedStyleEnd == tag.begin && name == u"style"_s)
                out.unappliedStyles.back().second = tag.end;
            // Only the end tag that starts exactly where the removed style's text ends extends its
            // range; any other tag clears the mark.
            unappliedStyleEnd = -1;
            tree.end(name);
            continue;
        }
        unappliedStyleEnd = -1;
        const int index = tree.start(name);
        // The reference is taken after start(), because adding an element may move the vector.
        PageElement& e = out.document.elements[index];
        e.tagBegin = tag.begin;
        e.tagEnd = tag.end;
        // spans[i] belongs to elements[i] and grows as elements are added.
        if (out.spans.size() <= static_cast<size_t>(index))
            out.spans.resize(index + 1);
        readAttributes(text, tag, lower, e, out.spans[index]);

        if (name != u"style"_s && !isStyleSheetLink(e))
            continue;
        if (!StyleSheetApplies(e)) {
            // A removed style element is first recorded up to the end of its text; its end tag
            // then extends the range. A link ends with its own tag.
            const qsizetype end = name == u"style"_s ? tag.rawTextEnd : tag.end;
            out.unappliedStyles.emplace_back(tag.begin, end);
            if (name == u"style"_s)
                unappliedStyleEnd = end;
            continue;
        }
        PageStyleSource source;
        source.media = e.attribute(QStringLiteral("media"));
        if (name == u"style"_s) {
            // The sheet's text lies between the end of the start tag and the end of the raw text.
            // A link records (-1, -1) so that styleTexts stays parallel to document.styles.
            source.text = text.mid(tag.end, tag.rawTextEnd - tag.end);
            out.styleTexts.emplace_back(tag.end, tag.rawTextEnd);
        } else {
            source.isLink = true;
            source.href = e.attribute(QStringLiteral("href"));
            out.styleTexts.emplace_back(-1, -1);
        }
        out.document.styles.push_back(std::move(source));
    }
    out.spans.resize(out.document.elements.size());
    return out;
}

} // namespace tarvel
