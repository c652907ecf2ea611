#include "qthelp/pages/css/CssComputedStyle.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace tarvel {

using namespace Qt::Literals::StringLiterals;

namespace {

using T = TCSSTokenType;

struct Number {
    double value = 0;
    QString unit; // lower case; "%" for a percentage; empty for a plain number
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
    const auto [stop, error] = std::from_chars(begin, end, *value);
    return error == std::errc() && stop == end;
}

std::optional<Number> numberOf(const TCSSToken& token)
{
    QString text = token.Name;
    Number n;
    if (token.CType == T::ctPercentage) {
        text.chop(1);
        n.unit = QStringLiteral("%");
    } else if (token.CType == T::ctDimension) {
        qsizetype k = 0;
        while (k < text.size()
               && (text[k].isDigit() || text[k] == u'.' || text[k] == u'+' || text[k] == u'-'
                   || ((text[k] == u'e' || text[k] == u'E') && k + 1 < text.size()
                       && (text[k + 1].isDigit() || text[k + 1] == u'+' || text[k + 1] == u'-') && k > 0
                       && text[k - 1].isDigit())))
            ++k;
        n.unit = text.mid(k).toLower();
        text.truncate(k);
    } else if (token.CType != T::ctNumber) {
        return std::nullopt;
    }
    const bool ok = readNumber(text, &n.value);
    if (!ok || !std::isfinite(n.value) || std::fabs(n.value) > 1e7)
        return std::nullopt;
    return n;
}

// A length in px; em and ex count in fontSize. Plain numbers are taken as pixels,
// as the browsers these help pages were written for take them in quirks mode.
std::optional<double> lengthPx(const Number& n, double fontSize, double rootFontSize)
{
    const QString& u = n.unit;
    if (u.isEmpty() || u == u"px"_s)
        return n.value;
    if (u == u"pt"_s)
        return n.value * 96.0 / 72.0;
    if (u == u"pc"_s)
        return n.value * 16.0;
    if (u == u"in"_s)
        return n.value * 96.0;
    if (u == u"cm"_s)
        return n.value * 96.0 / 2.54;
    if (u == u"mm"_s)
        return n.value * 96.0 / 25.4;
    if (u == u"q"_s)
        return n.value * 96.0 / 101.6;
    if (u == u"em"_s)
        return n.value * fontSize;
    if (u == u"rem"_s)
        return n.value * rootFontSize;
    if (u == u"ex"_s || u == u"ch"_s)
        return n.value * fontSize / 2;
    return std::nullopt;
}

bool isIdent(const TCSSToken& token, QStringView name)
{
    return token.CType == T::ctIdent && token.Name.compare(name, Qt::CaseInsensitive) == 0;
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
        if (isIdent(token, u"smaller"))
            return parentSize / 1.2;
        if (isIdent(token, u"larger"))
            return parentSize * 1.2;
        return std::nullopt;
    }
    const std::optional<Number> n = numberOf(token);
    if (!n || n->value < 0)
        return std::nullopt;
    if (n->unit == u"%"_s)
        return n->value * parentSize / 100;
    return lengthPx(*n, parentSize, rootSize);
}

std::optional<TMeasure> lineHeightOf(const TCSSToken& token, const TBaseElementStyle& style)
{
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
    else if (n->unit == u"%"_s)
        m.fMUnit = TMeasureUnit::muPercent;
    else if (n->unit == u"em"_s)
        m.fMUnit = TMeasureUnit::muEM;
    else if (n->unit == u"rem"_s)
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
    if (isIdent(token, u"thin"))
        return 1;
    if (isIdent(token, u"medium"))
        return 3;
    if (isIdent(token, u"thick"))
        return 5;
    const std::optional<Number> n = numberOf(token);
    if (!n || n->value < 0 || n->unit == u"%"_s)
        return std::nullopt;
    return lengthPx(*n, style.fontSize, style.rootFontSize);
}

std::optional<bool> borderStyleVisible(const TCSSToken& token)
{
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
    if (!n || n->value < 0 || n->unit == u"%"_s)
        return std::nullopt;
    return lengthPx(*n, style.fontSize, style.rootFontSize);
}

// The "font" shorthand: [style variant weight]* size[/line-height] family.
void applyFont(TBaseElementStyle& style, const TBaseElementStyle* parent, const TCSSValue& v)
{
    const double parentSize = parent ? parent->fontSize : 16;
    for (size_t k = 0; k < v.Value.size(); ++k) {
        const TCSSToken& token = v.Value[k];
        const bool sizeLike = token.CType == T::ctDimension || token.CType == T::ctPercentage
                              || (token.CType == T::ctIdent && fontSizePx(token, parentSize, style.rootFontSize));
        if (!sizeLike)
            continue;
        const std::optional<double> size = fontSizePx(token, parentSize, style.rootFontSize);
        if (!size)
            return;
        style.fontSize = float(*size);
        style.LineHeight = TMeasure();
        if (k + 2 < v.Value.size() && v.Value[k + 1].CType == T::ctDelimiter && v.Value[k + 1].Name == u"/"_s)
            if (const std::optional<TMeasure> m = lineHeightOf(v.Value[k + 2], style))
                style.LineHeight = *m;
        return;
    }
}

void applyBorder(TBaseElementStyle& style, const TCSSValue& v)
{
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

} // namespace

int TBaseElementStyle::topBorderPixels() const
{
    return borderTopVisible ? WholePixels(borderTopWidth) : 0;
}

int WholePixels(float px)
{
    if (!std::isfinite(px))
        return 0;
    return int(std::lround(std::clamp(double(px), -1e7, 1e7)));
}

TBaseElementStyle InheritStyle(const TBaseElementStyle* parent)
{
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
    const QString& name = v.Name;
    const TCSSToken& first = v.Value[0];
    const bool inherit = isInherit(v);
    const TBaseElementStyle initial;
    const TBaseElementStyle& from = parent ? *parent : initial;
    if (name == u"font-size"_s) {
        if (inherit) {
            style.fontSize = from.fontSize;
        } else if (v.Value.size() == 1) {
            if (const std::optional<double> px = fontSizePx(first, from.fontSize, style.rootFontSize))
                style.fontSize = float(*px);
        }
        if (!parent)
            style.rootFontSize = style.fontSize;
    } else if (name == u"font"_s) {
        applyFont(style, parent, v);
        if (!parent)
            style.rootFontSize = style.fontSize;
    } else if (name == u"line-height"_s) {
        if (inherit)
            style.LineHeight = InheritStyle(&from).LineHeight;
        else if (v.Value.size() == 1)
            if (const std::optional<TMeasure> m = lineHeightOf(first, style))
                style.LineHeight = *m;
    } else if (name == u"width"_s) {
        if (inherit) {
            style.Width = from.Width;
        } else if (v.Value.size() == 1 && isIdent(first, u"auto")) {
            style.Width = TMeasure();
        } else if (v.Value.size() == 1) {
            const std::optional<Number> n = numberOf(first);
            if (n && n->value >= 0) {
                if (n->unit == u"%"_s) {
                    style.Width = {float(n->value), TMeasureUnit::muPercent, true};
                } else if (const std::optional<double> px = lengthPx(*n, style.fontSize, style.rootFontSize)) {
                    style.Width = {float(*px), TMeasureUnit::muPX, true};
                }
            }
        }
    } else if (name == u"border"_s || name == u"border-top"_s) {
        if (inherit) {
            style.borderTopWidth = from.borderTopWidth;
            style.borderTopVisible = from.borderTopVisible;
        } else {
            applyBorder(style, v);
        }
    } else if (name == u"border-width"_s || name == u"border-top-width"_s) {
        if (inherit)
            style.borderTopWidth = from.borderTopWidth;
        else if (const std::optional<double> w = borderWidthOf(first, style))
            style.borderTopWidth = float(*w);
    } else if (name == u"border-style"_s || name == u"border-top-style"_s) {
        if (inherit)
            style.borderTopVisible = from.borderTopVisible;
        else if (const std::optional<bool> s = borderStyleVisible(first))
            style.borderTopVisible = *s;
    } else if (name == u"border-spacing"_s) {
        if (inherit) {
            style.HCellSpacing = from.HCellSpacing;
            style.VCellSpacing = from.VCellSpacing;
        } else if (v.Value.size() <= 2) {
            const std::optional<double> h = nonNegativeLength(first, style);
            const std::optional<double> w = v.Value.size() == 2 ? nonNegativeLength(v.Value[1], style) : h;
            if (h && w) {
                style.HCellSpacing = float(*h);
                style.VCellSpacing = float(*w);
            }
        }
    } else if (name == u"padding"_s || name == u"padding-top"_s) {
        if (inherit)
            style.paddingTop = from.paddingTop;
        else if (const std::optional<double> p = nonNegativeLength(first, style))
            style.paddingTop = float(*p);
    }
}

} // namespace tarvel
