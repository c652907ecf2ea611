#include "qthelp/pages/css/StyleInliner.h"

#include "qthelp/pages/PageDrawingRepairs.h"
#include "qthelp/pages/PageReferences.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <unordered_map>

namespace tarvel {

using namespace Qt::Literals::StringLiterals;

namespace {

using T = TCSSTokenType;

// Rounds halves to even, as the line-height and width rules say.
long long roundHalfEven(double v)
{
    if (!std::isfinite(v))
        return 0;
    return std::llrint(std::clamp(v, -1e12, 1e12));
}

// A length in pixels, two decimals at most.
QString pixels(double px)
{
    const long long hundredths = std::llround(std::isfinite(px) ? std::clamp(px, -1e9, 1e9) * 100 : 0.0);
    const long long whole = std::llabs(hundredths) / 100;
    const int fraction = int(std::llabs(hundredths) % 100);
    QString n = hundredths < 0 ? QStringLiteral("-") : QString();
    n += QString::number(whole);
    if (fraction != 0) {
        n += u'.';
        n += QChar(u'0' + fraction / 10);
        if (fraction % 10 != 0)
            n += QChar(u'0' + fraction % 10);
    }
    return n + QStringLiteral("px");
}

// A line height as inline style. Qt's viewers read a number and a percentage as
// CSS does (of the font size), and a length in pixels as a fixed height, so a
// length is written in pixels of this element's font; "normal" is written too,
// or a line height of a weaker rule would win in its place.
QString lineHeightText(const TMeasure& m, const TBaseElementStyle& style, bool important)
{
    QString value;
    if (!m.mfNotAuto) {
        value = QStringLiteral("normal");
    } else {
        switch (m.fMUnit) {
        case TMeasureUnit::muNumber:
            value = QString::number(double(m.fValue));
            break;
        case TMeasureUnit::muPercent:
            value = QString::number(double(m.fValue)) + u'%';
            break;
        case TMeasureUnit::muPX:
            value = pixels(m.fValue);
            break;
        case TMeasureUnit::muEM:
            value = pixels(double(m.fValue) * style.fontSize);
            break;
        case TMeasureUnit::muREM:
            value = pixels(double(m.fValue) * style.rootFontSize);
            break;
        case TMeasureUnit::muNone:
            return QString();
        }
    }
    return QStringLiteral("line-height:") + value + (important ? QStringLiteral("!important;") : QStringLiteral(";"));
}

// A dimension as written, or in pixels when it is in points, which Qt's viewers
// read as pixels (4/3 pixels to the point).
QString inPixels(const QString& dimension)
{
    if (!dimension.endsWith(u"pt", Qt::CaseInsensitive))
        return dimension;
    bool ok = false;
    const double points = QStringView(dimension).chopped(2).toDouble(&ok);
    return ok && std::isfinite(points) ? pixels(points * 4.0 / 3.0) : dimension;
}

// A line height declaration as inline style: a number, a percentage, a length in
// pixels and "normal" as declared; other lengths in pixels of this element's
// font; "inherit" as the value it takes. The declarations of an element are
// written in the order they weigh, so the one that wins in a browser wins in the
// viewer too; one that does not read is left out, as a browser ignores it.
QString declaredLineHeight(const TBaseElementStyle& style, const TCSSValue& value)
{
    const QString end = value.Important ? QStringLiteral("!important;") : QStringLiteral(";");
    if (value.Value.size() != 1)
        return QString();
    const TCSSToken& token = value.Value.front();
    if (token.CType == T::ctIdent && token.Name.compare(u"inherit", Qt::CaseInsensitive) == 0)
        return lineHeightText(style.LineHeight, style, value.Important);
    if (token.CType == T::ctIdent && token.Name.compare(u"normal", Qt::CaseInsensitive) == 0)
        return QStringLiteral("line-height:normal") + end;
    // Most are a number, a percentage or pixels, which stand as declared.
    const auto plain = [&token](QStringView unit) {
        return !token.Name.startsWith(u'-') && token.Name.endsWith(unit, Qt::CaseInsensitive)
               && std::all_of(token.Name.cbegin(), token.Name.cend() - unit.size(),
                              [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'.'; });
    };
    if ((token.CType == T::ctNumber && plain(u"")) || (token.CType == T::ctPercentage && plain(u"%"))
        || (token.CType == T::ctDimension && plain(u"px")))
        return QStringLiteral("line-height:") + token.Name + end;
    // As the computed style reads it: what it does not take, a browser does not.
    TBaseElementStyle own = style;
    own.LineHeight = TMeasure{0, TMeasureUnit::muNone, false};
    ApplyDeclaration(own, nullptr, value);
    switch (own.LineHeight.fMUnit) {
    case TMeasureUnit::muNumber:
    case TMeasureUnit::muPercent:
        return QStringLiteral("line-height:") + token.Name + end;
    case TMeasureUnit::muPX:
        if (token.Name.endsWith(u"px", Qt::CaseInsensitive))
            return QStringLiteral("line-height:") + token.Name + end;
        return lineHeightText(own.LineHeight, style, value.Important);
    case TMeasureUnit::muEM:
    case TMeasureUnit::muREM:
        return lineHeightText(own.LineHeight, style, value.Important);
    case TMeasureUnit::muNone:
        break;
    }
    return QString();
}

// The line height a "font" shorthand sets ("14px/22px", else "normal"), written
// after it as its own declaration: Qt's viewers read none from the shorthand.
QString fontLineHeight(const TBaseElementStyle& style, const TCSSValue& font)
{
    const TCSSTokens& tokens = font.Value;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].CType != T::ctDelimiter || tokens[i].Name != u"/"_s)
            continue;
        TBaseElementStyle computed = style;
        TCSSValue lineHeight;
        lineHeight.Name = QStringLiteral("line-height");
        lineHeight.Value.push_back(tokens[i + 1]);
        computed.LineHeight = TMeasure{0, TMeasureUnit::muNone, false};
        ApplyDeclaration(computed, nullptr, lineHeight);
        if (computed.LineHeight.fMUnit == TMeasureUnit::muNone && !computed.LineHeight.mfNotAuto
            && !(tokens[i + 1].CType == T::ctIdent && tokens[i + 1].Name.compare(u"normal", Qt::CaseInsensitive) == 0))
            return QString(); // no line height that reads
        return lineHeightText(computed.LineHeight, style, font.Important);
    }
    // Without one the shorthand sets "normal" (a lone keyword names a system font).
    return tokens.size() >= 2 ? lineHeightText(TMeasure(), style, font.Important) : QString();
}

// The elements that take their rules' declarations as inline style. Asked for
// every element, so told by length first.
bool isBlockOrSpan(const QString& tag)
{
    const QStringView t(tag);
    switch (t.size()) {
    case 1:
        return t == u"p";
    case 2:
        return t[0] == u'h' && t[1] >= u'1' && t[1] <= u'6';
    case 3:
        return t == u"div";
    case 4:
        return t == u"span";
    default:
        return false;
    }
}

// Font sizes the HTML rendering gives some elements before any style sheet.
void applyDefaultFontSize(const QString& tag, TBaseElementStyle& style, const TBaseElementStyle* parent)
{
    static const struct {
        const char16_t* tag;
        const char16_t* size;
    } defaults[] = {{u"h1", u"2em"},     {u"h2", u"1.5em"},    {u"h3", u"1.17em"},
                    {u"h5", u"0.83em"},  {u"h6", u"0.67em"},   {u"small", u"smaller"},
                    {u"big", u"larger"}, {u"sub", u"smaller"}, {u"sup", u"smaller"}};
    // Asked for every element: most tags start with none of these letters.
    if (tag.isEmpty() || (tag[0] != u'h' && tag[0] != u's' && tag[0] != u'b'))
        return;
    for (const auto& d : defaults) {
        if (tag != d.tag)
            continue;
        TCSSValue v;
        v.Name = QStringLiteral("font-size");
        const QString size = QString::fromUtf16(d.size);
        v.Value.push_back({size.endsWith(u"em") ? T::ctDimension : T::ctIdent, size});
        ApplyDeclaration(style, parent, v);
    }
}

// The leading decimal digits of an HTML attribute value, as browsers read them.
std::optional<double> htmlNumber(const QString& value, bool* percent = nullptr)
{
    const QString v = value.trimmed();
    qsizetype k = 0;
    while (k < v.size() && (v[k].isDigit() || v[k] == u'.'))
        ++k;
    bool ok = false;
    const double n = v.left(std::min<qsizetype>(k, 12)).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    if (percent)
        *percent = k < v.size() && v[k] == u'%';
    return n;
}

// The HTML attributes that act as style, below every style sheet rule.
void applyAttributeHints(const PageElement& e, TBaseElementStyle& style)
{
    const bool table = e.tag == u"table"_s;
    if (table && e.hasAttribute(QStringLiteral("border"))) {
        const QString border = e.attribute(QStringLiteral("border")).trimmed();
        const std::optional<double> n = border.isEmpty() ? std::optional<double>(1) : htmlNumber(border);
        if (n) {
            style.borderTopWidth = float(*n);
            style.borderTopVisible = *n > 0;
        }
    }
    if (table && e.hasAttribute(QStringLiteral("cellspacing")))
        if (const std::optional<double> n = htmlNumber(e.attribute(QStringLiteral("cellspacing"))))
            style.HCellSpacing = style.VCellSpacing = float(*n);
    if (table && e.hasAttribute(QStringLiteral("cellpadding")))
        if (const std::optional<double> n = htmlNumber(e.attribute(QStringLiteral("cellpadding"))))
            style.paddingTop = float(*n);
    if ((table || e.tag == u"td"_s || e.tag == u"th"_s) && e.hasAttribute(QStringLiteral("width"))) {
        bool percent = false;
        if (const std::optional<double> n = htmlNumber(e.attribute(QStringLiteral("width")), &percent); n && *n > 0)
            style.Width = {float(*n), percent ? TMeasureUnit::muPercent : TMeasureUnit::muPX, true};
    }
}

// The selectors that may match an element, found by the last compound's most
// telling part: its first id, else its first class, else its tag. The lists are
// sorted and searched by halving: names are short, and a hash of a short string
// costs more than the few comparisons; no crafted sheet makes a search slow.
struct SelectorIndex {
    using Entry = std::pair<QString, int>; // a name, a selector that needs it
    std::vector<int> universal;
    std::vector<Entry> byId, byClass, byTag;

    explicit SelectorIndex(const std::vector<CssSelector>& selectors)
    {
        for (int k = 0; k < int(selectors.size()); ++k) {
            const CssCompound& last = selectors[k].compounds.back();
            if (!last.ids.isEmpty())
                byId.emplace_back(last.ids.first(), k);
            else if (!last.classes.isEmpty())
                byClass.emplace_back(last.classes.first(), k);
            else if (!last.tag.isEmpty())
                byTag.emplace_back(last.tag, k);
            else
                universal.push_back(k);
        }
        for (std::vector<Entry>* list : {&byId, &byClass, &byTag})
            std::sort(list->begin(), list->end());
    }

    // Into out, in the order of the selectors.
    void candidates(const PageElement& e, const CssElementKeys& keys, std::vector<int>& out) const
    {
        out.assign(universal.begin(), universal.end());
        auto add = [&out](const std::vector<Entry>& list, const QString& key) {
            auto it = std::lower_bound(list.begin(), list.end(), key,
                                       [](const Entry& entry, const QString& name) { return entry.first < name; });
            for (; it != list.end() && it->first == key; ++it)
                out.push_back(it->second);
        };
        add(byTag, e.tag);
        if (!keys.id.isEmpty())
            add(byId, keys.id);
        for (const QString& c : keys.classes)
            add(byClass, c);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
};

struct WeightEntry {
    bool important;
    std::uint32_t specificity;
    int order;
    const TCSSValue* value;
    const QString* base; // the address of the sheet the declaration comes from
};

// By ascending weight: importance, then specificity, then order of creation;
// a rule's declarations keep their order.
void SortByWeight(std::vector<WeightEntry>& list)
{
    const auto lighter = [](const WeightEntry& a, const WeightEntry& b) {
        if (a.important != b.important)
            return !a.important;
        if (a.specificity != b.specificity)
            return a.specificity < b.specificity;
        return a.order < b.order;
    };
    // An element's list is short, and mostly in order already: sorted in place by
    // insertion (stable, and without the buffer a stable sort takes each time).
    if (list.size() > 64) {
        std::stable_sort(list.begin(), list.end(), lighter);
        return;
    }
    for (size_t k = 1; k < list.size(); ++k) {
        const WeightEntry entry = list[k];
        size_t at = k;
        for (; at > 0 && lighter(entry, list[at - 1]); --at)
            list[at] = list[at - 1];
        list[at] = entry;
    }
}

class Inliner {
public:
    Inliner(const PageDocument& page, const TCSSStyleSheet& sheet)
        : m_page(page), m_sheet(sheet), m_keys(ElementKeys(page)), m_index(sheet.selectors()),
          m_matcher(page, m_keys, sheet.limits().maxMatchSteps), m_pageFolder(FolderLevels(page.address))
    {
    }

    bool run(std::vector<PageAttributeChange>& changes, QString& reason)
    {
        const std::vector<PageElement>& elements = m_page.elements;
        std::vector<TBaseElementStyle> styles(elements.size());
        std::vector<WeightEntry> list; // the weight list, cleared for each element
        qint64 styleChars = 0;
        for (int k = 0; k < int(elements.size()); ++k) {
            const PageElement& e = elements[k];
            const TBaseElementStyle* parent = e.parent >= 0 && e.parent < k ? &styles[e.parent] : nullptr;
            list.clear();
            GetElementSelectors(k, list);
            if (m_matcher.exhausted()) {
                reason = QStringLiteral("selector matching over %1 steps").arg(m_sheet.limits().maxMatchSteps);
                return false;
            }
            std::vector<TCSSValue> own;
            const bool hasOwn = e.hasAttribute(QStringLiteral("style"));
            if (hasOwn)
                own = ParseDeclarations(e.attribute(QStringLiteral("style")));

            TBaseElementStyle& style = styles[k];
            style = InheritStyle(parent);
            applyDefaultFontSize(e.tag, style, parent);
            applyAttributeHints(e, style);
            for (const bool important : {false, true}) {
                for (const WeightEntry& entry : list)
                    if (entry.important == important)
                        ApplyDeclaration(style, parent, *entry.value);
                for (const TCSSValue& v : own)
                    if (v.Important == important)
                        ApplyDeclaration(style, parent, v);
            }

            if (e.tag == u"table"_s) {
                const int spacing = std::max(WholePixels(style.HCellSpacing), WholePixels(style.VCellSpacing));
                if (spacing > 0)
                    set(changes, k, QStringLiteral("cellspacing"), QString::number(spacing));
                if (const int padding = WholePixels(style.paddingTop); padding > 0)
                    set(changes, k, QStringLiteral("cellpadding"), QString::number(padding));
                if (const int border = style.topBorderPixels(); border > 0)
                    set(changes, k, QStringLiteral("border"), QString::number(border));
            }
            if ((e.tag == u"table"_s || e.tag == u"td"_s || e.tag == u"th"_s) && style.Width.mfNotAuto) {
                if (style.Width.fMUnit == TMeasureUnit::muPercent)
                    set(changes, k, QStringLiteral("width"), QString::number(roundHalfEven(style.Width.fValue)) + u'%');
                else
                    set(changes, k, QStringLiteral("width"),
                        QString::number(WholePixels(style.Width.fValue)) + QStringLiteral("px"));
            }
            if (isBlockOrSpan(e.tag)) {
                QString text;
                for (const WeightEntry& entry : list)
                    text += inlineDeclaration(style, entry);
                if (hasOwn)
                    text += RepairStyleText(AsInlineString(own));
                styleChars += text.size();
                if (styleChars > m_sheet.limits().maxStyleChars) {
                    reason =
                        QStringLiteral("more than %1 characters of inline style").arg(m_sheet.limits().maxStyleChars);
                    return false;
                }
                // As attributes are set on a page: an empty value is not added to a
                // start tag without attributes.
                if (!text.isEmpty() || !e.attributes.isEmpty())
                    set(changes, k, QStringLiteral("style"), text);
            }
        }
        return true;
    }

private:
    const PageDocument& m_page;
    const TCSSStyleSheet& m_sheet;
    std::vector<CssElementKeys> m_keys;
    SelectorIndex m_index;
    std::vector<int> m_candidates; // of the element being styled
    CssMatcher m_matcher;
    QStringList m_pageFolder;

    // Addresses in a sheet lead from its own folder: from another folder than the
    // page's they are rewritten to lead from the page. None for the page's own rules.
    std::function<QString(const QString&)> rebaseFrom(const WeightEntry& entry)
    {
        const QString& sheet = *entry.base;
        if (sheet.isEmpty() || m_page.address.isEmpty())
            return {};
        const TCSSTokens& tokens = entry.value->Value;
        if (std::none_of(tokens.begin(), tokens.end(), [](const TCSSToken& t) { return t.CType == T::ctURI; }))
            return {};
        auto it = m_sheetFolders.constFind(sheet);
        if (it == m_sheetFolders.cend())
            it = m_sheetFolders.insert(sheet, FolderLevels(sheet));
        return [from = *it, this](const QString& url) { return RebaseReference(from, m_pageFolder, url); };
    }
    QHash<QString, QStringList> m_sheetFolders;

    // A rule's declaration as inline style. Most read the same on every element
    // they reach (all but line heights and the font shorthand, which are written
    // in the element's font), so those are formatted once per page.
    QString inlineDeclaration(const TBaseElementStyle& style, const WeightEntry& entry)
    {
        const QString& name = entry.value->Name;
        if (name == u"line-height"_s || name == u"font"_s)
            return FormatInlineDeclaration(style, *entry.value, rebaseFrom(entry));
        auto it = m_formatted.find(entry.value);
        if (it == m_formatted.end())
            it =
                m_formatted.emplace(entry.value, FormatInlineDeclaration(style, *entry.value, rebaseFrom(entry))).first;
        return it->second;
    }
    std::unordered_map<const TCSSValue*, QString> m_formatted;

    // One entry per declaration of every rule whose selector matches, by ascending
    // weight: importance, then specificity, then order of creation of the selector.
    void GetElementSelectors(int element, std::vector<WeightEntry>& list)
    {
        m_index.candidates(m_page.elements[element], m_keys[element], m_candidates);
        for (const int s : m_candidates) {
            const CssSelector& selector = m_sheet.selectors()[s];
            if (!m_matcher.matches(selector, element))
                continue;
            for (const TCSSValue& value : m_sheet.rules()[selector.rule].declarations)
                list.push_back({value.Important, selector.specificity, selector.order, &value,
                                &m_sheet.rules()[selector.rule].base});
        }
        SortByWeight(list);
    }

    void set(std::vector<PageAttributeChange>& changes, int element, const QString& name, const QString& value)
    {
        const PageElement& e = m_page.elements[element];
        if (e.hasAttribute(name) && e.attribute(name) == value)
            return; // already so: the start tag stays as written
        changes.push_back({element, name, value});
    }
};

} // namespace

QString FormatInlineDeclaration(const TBaseElementStyle& style, const TCSSValue& value,
                                const std::function<QString(const QString&)>& url)
{
    const QString& name = value.Name;
    if (name == u"display"_s || name == u"unicode-bidi"_s)
        return QString();
    if (name == u"line-height"_s)
        return declaredLineHeight(style, value);
    QString out = name + u':';
    const TCSSTokens& tokens = value.Value;
    const bool fontFamily = name == u"font-family"_s;
    const bool font = name == u"font"_s; // its only strings are family names
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TCSSToken& token = tokens[i];
        switch (token.CType) {
        case T::ctBlockStart:
        case T::ctBlockEnd:
        case T::ctColon:
        case T::ctSemicolon:
        case T::ctComma:
        case T::ctOpenPar:
        case T::ctClosePar:
        case T::ctOpenBr:
        case T::ctCloseBr:
            out += token.Name;
            break;
        case T::ctHash:
            out += QStringLiteral(" #") + CssHashName(token.Name);
            break;
        case T::ctURI:
            if (i > 0 && tokens[i - 1].CType != T::ctOpenPar)
                out += u' ';
            out += QStringLiteral("url(") + CssString(url ? url(token.Name) : token.Name);
            if (i + 1 >= tokens.size() || tokens[i + 1].CType != T::ctClosePar)
                out += u')';
            break;
        case T::ctSpace:
            out += u' ';
            break;
        case T::ctIdent:
        case T::ctString:
            if (i > 0)
                out += u' ';
            if (fontFamily) {
                // One family: a string, or identifiers that name it together.
                QString family = token.Name;
                bool string = token.CType == T::ctString;
                while (!string && i + 1 < tokens.size() && tokens[i + 1].CType == T::ctIdent)
                    family += u' ' + tokens[++i].Name;
                out += CssFontFamily(family, string);
            } else if (font && token.CType == T::ctString) {
                out += CssFontFamily(token.Name, true);
            } else {
                out += token.CType == T::ctString ? CssString(token.Name) : CssIdentifier(token.Name);
            }
            break;
        case T::ctFunction:
            if (i > 0)
                out += u' ';
            out += CssIdentifier(token.Name);
            break;
        case T::ctDimension:
            if (i > 0)
                out += u' ';
            out += inPixels(token.Name);
            break;
        default:
            if (i > 0)
                out += u' ';
            out += token.Name;
        }
    }
    if (value.Important) {
        out += QStringLiteral("!important;");
    } else {
        qsizetype end = out.size();
        while (end > 0 && out[end - 1].unicode() <= 0x20)
            --end;
        out.truncate(end);
        out += u';';
    }
    if (font)
        out += fontLineHeight(style, value);
    return out;
}

namespace {

// The rules of the page's style sources, in order: a page whose one style source
// is a sheet that other pages link too takes its rules as they were parsed for
// the first of them (into shared), without a copy; the others are gathered into
// sheet. Null when that one sheet is not found.
const TCSSStyleSheet* pageRules(const PageDocument& page, const StyleSheetLoader& load, const CssLimits& limits,
                                std::shared_ptr<const TCSSStyleSheet>& shared, TCSSStyleSheet& sheet)
{
    if (page.styles.size() == 1 && page.styles.front().isLink && !page.styles.front().href.isEmpty() && load
        && (page.styles.front().media.trimmed().isEmpty()
            || MediaIsAll(TokenizeCss(page.styles.front().media, 1000)))) {
        const LoadedStyleSheet loaded = load(page.styles.front().href, QString());
        if (!loaded.found)
            return nullptr;
        shared = TCSSStyleSheet::Parsed(loaded, limits, load);
        if (shared)
            return shared.get();
        sheet.AddLoadedStyleSheet(loaded, QString(), load);
        return &sheet;
    }
    for (const PageStyleSource& source : page.styles) {
        if (!source.isLink) {
            sheet.AddStyleSheet(source.text, QString(), source.media, load);
        } else if (!source.href.isEmpty() && load) {
            const LoadedStyleSheet loaded = load(source.href, QString());
            if (loaded.found)
                sheet.AddLoadedStyleSheet(loaded, source.media, load);
        }
        if (!sheet.overLimit().isEmpty())
            break;
    }
    return &sheet;
}

} // namespace

std::vector<PageAttributeChange> InlineDocumentStyles(const PageDocument& page, const StyleSheetLoader& load,
                                                      QString* reason, const CssLimits& limits)
{
    if (reason)
        reason->clear();
    std::shared_ptr<const TCSSStyleSheet> shared;
    TCSSStyleSheet sheet(limits);
    const TCSSStyleSheet* found = pageRules(page, load, limits, shared, sheet);
    if (!found)
        return {};
    const TCSSStyleSheet& rules = *found;
    QString why = rules.overLimit();
    std::vector<PageAttributeChange> changes;
    if (why.isEmpty() && !Inliner(page, rules).run(changes, why))
        changes.clear();
    if (!why.isEmpty()) {
        changes.clear();
        if (reason)
            *reason = QStringLiteral("styles too complex (%1)").arg(why);
    }
    return changes;
}

ElementRules RulesOfElement(const PageDocument& page, int element, const StyleSheetLoader& load,
                            const CssLimits& limits)
{
    ElementRules out;
    if (element < 0 || element >= int(page.elements.size()))
        return out;
    std::shared_ptr<const TCSSStyleSheet> shared;
    TCSSStyleSheet sheet(limits);
    const TCSSStyleSheet* rules = pageRules(page, load, limits, shared, sheet);
    if (rules && !rules->overLimit().isEmpty()) {
        out.overLimit = true;
        return out;
    }
    const PageElement& e = page.elements[size_t(element)];
    if (rules) {
        // Keys of the element and its ancestors only: no selector that can match
        // it looks at other elements' ids and classes but its siblings', which a
        // body or html element has few of.
        const auto keysOf = [&page](int k) {
            const PageElement& at = page.elements[size_t(k)];
            return CssElementKeys{
                at.attribute(QStringLiteral("id")).toLower(),
                at.attribute(QStringLiteral("class")).toLower().simplified().split(u' ', Qt::SkipEmptyParts)};
        };
        const CssElementKeys own = keysOf(element);
        // Made at the first selector that may match: most never do.
        std::vector<CssElementKeys> keys;
        std::optional<CssMatcher> matcher;
        std::vector<WeightEntry> list;
        for (const CssSelector& selector : rules->selectors()) {
            for (size_t c = 0; c + 1 < selector.compounds.size(); ++c)
                if (selector.compounds[c].tag == u"body"_s && selector.combinators[c] == u'>')
                    out.selectsChildrenOfBody = true;
            const CssCompound& last = selector.compounds.back();
            if (!last.tag.isEmpty() && last.tag != e.tag)
                continue;
            if (std::any_of(last.ids.begin(), last.ids.end(), [&](const QString& id) { return id != own.id; })
                || std::any_of(last.classes.begin(), last.classes.end(),
                               [&](const QString& c) { return !own.classes.contains(c); }))
                continue;
            if (!matcher) {
                keys.resize(page.elements.size());
                for (int k = element; k >= 0; k = page.elements[size_t(k)].parent) {
                    keys[size_t(k)] = keysOf(k);
                    for (int s = page.elements[size_t(k)].previousSibling; s >= 0;
                         s = page.elements[size_t(s)].previousSibling)
                        keys[size_t(s)] = keysOf(s);
                }
                matcher.emplace(page, keys, limits.maxMatchSteps);
            }
            if (!matcher->matches(selector, element))
                continue;
            for (const TCSSValue& value : rules->rules()[size_t(selector.rule)].declarations)
                list.push_back({value.Important, selector.specificity, selector.order, &value,
                                &rules->rules()[size_t(selector.rule)].base});
        }
        if (matcher && matcher->exhausted()) {
            out.overLimit = true;
            return out;
        }
        SortByWeight(list);
        for (const bool important : {false, true})
            for (const WeightEntry& entry : list)
                if (entry.important == important)
                    out.declarations.push_back({*entry.value, *entry.base});
    }
    if (e.hasAttribute(QStringLiteral("style"))) {
        // Its own declarations: the normal ones after the normal rules, the
        // important ones after all.
        std::vector<CascadedDeclaration> important;
        size_t normalEnd = 0;
        while (normalEnd < out.declarations.size() && !out.declarations[normalEnd].value.Important)
            ++normalEnd;
        std::vector<CascadedDeclaration> own;
        for (TCSSValue& v : ParseDeclarations(e.attribute(QStringLiteral("style"))))
            (v.Important ? important : own).push_back({std::move(v), QString()});
        out.declarations.insert(out.declarations.begin() + qsizetype(normalEnd), own.begin(), own.end());
        out.declarations.insert(out.declarations.end(), important.begin(), important.end());
    }
    return out;
}

} // namespace tarvel
