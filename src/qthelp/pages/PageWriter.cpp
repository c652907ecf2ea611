/*
 * Writes attribute changes back into a page's own text by turning each change into a text edit and
 * applying all edits in one pass. SplicePage maps a change to one of three edits: a replacement of
 * the written value, an insertion of "=value" after a bare name, or text appended at the end of
 * the start tag. It then drops the caller's edits that fall inside a replaced value.
 * ApplyTextEdits copies the text between the edits in order of position.
 */
#include "qthelp/pages/PageWriter.h"

#include <algorithm>
#include <limits>
#include <map>

namespace tarvel {

namespace {

QString escapedValue(const QString& value, QChar quote)
{
    QString out = value;
    // The ampersand goes first: escaping it after the quote would turn the new "&quot;" into
    // "&amp;quot;".
    out.replace(u'&', QStringLiteral("&amp;"));
    // Only the quote that delimits the value is escaped; the other kind may stand unescaped inside
    // it.
    if (quote == u'\'')
        out.replace(u'\'', QStringLiteral("&#39;"));
    else
        out.replace(u'"', QStringLiteral("&quot;"));
    return out;
}

// Where added attributes go: before the tag's ">" or its "/>".
qsizetype insertionPoint(const QString& text, const PageElement& e, const std::vector<PageAttributeSpan>& spans)
{
    // at starts on the character before tagEnd, the ">" of the tag. lastValueEnd is one past the
    // last attribute, including its closing quote, so neither step below moves into a value: in <a
    // href=x/> the unquoted value x/ ends at ">", and its slash stays part of it.
    qsizetype at = e.tagEnd - 1;
    qsizetype lastValueEnd = e.tagBegin;
    for (const PageAttributeSpan& s : spans)
        lastValueEnd = std::max(lastValueEnd, s.valueEnd >= 0 ? s.valueEnd + (s.quote.isNull() ? 0 : 1) : s.nameEnd);
    if (at - 1 >= lastValueEnd && text[at - 1] == u'/')
        --at;
    // Before the blanks that end the tag, so that they stay at its end.
    while (at - 1 >= lastValueEnd && at - 1 > e.tagBegin && text[at - 1].isSpace())
        --at;
    // For <img src="a" /> the ">" is at 14; the slash steps back to 13 and the blank to 12, one
    // past the closing quote. The added text, which starts with its own blank, lands before " />".
    return at;
}

} // namespace

QString ApplyTextEdits(QStringView text, std::vector<PageTextEdit> edits)
{
    // A stable sort keeps edits that start at the same position in their given order. SplicePage's
    // own edits are appended after the caller's, so they come after them there.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const PageTextEdit& a, const PageTextEdit& b) { return a.begin < b.begin; });
    QString out;
    // The size change is negative when edits cut more than they add; the reserve is then the
    // original size.
    qsizetype grow = 0;
    for (const PageTextEdit& e : edits)
        grow += e.text.size() - (e.end - e.begin);
    out.reserve(text.size() + std::max<qsizetype>(grow, 0));
    // at is the first character of text not yet copied; an edit is used only if it starts at or
    // after it.
    qsizetype at = 0;
    for (const PageTextEdit& e : edits) {
        if (e.begin < at || e.end < e.begin || e.end > text.size())
            continue; // overlapping or outside: never cut into text already written
        out += text.mid(at, e.begin - at);
        out += e.text;
        at = e.end;
    }
    out += text.mid(at);
    return out;
}

QString SplicePage(const PageReading& page, const std::vector<PageAttributeChange>& changes,
                   std::vector<PageTextEdit> edits)
{
    const QString& text = page.document.text;
    const auto& elements = page.document.elements;
    std::vector<PageTextEdit> replaced; // whole attribute values and insertions
    std::map<int, QString> added;       // per element, the attributes added at its end
    for (const PageAttributeChange& c : changes) {
        if (c.element < 0 || static_cast<size_t>(c.element) >= elements.size())
            continue;
        const PageElement& e = elements[static_cast<size_t>(c.element)];
        // The a-th span must give where the a-th attribute of e is written, because spans are
        // indexed in step with e.attributes.
        const std::vector<PageAttributeSpan>& spans = page.spans[static_cast<size_t>(c.element)];
        qsizetype a = 0;
        // The first attribute whose name equals the change's name exactly, case included, is the
        // one rewritten.
        while (a < e.attributes.size() && e.attributes[a].name != c.name)
            ++a;
        if (a == e.attributes.size()) {
            // Like setting an attribute in the viewer: an empty value on an element
            // without attributes adds nothing.
            if (c.value.isEmpty() && e.attributes.isEmpty())
                continue;
            // The std::map gives each element its own added text, inserted in element order;
            // several additions to one element are joined in the order of the changes.
            added[c.element] += u' ' + c.name + QStringLiteral("=\"") + escapedValue(c.value, u'"') + u'"';
            continue;
        }
        // A bare attribute such as checked has no written value, so a change to it is always
        // written out as an assignment, even when its value is equal.
        if (e.attributes[a].value == c.value && spans[static_cast<size_t>(a)].valueBegin >= 0)
            continue; // unchanged: keep it as written
        const PageAttributeSpan& s = spans[static_cast<size_t>(a)];
        // A bare name gets an assignment inserted right after it. An unquoted value is replaced
        // with a double-quoted one. A quoted value is replaced between its quotes, escaped for the
        // quote it already has.
        if (s.valueBegin < 0) {
            replaced.push_back({s.nameEnd, s.nameEnd, QStringLiteral("=\"") + escapedValue(c.value, u'"') + u'"'});
        } else if (s.quote.isNull()) {
            replaced.push_back({s.valueBegin, s.valueEnd, u'"' + escapedValue(c.value, u'"') + u'"'});
        } else {
            replaced.push_back({s.valueBegin, s.valueEnd, escapedValue(c.value, s.quote)});
        }
    }
    for (const auto& [element, attributes] : added) {
        const qsizetype at =
            insertionPoint(text, elements[static_cast<size_t>(element)], page.spans[static_cast<size_t>(element)]);
        replaced.push_back({at, at, attributes});
    }
    // Repairs inside a value that a change replaces are dropped: the change wins.
    std::vector<std::pair<qsizetype, qsizetype>> values;
    // Only replacements that cover text are kept here; a zero-length insertion cannot contain an
    // edit.
    for (const PageTextEdit& r : replaced)
        if (r.begin < r.end)
            values.emplace_back(r.begin, r.end);
    std::sort(values.begin(), values.end());
    std::erase_if(edits, [&](const PageTextEdit& edit) {
        // The candidate is the last range beginning at or before the edit. With ranges (10,20) and
        // (30,35), an edit (12,14) finds (30,35), steps back to (10,20) and is dropped because it
        // lies inside.
        auto it = std::upper_bound(values.begin(), values.end(),
                                   std::make_pair(edit.begin, std::numeric_limits<qsizetype>::max()));
        if (it == values.begin())
            return false;
        --it;
        return edit.begin >= it->first && edit.end <= it->second;
    });
    edits.insert(edits.end(), replaced.begin(), replaced.end());
    return ApplyTextEdits(text, std::move(edits));
}

} // namespace tarvel
