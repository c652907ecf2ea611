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

} // namespace

QString QuoteForLog(const QString& name)
{
    // Escapes lengthen the text: count what is shown, not what was stored.
    const QString shown = escapeControls(name);
    if (shown.size() <= kMaxLogNameChars)
        return shown;
    const qsizetype headEnd = cutBefore(shown, kMaxLogNameChars - 1 - kKeptEnd);
    const qsizetype tailStart = cutBefore(shown, shown.size() - kKeptEnd);
    return shown.left(headEnd) + u'\u2026' + shown.mid(tailStart);
}

} // namespace tarvel
