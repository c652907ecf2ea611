/*
 * Computes the few style values the layout keeps from parsed CSS declarations: font size, line
 * height, width, top border, table cell spacing and top padding. InheritStyle starts an element's
 * style from its parent's, and ApplyDeclaration then applies each declaration to it in turn.
 * numberOf reads numbers from tokens, and lengthPx turns them into pixels against the font size
 * the style holds at that moment. A value that does not read leaves the style as it was.
 */
#include "qthelp/pages/css/CssComputedStyle.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace tarvel {

using namespace Qt::Literals::StringLiterals;

namespace {

using T = TCSSTokenType;

// A unit as written, told in any case: "PX" is "px". A view, so that reading a
// declaration again for every element allocates nothing.
class Unit {
public:
    Unit() = default;
    explicit Unit(QStringView text) : m_text(text) {}
    bool isEmpty() const { return m_text.isEmpty(); }
    // lower: the unit in lower case ASCII.
    bool operator==(QStringView lower) const
    {
        // The lengths are checked first. Only A to Z are folded, so a unit in any other letters
        // matches only as written.
        if (m_text.size() != lower.size())
            return false;
        for (qsizetype k = 0; k < lower.size(); ++k) {
            char16_t c = m_text[k].unicode();
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + (u'a' - u'A'));
            if (c != lower[k])
                return false;
        }
        return true;
    }

private:
    QStringView m_text;
};

struct Number {
    double value = 0;
    Unit unit; // "%" for a percentage; empty for a plain number; a view into the token
};

// The number a token's digits write ("12", "-1.5", ".5e2"), read as
// QString::toDouble reads it but without its locale machinery: every
// declaration is read again for every element (figures: bench/README.md).
bool readNumber(QStringView text, double* value)
{
    char digits[64];
    if (text.isEmpty() || text.size() > qsizetype(sizeof digits)) {
        bool ok = false;
        *value = text.toDouble(&ok);
        return ok;
    }
    qsizetype n = 0;
    for (const QChar c : text) {
        if (c.unicode() >= 128)
            return false;
        digits[n++] = char(c.unicode());
    }
    const char* begin = digits;
    const char* const end = digits + n;
    // from_chars takes no plus sign; one in front is read as toDouble reads it.
    if (*begin == '+' && n > 1 && begin[1] != '+' && begin[1] != '-')
        ++begin;
    // The whole text must be the number, since from_chars must stop at its end: "1.5.2" is
    // refused. "+5" reads as 5, while "++5" and "+-5" keep their plus and fail.
    const auto [stop, error] = std::from_chars(begin, end, *value);
    return error == std::errc() && stop == end;
}

std::optional<Number> numberOf(const TCSSToken& token)
{
    QStringView text(token.Name);
    Number n;
    if (token.CType == T::ctPercentage) {
        // A percentage token's name ends in "%", which is cut off here.
        text.chop(1);
        n.unit = Unit(u"%");
    } else if (token.CType == T::ctDimension) {
        // The number ends at the first character that cannot belong to it; an e counts only
        // between a digit and a digit or sign. So "2e3px" gives 2000 and "px", while "1ex" stops
        // at the e and gives 1 and "ex".
        qsizetype k = 0;
        while (k < text.size()
               && (text[k].isDigit() || text[k] == u'.' || text[k] == u'+' || text[k] == u'-'
                   || ((text[k] == u'e' || text[k] == u'E') && k + 1 < text.size()
                       && (text[k + 1].isDigit() || text[k + 1] == u'+' || text[k + 1] == u'-') && k > 0
                       && text[k - 1].isDigit())))
            ++k;
        n.unit = Unit(text.mid(k));
        text.truncate(k);
    } else if (token.CType != T::ctNumber) {
        return std::nullopt;
    }
    const bool ok = readNumber(text, &n.value);
    // Values that are not finite or exceed ten million in size are refused, so the float fields
    // never receive them.
    if (!ok || !std::isfinite(n.value) || std::fabs(n.value) > 1e7)
        return std::nullopt;
    return n;
}

// A length in px; em and ex count in fontSize. Plain numbers are taken as pixels,
// as the browsers these help pages were written for take them in quirks mode.
std::optional<double> lengthPx(const Number& n, double fontSize, double rootFontSize)
{
    // Lengths are reckoned at 96 pixels to the inch: 12pt is 16px, and q is a quarter millimetre.
    // ex and ch count as half the font size. Any other unit, "%" included, gives no length.
    const Unit& u = n.unit;
    if (u.isEmpty() || u == u"px")
        return n.value;
    if (u == u"pt")
        return n.value * 96.0 / 72.0;
    if (u == u"pc")
        return n.value * 16.0;
    if (u == u"in")
        return n.value * 96.0;
    if (u == u"cm")
        return n.value * 96.0 / 2.54;
    if (u == u"mm")
        return n.value * 96.0 / 25.4;
    if (u == u"q")
        return n.value * 96.0 / 101.6;
    if (u == u"em")
        return n.value * fontSize;
    if (u == u"rem")
        return n.value * rootFontSize;
    if (u == u"ex" || u == u"ch")
        return n.value * fontSize / 2;
    return std::nullopt;
}

bool isIdent(const TCSSToken& token, QStringView name)
{
    return token.CType == T::ctIdent && token.Name.size() == name.size()
           && token.Name.compare(name, Qt::CaseInsensitive) == 0;
}

bool isInherit(const TCSSValue& v)
{
    return v.Value.size() == 1 && isIdent(v.Value[0], u"inherit");
}

std::optional<double> fontSizePx(const TCSSToken& token, double parentSize, double rootSize)
{
    static const struct {
        const char16_t* name;
        double px;
    } keywords[] = {{u"xx-small", 9}, {u"x-small", 10}, {u"small", 13},    {u"medium", 16},
                    {u"large", 18},   {u"x-large", 24}, {u"xx-large", 32}, {u"xxx-large", 48}};
    if (token.CType == T::ctIdent) {
        for (const auto& k : keywords)
            if (isIdent(token, k.name))
                return k.px;
        // smaller and larger step from the parent's size by a factor of 1.2: 16px becomes about
        // 13.3px or 19.2px.
        if (isIdent(token, u"smaller"))
            return parentSize / 1.2;
        if (isIdent(token, u"larger"))
            return parentSize * 1.2;
        return std::nullopt;
    }
    const std::optional<Number> n = numberOf(token);
    if (!n || n->value < 0)
        return std::nullopt;
    // Percentages and em count in the parent's size: 150% of 16px is 24px, and 2em under a 10px
    // parent is 20px.
    if (n->unit == u"%")
        return n->value * parentSize / 100;
    return lengthPx(*n, parentSize, rootSize);
}

std::optional<TMeasure> lineHeightOf(const TCSSToken& token, const TBaseElementStyle& style)
{
    // normal gives a default TMeasure. Numbers, percentages, em and rem keep their unit for later
    // resolution; other lengths become pixels at the element's current font size.
    if (isIdent(token, u"normal"))
        return TMeasure();
    const std::optional<Number> n = numberOf(token);
    if (!n || n->value < 0)
        return std::nullopt;
    TMeasure m;
    m.mfNotAuto = true;
    m.fValue = float(n->value);
    if (n->unit.isEmpty())
        m.fMUnit = TMeasureUnit::muNumber;
    else if (n->unit == u"%")
        m.fMUnit = TMeasureUnit::muPercent;
    else if (n->unit == u"em")
        m.fMUnit = TMeasureUnit::muEM;
    else if (n->unit == u"rem")
        m.fMUnit = TMeasureUnit::muREM;
    else if (const std::optional<double> px = lengthPx(*n, style.fontSize, style.rootFontSize)) {
        m.fMUnit = TMeasureUnit::muPX;
        m.fValue = float(*px);
    } else {
        return std::nullopt;
    }
    return m;
}

std::optional<double> borderWidthOf(const TCSSToken& token, const TBaseElementStyle& style)
{
    // thin, medium and thick are 1, 3 and 5 pixels. A percentage is refused, like a negative
    // width.
    if (isIdent(token, u"thin"))
        return 1;
    if (isIdent(token, u"medium"))
        return 3;
    if (isIdent(token, u"thick"))
        return 5;
    const std::optional<Number> n = numberOf(token);
    if (!n || n->value < 0 || n->unit == u"%")
        return std::nullopt;
    return lengthPx(*n, style.fontSize, style.rootFontSize);
}

std::optional<bool> borderStyleVisible(const TCSSToken& token)
{
    // none and hidden draw nothing, and the eight listed styles draw. Any other token gives no
    // answer, so the caller can try it as a width.
    if (isIdent(token, u"none") || isIdent(token, u"hidden"))
        return false;
    for (const char16_t* name : {u"dotted", u"dashed", u"solid", u"double", u"groove", u"ridge", u"inset", u"outset"})
        if (isIdent(token, name))
            return true;
    return std::nullopt;
}

std::optional<double> nonNegativeLength(const TCSSToken& token, const TBaseElementStyle& style)
{
    const std::optional<Number> n = numberOf(token);
    if (!n || n->value < 0 || n->unit == u"%")
        return std::nullopt;
    return lengthPx(*n, style.fontSize, style.rootFontSize);
}

// The "font" shorthand: [style variant weight]* size[/line-height] family.
void applyFont(TBaseElementStyle& style, const TBaseElementStyle* parent, const TCSSValue& v)
{
    // Without a parent, sizes count against 16px.
    const double parentSize = parent ? parent->fontSize : 16;
    for (size_t k = 0; k < v.Value.size(); ++k) {
        const TCSSToken& token = v.Value[k];
        // The size is the first token that can be one: a dimension, a percentage or a size
        // keyword. A plain number is never taken, so a weight such as 700 is passed over.
        const bool sizeLike = token.CType == T::ctDimension || token.CType == T::ctPercentage
                              || (token.CType == T::ctIdent && fontSizePx(token, parentSize, style.rootFontSize));
        if (!sizeLike)
            continue;
        const std::optional<double> size = fontSizePx(token, parentSize, style.rootFontSize);
        // A size token that does not read ends the shorthand with the style unchanged.
        if (!size)
            return;
        style.fontSize = float(*size);
        // The shorthand resets the line height, which only a "/" after the size sets again,
        // counted in the new size. "italic 12pt/18px serif" gives a 16px font and an 18px line
        // height.
        style.LineHeight = TMeasure();
        if (k + 2 < v.Value.size() && v.Value[k + 1].CType == T::ctDelimiter && v.Value[k + 1].Name == u"/"_s)
            if (const std::optional<TMeasure> m = lineHeightOf(v.Value[k + 2], style))
                style.LineHeight = *m;
        return;
    }
}

void applyBorder(TBaseElementStyle& style, const TCSSValue& v)
{
    // The width starts at medium's 3px and the border starts unseen. Each token is tried as a
    // style, then as a width, and a later token wins, so colours are ignored. "1px solid red"
    // gives a visible 1px top border.
    double width = 3;
    bool visible = false;
    for (const TCSSToken& token : v.Value) {
        if (const std::optional<bool> s = borderStyleVisible(token))
            visible = *s;
        else if (const std::optional<double> w = borderWidthOf(token, style))
            width = *w;
    }
    style.borderTopWidth = float(width);
    style.borderTopVisible = visible;
}

enum class Property {
    Other,
    FontSize,
    Font,
    LineHeight,
    Width,
    Border,
    BorderWidth,
    BorderStyle,
    BorderSpacing,
    Padding
};

// The property a declaration sets, of those the computed style keeps. Asked for
// every declaration that reaches every element, so the name's length is looked at
// before any comparison.
Property propertyOf(const QString& name)
{
    const QStringView n(name);
    // Names are compared as written, case included. border-top counts as border, and padding and
    // padding-top both count as Padding, because only the top values are kept.
    switch (n.size()) {
    case 4:
        return n == u"font" ? Property::Font : Property::Other;
    case 5:
        return n == u"width" ? Property::Width : Property::Other;
    case 6:
        return n == u"border" ? Property::Border : Property::Other;
    case 7:
        return n == u"padding" ? Property::Padding : Property::Other;
    case 9:
        return n == u"font-size" ? Property::FontSize : Property::Other;
    case 10:
        return n == u"border-top" ? Property::Border : Property::Other;
    case 11:
        if (n == u"line-height")
            return Property::LineHeight;
        return n == u"padding-top" ? Property::Padding : Property::Other;
    case 12:
        if (n == u"border-width")
            return Property::BorderWidth;
        return n == u"border-style" ? Property::BorderStyle : Property::Other;
    case 14:
        return n == u"border-spacing" ? Property::BorderSpacing : Property::Other;
    case 16:
        if (n == u"border-top-width")
            return Property::BorderWidth;
        return n == u"border-top-style" ? Property::BorderStyle : Property::Other;
    default:
        return Property::Other;
    }
}

} // namespace

int TBaseElementStyle::topBorderPixels() const
{
    return borderTopVisible ? WholePixels(borderTopWidth) : 0;
}

int WholePixels(float px)
{
    // Non-finite values give 0. Others are clamped to ten million either way, so the conversion to
    // int fits, and then rounded half away from zero: 2.5 gives 3.
    if (!std::isfinite(px))
        return 0;
    return int(std::lround(std::clamp(double(px), -1e7, 1e7)));
}

TBaseElementStyle InheritStyle(const TBaseElementStyle* parent)
{
    // Without a parent, every field keeps its default. Width, border and padding are not carried
    // over from a parent.
    TBaseElementStyle style;
    if (!parent)
        return style;
    style.fontSize = parent->fontSize;
    style.rootFontSize = parent->rootFontSize;
    style.HCellSpacing = parent->HCellSpacing;
    style.VCellSpacing = parent->VCellSpacing;
    // A relative line height is inherited as the length it came to, a number as
    // the number, as CSS says.
    style.LineHeight = parent->LineHeight;
    // A 1.5em line height under a 16px parent is handed down as 24px, while a plain 1.5 stays a
    // number and scales with the child's own size.
    if (parent->LineHeight.fMUnit == TMeasureUnit::muEM) {
        style.LineHeight.fMUnit = TMeasureUnit::muPX;
        style.LineHeight.fValue = parent->LineHeight.fValue * parent->fontSize;
    } else if (parent->LineHeight.fMUnit == TMeasureUnit::muPercent) {
        style.LineHeight.fMUnit = TMeasureUnit::muPX;
        style.LineHeight.fValue = parent->LineHeight.fValue * parent->fontSize / 100;
    }
    return style;
}

void ApplyDeclaration(TBaseElementStyle& style, const TBaseElementStyle* parent, const TCSSValue& v)
{
    if (v.Value.empty())
        return;
    const Property property = propertyOf(v.Name);
    if (property == Property::Other)
        return; // most declarations of a page: nothing the computed style keeps
    const TCSSToken& first = v.Value[0];
    // inherit counts only when it is the sole token.
    const bool inherit = isInherit(v);
    // For the root, from is a default style, so inherit and parent-relative sizes count from the
    // initial values.
    const TBaseElementStyle initial;
    const TBaseElementStyle& from = parent ? *parent : initial;
    if (property == Property::FontSize) {
        if (inherit) {
            style.fontSize = from.fontSize;
        } else if (v.Value.size() == 1) {
            // Only a single-token value is read; an unreadable one keeps the inherited size.
            if (const std::optional<double> px = fontSizePx(first, from.fontSize, style.rootFontSize))
                style.fontSize = float(*px);
        }
        // On the root, the font size also becomes the size that rem counts in, and InheritStyle
        // copies it to the descendants.
        if (!parent)
            style.rootFontSize = style.fontSize;
    } else if (property == Property::Font) {
        applyFont(style, parent, v);
        if (!parent)
            style.rootFontSize = style.fontSize;
    } else if (property == Property::LineHeight) {
        if (inherit)
            style.LineHeight = InheritStyle(&from).LineHeight;
        else if (v.Value.size() == 1)
            if (const std::optional<TMeasure> m = lineHeightOf(first, style))
                style.LineHeight = *m;
    } else if (property == Property::Width) {
        if (inherit) {
            style.Width = from.Width;
        } else if (v.Value.size() == 1 && isIdent(first, u"auto")) {
            style.Width = TMeasure();
        } else if (v.Value.size() == 1) {
            // A width in em or ex counts in the font size the style has now, so a font-size
            // declaration applied after it does not change it.
            const std::optional<Number> n = numberOf(first);
            if (n && n->value >= 0) {
                if (n->unit == u"%") {
                    style.Width = {float(n->value), TMeasureUnit::muPercent, true};
                } else if (const std::optional<double> px = lengthPx(*n, style.fontSize, style.rootFontSize)) {
                    style.Width = {float(*px), TMeasureUnit::muPX, true};
                }
            }
        }
    } else if (property == Property::Border) {
        if (inherit) {
            style.borderTopWidth = from.borderTopWidth;
            style.borderTopVisible = from.borderTopVisible;
        } else {
            applyBorder(style, v);
        }
    } else if (property == Property::BorderWidth) {
        if (inherit)
            style.borderTopWidth = from.borderTopWidth;
        else if (const std::optional<double> w = borderWidthOf(first, style))
            style.borderTopWidth = float(*w);
    } else if (property == Property::BorderStyle) {
        if (inherit)
            style.borderTopVisible = from.borderTopVisible;
        else if (const std::optional<bool> s = borderStyleVisible(first))
            style.borderTopVisible = *s;
    } else if (property == Property::BorderSpacing) {
        if (inherit) {
            style.HCellSpacing = from.HCellSpacing;
            style.VCellSpacing = from.VCellSpacing;
        } else if (v.Value.size() <= 2) {
            // One length sets both spacings, horizontal then vertical for two. If either fails to
            // read, or more than two tokens are given, nothing changes.
            const std::optional<double> h = nonNegativeLength(first, style);
            const std::optional<double> w = v.Value.size() == 2 ? nonNegativeLength(v.Value[1], style) : h;
            if (h && w) {
                style.HCellSpacing = float(*h);
                style.VCellSpacing = float(*w);
            }
        }
    } else if (property == Property::Padding) {
        if (inherit)
            style.paddingTop = from.paddingTop;
        else if (const std::optional<double> p = nonNegativeLength(first, style))
            style.paddingTop = float(*p);
    }
}

} // namespace tarvel
