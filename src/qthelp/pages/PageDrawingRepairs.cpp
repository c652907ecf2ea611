/*
 * Rewrites page text so that Assistant draws it as a browser does. A small scanner walks style
 * text, passing over comments, strings, hash names and unquoted url() addresses, and returns edits
 * that write point lengths in pixels and drop comment markers. PageDrawingRepairs runs that
 * scanner over the style attributes and in-page style elements of a read page and makes relative
 * font sizes absolute, all as edits at page-text positions. RepairBodyBackground collects the
 * body's background and side margins from its attributes and then from its cascaded rules. When it
 * finds a coloured or image background, it wraps the body's content in a div that carries the
 * background, with the side margins as padding.
 */
#include "qthelp/pages/PageDrawingRepairs.h"

#include "qthelp/pages/PageWriter.h"
#include "util/Paths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace tarvel {

using namespace Qt::Literals::StringLiterals;

namespace {

using T = TCSSTokenType;

bool isNameStart(QChar c)
{
    // Any non-ASCII character may start a name, as in CSS identifiers; digits and "-" may only
    // continue one.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c.unicode() >= 0x80;
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Past a name (identifier characters and escapes) starting at i.
qsizetype skipName(QStringView css, qsizetype i)
{
    while (i < css.size()) {
        // An escape takes the backslash and one character; any hex digits after it are name
        // characters and are taken on the next rounds.
        if (css[i] == u'\\' && i + 1 < css.size() && css[i + 1] != u'\n') {
            i += 2;
        } else if (isNameChar(css[i])) {
            ++i;
        } else {
            break;
        }
    }
    return i;
}

// Whether a number starts at i: a digit, or "." or a sign before one.
bool startsNumber(QStringView css, qsizetype i)
{
    // Bounds-checked, so a "+" or "." at the end of the text starts no number: "-.5" starts one,
    // "-a" and a lone "." do not.
    const auto digitAt = [&](qsizetype k) { return k < css.size() && isDigit(css[k]); };
    if (digitAt(i))
        return true;
    if (css[i] == u'.')
        return digitAt(i + 1);
    if (css[i] == u'+' || css[i] == u'-')
        return digitAt(i + 1) || (i + 1 < css.size() && css[i + 1] == u'.' && digitAt(i + 2));
    return false;
}

// A length in pixels, two decimals at most.
QString pixelText(double px)
{
    // The clamp keeps huge values out of long digit runs; the trailing zeros then go, so 13.3333
    // gives "13.33" and 12.00 gives "12". A tiny negative such as -0.001 prints "-0.00", shrinks
    // to "-0" and is written "0px".
    QString n = QString::number(std::clamp(px, -1e9, 1e9), 'f', 2);
    if (n.contains(u'.')) {
        while (n.endsWith(u'0'))
            n.chop(1);
        if (n.endsWith(u'.'))
            n.chop(1);
    }
    return n == u"-0"_s ? QStringLiteral("0px") : n + QStringLiteral("px");
}

} // namespace

std::vector<PageTextEdit> StyleTextRepairs(QStringView css, qsizetype offset, bool commentMarkers)
{
    std::vector<PageTextEdit> edits;
    // Most style text has neither: it is not read character by character.
    if (!css.contains(u"pt", Qt::CaseInsensitive) && (!commentMarkers || !css.contains(u"--")))
        return edits;
    const qsizetype n = css.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = css[i];
        if (c == u'/' && i + 1 < n && css[i + 1] == u'*') {
            const qsizetype end = css.indexOf(u"*/", i + 2);
            // An unclosed comment runs to the end of the text.
            i = end < 0 ? n : end + 2;
        } else if (c == u'"' || c == u'\'') {
            // A string ends at its quote or at a line end.
            ++i;
            while (i < n && css[i] != c && css[i] != u'\n') {
                if (css[i] == u'\\')
                    ++i;
                ++i;
            }
            // Steps past the closing quote or the line end; at the end of the text i passes n,
            // which ends the loop.
            ++i;
        } else if (commentMarkers && css.mid(i, 4) == u"<!--") {
            edits.push_back({offset + i, offset + i + 4, QString()});
            i += 4;
        } else if (c == u'-' && css.mid(i, 3) == u"-->") {
            if (commentMarkers)
                edits.push_back({offset + i, offset + i + 3, QString()});
            i += 3;
        } else if (c == u'#') {
            // A hash such as an id selector or a colour is passed over whole, so the digits in
            // "#2pt" are not read as a length.
            i = skipName(css, i + 1);
        } else if (startsNumber(css, i)) {
            const qsizetype begin = i;
            if (css[i] == u'+' || css[i] == u'-')
                ++i;
            while (i < n && isDigit(css[i]))
                ++i;
            // A fraction is taken only when a digit follows the ".", and an exponent only when a
            // digit follows "e" or its sign; otherwise those characters are left to the unit.
            if (i + 1 < n && css[i] == u'.' && isDigit(css[i + 1])) {
                ++i;
                while (i < n && isDigit(css[i]))
                    ++i;
            }
            if (i + 1 < n && (css[i] == u'e' || css[i] == u'E')) {
                qsizetype k = i + 1;
                if (k < n && (css[k] == u'+' || css[k] == u'-'))
                    ++k;
                if (k < n && isDigit(css[k])) {
                    i = k;
                    while (i < n && isDigit(css[i]))
                        ++i;
                }
            }
            const qsizetype numberEnd = i;
            // The unit is the name that follows the number at once; a space before it leaves the
            // number without one.
            if (i < n && (isNameStart(css[i]) || css[i] == u'-' || css[i] == u'\\'))
                i = skipName(css, i);
            // Only a unit of exactly "pt" in any case converts, so "ptx" or "pts" stays. "9pt"
            // becomes "12px", "10.5pt" becomes "14px" and "-3pt" becomes "-4px"; the edit spans
            // the sign too.
            if (i - numberEnd == 2 && css.mid(numberEnd, 2).compare(u"pt", Qt::CaseInsensitive) == 0) {
                bool ok = false;
                const double points = css.mid(begin, numberEnd - begin).toDouble(&ok);
                if (ok && std::isfinite(points))
                    edits.push_back({offset + begin, offset + i, pixelText(points * 4.0 / 3.0)});
            }
        } else if (isNameStart(c) || c == u'-' || c == u'\\') {
            const qsizetype begin = i;
            i = skipName(css, i);
            // A backslash before a line end or at the end of the text names nothing; one step
            // still moves the scan on.
            if (i == begin)
                ++i;
            // An unquoted url() address is passed over whole.
            if (i < n && css[i] == u'(' && i - begin == 3
                && css.mid(begin, 3).compare(u"url", Qt::CaseInsensitive) == 0) {
                qsizetype k = i + 1;
                while (k < n && css[k].isSpace())
                    ++k;
                // A quoted address is left to the string branch on a later round. An unquoted one
                // is skipped to its ")", so "url(12pt.gif)" keeps its text.
                if (k < n && css[k] != u'"' && css[k] != u'\'') {
                    const qsizetype close = css.indexOf(u')', k);
                    i = close < 0 ? n : close + 1;
                }
            }
        } else {
            ++i;
        }
    }
    return edits;
}

QString RepairStyleText(QStringView css, bool commentMarkers)
{
    std::vector<PageTextEdit> edits = StyleTextRepairs(css, 0, commentMarkers);
    // Without edits the text is returned as a copy.
    return edits.empty() ? css.toString() : ApplyTextEdits(css, std::move(edits));
}

QString AbsoluteFontSize(QStringView value)
{
    // As browsers parse a legacy font size: blanks, a sign, digits.
    qsizetype i = 0;
    while (i < value.size() && value[i].isSpace())
        ++i;
    // Only a leading sign makes a value relative; " 3" and "+ 2" give null.
    if (i >= value.size() || (value[i] != u'+' && value[i] != u'-'))
        return QString();
    const bool plus = value[i] == u'+';
    ++i;
    qsizetype digits = i;
    // At most four digits are read, which keeps the sum small. For example "+2" gives 5, "+10"
    // gives 13, clamped to 7, and "-5" gives -2, clamped to 1.
    while (digits < value.size() && isDigit(value[digits]) && digits - i < 4)
        ++digits;
    if (digits == i)
        return QString();
    const int step = value.mid(i, digits - i).toInt();
    return QString::number(std::clamp(plus ? 3 + step : 3 - step, 1, 7));
}

bool IsXhtmlPage(const QString& chmPath)
{
    const QString ext = LowerAscii(ExtractFileExt(chmPath, kChmDelims));
    return ext == u".xhtml"_s || ext == u".xht"_s || ext == u".xhtm"_s;
}

std::vector<PageTextEdit> PageDrawingRepairs(const PageReading& page, bool html)
{
    std::vector<PageTextEdit> edits;
    const QString& text = page.document.text;
    for (size_t k = 0; k < page.document.elements.size(); ++k) {
        const PageElement& e = page.document.elements[k];
        for (qsizetype a = 0; a < e.attributes.size(); ++a) {
            // The spans run parallel to the attributes, and a negative valueBegin marks an
            // attribute without a value. The raw value as written is scanned, not the resolved
            // one, so the edits fit the page text.
            const PageAttributeSpan& span = page.spans[k][size_t(a)];
            if (span.valueBegin < 0)
                continue;
            const QString& name = e.attributes[a].name;
            const QStringView raw = QStringView(text).mid(span.valueBegin, span.valueEnd - span.valueBegin);
            if (name == u"style"_s) {
                // Comment markers are never removed from a style attribute, only from style
                // elements.
                auto more = StyleTextRepairs(raw, span.valueBegin, false);
                edits.insert(edits.end(), more.begin(), more.end());
            } else if (name == u"size"_s && e.tag == u"font"_s) {
                if (const QString size = AbsoluteFontSize(raw); !size.isNull())
                    edits.push_back({span.valueBegin, span.valueEnd, size});
            }
        }
    }
    // styleTexts runs parallel to styles, and the loop stops at the shorter list. Linked sheets
    // have no text in the page, and empty ranges have nothing to repair.
    for (size_t s = 0; s < page.document.styles.size() && s < page.styleTexts.size(); ++s) {
        const auto [begin, end] = page.styleTexts[s];
        if (page.document.styles[s].isLink || begin < 0 || end <= begin)
            continue;
        auto more = StyleTextRepairs(QStringView(text).mid(begin, end - begin), begin, html);
        edits.insert(edits.end(), more.begin(), more.end());
    }
    return edits;
}

namespace {

// A colour a bgcolor attribute gives as CSS: "#rgb", "#rrggbb", six hex digits
// without "#", or a name; empty for anything else.
QString attributeColour(QString value)
{
    // "ff0000" becomes "#ff0000". "#ff00" and "12345" are refused, and a name must be 1 to 31
    // ASCII letters or "_".
    value = value.trimmed();
    const auto hex = [](QStringView v) {
        return std::all_of(v.begin(), v.end(),
                           [](QChar c) { return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); });
    };
    if (value.startsWith(u'#') && (value.size() == 4 || value.size() == 7) && hex(QStringView(value).mid(1)))
        return value;
    if (value.size() == 6 && hex(value))
        return u'#' + value;
    if (!value.isEmpty() && value.size() < 32
        && std::all_of(value.begin(), value.end(), [](QChar c) { return isNameStart(c) && c.unicode() < 128; }))
        return value;
    return QString();
}

bool isWhite(const QString& colour)
{
    // Only these three spellings count, so "rgb(255,255,255)" or "#FFFFFE" is not white.
    return colour.compare(u"white", Qt::CaseInsensitive) == 0 || colour.compare(u"#fff", Qt::CaseInsensitive) == 0
           || colour.compare(u"#ffffff", Qt::CaseInsensitive) == 0;
}

bool isIdent(const TCSSToken& t, QStringView name)
{
    return t.CType == T::ctIdent && t.Name.compare(name, Qt::CaseInsensitive) == 0;
}

// Whether a token of a "background" value is a colour.
bool isColourToken(const TCSSToken& t)
{
    // A hash, an rgb or hsl function, or any identifier outside the list below counts, so "red" is
    // a colour and "no-repeat" is not.
    if (t.CType == T::ctHash)
        return true;
    if (t.CType == T::ctFunction)
        return t.Name.startsWith(u"rgb", Qt::CaseInsensitive) || t.Name.startsWith(u"hsl", Qt::CaseInsensitive);
    if (t.CType != T::ctIdent)
        return false;
    static const std::array<const char16_t*, 26> notColours = {
        u"none",       u"repeat",      u"repeat-x",    u"repeat-y", u"no-repeat", u"space", u"round",
        u"scroll",     u"fixed",       u"local",       u"left",     u"right",     u"top",   u"bottom",
        u"center",     u"transparent", u"inherit",     u"initial",  u"unset",     u"cover", u"contain",
        u"border-box", u"padding-box", u"content-box", u"auto",     u"text"};
    return std::none_of(notColours.begin(), notColours.end(), [&](const char16_t* k) { return isIdent(t, k); });
}

// A margin length in pixels; none for what is not known here (auto, percentages).
std::optional<double> marginPixels(const TCSSToken& t)
{
    // A unitless number is taken as pixels, as in quirks mode.
    if (t.CType == T::ctNumber) {
        bool ok = false;
        const double v = t.Name.toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt; // quirks: a number is pixels
    }
    if (t.CType != T::ctDimension)
        return std::nullopt;
    qsizetype k = 0;
    // The number is the leading run of digits, signs and points; the rest is the unit. "1.5in"
    // gives 144, "12pt" gives 16, and "2em" gives none.
    while (k < t.Name.size() && (isDigit(t.Name[k]) || t.Name[k] == u'.' || t.Name[k] == u'-' || t.Name[k] == u'+'))
        ++k;
    bool ok = false;
    const double v = QStringView(t.Name).left(k).toDouble(&ok);
    const QString unit = t.Name.mid(k).toLower();
    if (!ok)
        return std::nullopt;
    if (unit == u"px"_s)
        return v;
    if (unit == u"pt"_s)
        return v * 4.0 / 3.0;
    if (unit == u"in"_s)
        return v * 96.0;
    if (unit == u"cm"_s)
        return v * 96.0 / 2.54;
    if (unit == u"mm"_s)
        return v * 96.0 / 25.4;
    if (unit == u"pc"_s)
        return v * 16.0;
    return std::nullopt;
}

} // namespace

BodyBackgroundRepair RepairBodyBackground(const PageReading& page, const BodyBackgroundContext& context)
{
    const std::vector<PageElement>& elements = page.document.elements;
    if (page.bound != PageBound::Within)
        return {};
    int body = -1;
    // Only the first body element is looked at.
    for (int k = 0; k < int(elements.size()) && body < 0; ++k)
        if (elements[size_t(k)].tag == u"body"_s)
            body = k;
    if (body < 0)
        return {};
    const PageElement& e = elements[size_t(body)];
    // Nothing can give the body a background: no attribute, no style.
    if (!e.hasAttribute(QStringLiteral("bgcolor")) && !e.hasAttribute(QStringLiteral("background"))
        && !e.hasAttribute(QStringLiteral("style")) && page.document.styles.empty())
        return {};

    QString wrapper; // the wrapper's background declarations
    bool colour = false;
    bool white = false;       // the colour is white
    QString image, imageFrom; // the image's reference and the sheet it is written in
    // The body's margins, top, right, bottom, left; none where not known in pixels.
    std::array<std::optional<double>, 4> margin = {8.0, 8.0, 8.0, 8.0};
    // The attributes that act as style, in the order written.
    for (const PageAttribute& a : e.attributes) {
        const auto number = [&a]() -> std::optional<double> {
            bool ok = false;
            const double v = a.value.trimmed().toDouble(&ok);
            // An unreadable or negative margin attribute is ignored.
            return ok && v >= 0 ? std::optional<double>(v) : std::nullopt;
        };
        if (a.name == u"bgcolor"_s) {
            if (const QString c = attributeColour(a.value); !c.isEmpty()) {
                wrapper += QStringLiteral("background-color:") + c + u';';
                colour = true;
                white = isWhite(c);
            }
        } else if (a.name == u"background"_s && !a.value.trimmed().isEmpty()) {
            // A later background attribute replaces an earlier image. Its reference is written in
            // the page, so imageFrom is cleared and it is rebased from an empty base.
            image = a.value.trimmed();
            imageFrom.clear();
            const QString address = context.rebase ? context.rebase(image, QString()) : image;
            wrapper += QStringLiteral("background-image:url(") + CssString(address) + QStringLiteral(");");
        } else if (a.name == u"marginwidth"_s || a.name == u"leftmargin"_s || a.name == u"rightmargin"_s) {
            if (const std::optional<double> v = number()) {
                // marginwidth sets both sides, leftmargin only the left and rightmargin only the
                // right; the height names work the same way for the top and bottom.
                if (a.name != u"rightmargin"_s)
                    margin[3] = *v;
                if (a.name != u"leftmargin"_s)
                    margin[1] = *v;
            }
        } else if (a.name == u"marginheight"_s || a.name == u"topmargin"_s || a.name == u"bottommargin"_s) {
            if (const std::optional<double> v = number()) {
                if (a.name != u"bottommargin"_s)
                    margin[0] = *v;
                if (a.name != u"topmargin"_s)
                    margin[2] = *v;
            }
        }
    }
    // The cascaded rules come after the attributes. Their declarations are appended later in the
    // wrapper's style, so they win over the attribute values.
    const ElementRules rules = RulesOfElement(page.document, body, context.load, context.limits);
    if (rules.overLimit || rules.selectsChildrenOfBody)
        return {};
    for (const CascadedDeclaration& d : rules.declarations) {
        const QString& name = d.value.Name;
        const TCSSTokens& tokens = d.value.Value;
        if (name.startsWith(u"background"_s)) {
            const auto url = [&](const QString& reference) {
                return context.rebase ? context.rebase(reference, d.base) : reference;
            };
            // Each background declaration is copied into the wrapper, its addresses rebased from
            // the sheet it is written in.
            wrapper += FormatInlineDeclaration(TBaseElementStyle(), d.value, url);
            const auto uri =
                std::find_if(tokens.begin(), tokens.end(), [](const TCSSToken& t) { return t.CType == T::ctURI; });
            if (name == u"background"_s || name == u"background-image"_s) {
                // The last background or background-image declaration decides the image;
                // "background:none" has no URI token and so clears it.
                image = uri == tokens.end() ? QString() : uri->Name;
                imageFrom = d.base;
            }
            if (name == u"background"_s || name == u"background-color"_s) {
                const auto c = std::find_if(tokens.begin(), tokens.end(), isColourToken);
                // The shorthand counts a colour anywhere in its value; background-color counts
                // only a colour as its first token. A shorthand without one clears a colour set
                // earlier by bgcolor.
                colour = c != tokens.end() && (name == u"background"_s || c == tokens.begin());
                // A hash token's name lacks its "#", which is added back before the comparison.
                white = colour && isWhite(c->CType == T::ctHash ? u'#' + c->Name : c->Name);
            }
        } else if (name == u"margin"_s || name.startsWith(u"margin-"_s)) {
            // Only the sides matter: the top and bottom margins stay on the body.
            std::vector<std::optional<double>> values;
            for (const TCSSToken& t : tokens)
                values.push_back(marginPixels(t));
            const size_t n = values.size();
            if (name == u"margin"_s && n >= 1 && n <= 4) {
                // One value sets both sides, two or three values set both from the second, and
                // four set right from the second and left from the fourth: "margin:0 10px 0 20px"
                // gives right 10 and left 20.
                margin[1] = values[n > 1 ? 1 : 0];
                margin[3] = values[n > 3 ? 3 : (n > 1 ? 1 : 0)];
            } else if (name == u"margin-left"_s || name == u"margin-right"_s) {
                // A longhand with more than one token is not known in pixels.
                margin[name == u"margin-left"_s ? 3 : 1] = n == 1 ? values[0] : std::nullopt;
            } else if (name != u"margin-top"_s && name != u"margin-bottom"_s) {
                return {}; // a margin this does not know
            }
        }
    }
    // For example a side margin of auto, a percentage or an em length.
    if (!margin[1] || !margin[3])
        return {}; // a side margin not known in pixels: the padding could not match it
    // No background, or a white one, which is what Assistant shows pages on.
    if (image.isEmpty() && (!colour || white))
        return {};
    if (!colour) {
        // Beneath the image, which a browser draws and Assistant may not, a colour
        // that stands for it; none for an image that is not opaque.
        const QString stand = context.imageColour ? context.imageColour(image, imageFrom) : QString();
        if (stand.isEmpty())
            return {};
        wrapper += QStringLiteral("background-color:") + stand + u';';
    }
    // With the default margins this is "padding:0 8px 0 8px".
    wrapper += QStringLiteral("padding:0 %1 0 %2;").arg(pixelText(*margin[1]), pixelText(*margin[3]));
    BodyBackgroundRepair out;
    const QString& text = page.document.text;
    // The wrapper closes at the last "</body" after the body start tag, or else at the last
    // "</html", or else at the end of the text.
    qsizetype close = text.lastIndexOf(u"</body", -1, Qt::CaseInsensitive);
    if (close < e.tagEnd)
        close = text.lastIndexOf(u"</html", -1, Qt::CaseInsensitive);
    if (close < e.tagEnd)
        close = text.size();
    // Point lengths in the wrapper are repaired first; then "&" and '"' are escaped for the
    // double-quoted attribute.
    wrapper = RepairStyleText(wrapper);
    wrapper.replace(u'&', QStringLiteral("&amp;"));
    wrapper.replace(u'"', QStringLiteral("&quot;"));
    const QString start = QStringLiteral("<div style=\"") + wrapper + QStringLiteral("\">");
    // The div opens right after the body start tag and so holds all of its content.
    out.edits.push_back({e.tagEnd, e.tagEnd, start});
    out.edits.push_back({close, close, QStringLiteral("</div>")});
    // The body's own style gets a closing ";" so the zeroed side margins can follow it. An
    // !important inline declaration outranks any rule from a sheet that is not important.
    QString own = e.attribute(QStringLiteral("style")).trimmed();
    if (!own.isEmpty() && !own.endsWith(u';'))
        own += u';';
    out.body.push_back({body, QStringLiteral("style"),
                        RepairStyleText(own) + QStringLiteral("margin-left:0!important;margin-right:0!important")});
    return out;
}

} // namespace tarvel
