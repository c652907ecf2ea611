#include "util/LogQuote.h"

namespace tarvel {

namespace {

// Of a cut name, the end keeps this many characters; the beginning the rest.
constexpr qsizetype kKeptEnd = 96;

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

QString escapeControls(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (isControl(c.unicode()))
            out += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            out += c;
    }
    return out;
}

// A cut that does not split a surrogate pair: moved back by one where it would.
qsizetype cutBefore(QStringView text, qsizetype at)
{
    return at > 0 && at < text.size() && text.at(at).isLowSurrogate() ? at - 1 : at;
}

// The beginning of one text and the end of another around an ellipsis, so that
// the whole is kMaxLogNameChars long.
QString cutAround(const QString& head, const QString& tail)
{
    const qsizetype headEnd = cutBefore(head, kMaxLogNameChars - 1 - kKeptEnd);
    const qsizetype tailStart = cutBefore(tail, tail.size() - kKeptEnd);
    return head.left(headEnd) + u'\u2026' + tail.mid(tailStart);
}

} // namespace

QString QuoteForLog(const QString& name)
{
    // Escapes lengthen the text: what is shown counts. Of a long name only the
    // ends that can be shown are escaped, not megabytes that are cut anyway.
    if (name.size() > kMaxLogNameChars)
        return cutAround(escapeControls(QStringView(name).left(kMaxLogNameChars)),
                         escapeControls(QStringView(name).right(kKeptEnd + 1)));
    const QString shown = escapeControls(name);
    return shown.size() <= kMaxLogNameChars ? shown : cutAround(shown, shown);
}

} // namespace tarvel
