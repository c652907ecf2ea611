/*
 * Turns style sheet text into the flat rule and selector lists of TCSSStyleSheet. addSheet
 * tokenizes the text and hands the tokens to CssSheetParser. The parser walks the rules, sends
 * preludes to ParseSelectorList and declaration blocks to declarations(), enters @media blocks
 * whose list is just "all", and loads @import targets through the loader, recursing into addSheet.
 * Each selector carries its rule's index and its creation order, and limits on tokens, rules,
 * selectors, imports and nesting are checked along the way; the first one crossed is recorded in
 * m_overLimit, after which parsing and adding stop. Parsed caches one parse per loaded sheet, and
 * append copies it in with rule indices and order shifted.
 */
#include "qthelp/pages/css/CssStyleSheet.h"

namespace tarvel {

using namespace Qt::Literals::StringLiterals;

namespace {

using T = TCSSTokenType;

bool isOpener(T type)
{
    // The tokens that open a block: "(", "[" and "{".
    return type == T::ctOpenPar || type == T::ctOpenBr || type == T::ctBlockStart;
}
T closerOf(T opener)
{
    return opener == T::ctOpenPar ? T::ctClosePar : opener == T::ctOpenBr ? T::ctCloseBr : T::ctBlockEnd;
}
bool skippable(T type)
{
    return type == T::ctSpace || type == T::ctComment;
}

// The index of the token that closes the block opened at `open`, or `end`. A closer
// of another kind is an ordinary token inside the block, as CSS parsing says.
qsizetype matching(const TCSSTokens& t, qsizetype open, qsizetype end)
{
    // A stack of the closers still expected. Example: in "{ a ( } ) }" the "(" pushes ")"; the
    // first "}" is not the expected closer there, so it is ordinary; ")" pops; the last "}"
    // empties the stack and is returned.
    std::vector<T> expected{closerOf(t[open].CType)};
    for (qsizetype k = open + 1; k < end; ++k) {
        const T type = t[k].CType;
        if (isOpener(type))
            expected.push_back(closerOf(type));
        else if (type == expected.back()) {
            expected.pop_back();
            if (expected.empty())
                return k;
        }
    }
    return end;
}

// Value tokens written back as CSS text; white space becomes one blank. Strings
// of a font value are family names, written as the viewer matches them.
QString serialize(const TCSSTokens& t, qsizetype begin, qsizetype end, bool fontValue)
{
    QString out;
    for (qsizetype k = begin; k < end; ++k) {
        const TCSSToken& token = t[k];
        switch (token.CType) {
        case T::ctIdent:
        case T::ctFunction:
            out += CssIdentifier(token.Name);
            break;
        case T::ctString:
            out += fontValue ? CssFontFamily(token.Name, true) : CssString(token.Name);
            break;
        case T::ctHash:
            out += u'#' + CssHashName(token.Name);
            break;
        // The URI token's name is the address, written back as a quoted string.
        case T::ctURI: {
            qsizetype next = k + 1;
            while (next < end && skippable(t[next].CType))
                ++next;
            // A quoted address brings its own ")" as the next token.
            out += QStringLiteral("url(") + CssString(token.Name);
            // When the next non-blank token is ")", setting k to one before it lets the loop emit
            // that ")" itself and drops the blanks in between.
            if (next >= end || t[next].CType != T::ctClosePar)
                out += u')';
            else
                k = next - 1; // no blank before that ")"
            break;
        }
        // A comment counts as a blank, and a run of blanks and comments becomes one blank.
        case T::ctSpace:
        case T::ctComment:
            if (!out.endsWith(u' '))
                out += u' ';
            break;
        default:
            out += token.Name;
        }
    }
    return out;
}

// One declaration from the tokens between two semicolons; false when it is not one.
bool declaration(const TCSSTokens& t, qsizetype i, qsizetype end, TCSSValue& out)
{
    // A declaration is "name : value" with an optional "!important"; blanks and comments may
    // appear between the parts.
    while (i < end && skippable(t[i].CType))
        ++i;
    if (i >= end || t[i].CType != T::ctIdent)
        return false;
    // Custom properties ("--") keep their case; other names are lower-cased.
    out.Name = t[i].Name.startsWith(u"--") ? t[i].Name : t[i].Name.toLower();
    ++i;
    while (i < end && skippable(t[i].CType))
        ++i;
    if (i >= end || t[i].CType != T::ctColon)
        return false;
    ++i;
    // Trailing blanks and comments are trimmed so that "important", or else the end of the value,
    // is the last token.
    while (end > i && skippable(t[end - 1].CType))
        --end;
    // "!important" at the end, white space and comments allowed around the "!".
    if (end > i && t[end - 1].CType == T::ctIdent && t[end - 1].Name.compare(u"important", Qt::CaseInsensitive) == 0) {
        // Walks back from "important" over blanks to find "!"; without a "!", "important" stays
        // part of the value.
        qsizetype bang = end - 2;
        while (bang >= i && skippable(t[bang].CType))
            --bang;
        if (bang >= i && t[bang].CType == T::ctDelimiter && t[bang].Name == u"!"_s) {
            out.Important = true;
            end = bang;
            while (end > i && skippable(t[end - 1].CType))
                --end;
        }
    }
    while (i < end && skippable(t[i].CType))
        ++i;
    // Value keeps the non-blank tokens, while Text keeps the value as written from its first to
    // its last non-blank token. Nothing after the colon, as in "color: !important", rejects the
    // declaration. Example: "COLOR: red !important" gives Name "color", Value the one token "red",
    // and Important true.
    for (qsizetype k = i; k < end; ++k)
        if (!skippable(t[k].CType))
            out.Value.push_back(t[k]);
    if (out.Value.empty())
        return false;
    // For font-family and font, strings are written as family names.
    out.Text = serialize(t, i, end, out.Name == u"font-family"_s || out.Name == u"font"_s);
    return true;
}

// Splits at semicolons outside any block, so a ";" inside parentheses or a nested block stays in
// its declaration. Letting k reach end makes the text after the last ";" a declaration too.
// Invalid pieces are dropped one by one and the others kept.
std::vector<TCSSValue> declarations(const TCSSTokens& t, qsizetype i, qsizetype end)
{
    std::vector<TCSSValue> out;
    qsizetype begin = i;
    for (qsizetype k = i; k <= end; ++k) {
        if (k < end && isOpener(t[k].CType)) {
            // An unclosed block runs to the end; control then falls through and ends the last
            // declaration there.
            k = matching(t, k, end);
            if (k < end)
                continue;
        }
        if (k < end && t[k].CType != T::ctSemicolon)
            continue;
        TCSSValue value;
        if (declaration(t, begin, std::min(k, end), value))
            out.push_back(std::move(value));
        begin = k + 1;
    }
    return out;
}

} // namespace

// True for an empty list (only blanks and comments), or when any comma-separated query is the
// single word "all", in any case. Example: "print, all" is true; "all and (color)" has three words
// and is false; "screen" is false.
bool MediaIsAll(const TCSSTokens& media)
{
    bool empty = true;
    int words = 0;
    bool all = false;
    for (size_t k = 0; k <= media.size(); ++k) {
        if (k == media.size() || media[k].CType == T::ctComma) {
            if (words == 1 && all)
                return true;
            words = 0;
            all = false;
            continue;
        }
        if (skippable(media[k].CType))
            continue;
        empty = false;
        ++words;
        all = media[k].CType == T::ctIdent && media[k].Name.compare(u"all", Qt::CaseInsensitive) == 0;
    }
    return empty;
}

// Each comma-separated query matches when its media type is "all" or "screen", or it has none,
// inverted by "not". Conditions in parentheses are not evaluated and so never exclude. Examples:
// "print" gives false, "not print" true, "screen and (min-width: 600px)" true, an empty attribute
// true.
bool MediaAppliesToScreen(QStringView media)
{
    if (media.trimmed().isEmpty())
        return true;
    // A media attribute is short; a longer one is read as far as this bound.
    const TCSSTokens tokens = TokenizeCss(media, 1000);
    bool negated = false;
    bool typed = false;
    bool screen = true; // a query of conditions only has the type "all"
    int depth = 0;      // inside parentheses: conditions
    for (size_t k = 0; k <= tokens.size(); ++k) {
        if (k == tokens.size() || (depth == 0 && tokens[k].CType == T::ctComma)) {
            if (screen != negated)
                return true;
            negated = typed = false;
            screen = true;
            continue;
        }
        const TCSSToken& token = tokens[k];
        if (token.CType == T::ctOpenPar)
            ++depth;
        else if (token.CType == T::ctClosePar && depth > 0)
            --depth;
        // Only the first identifier outside parentheses other than "only", "not" or "and" is taken
        // as the type; later words are ignored.
        if (depth > 0 || typed || token.CType != T::ctIdent)
            continue;
        if (token.Name.compare(u"only", Qt::CaseInsensitive) == 0)
            continue;
        if (token.Name.compare(u"not", Qt::CaseInsensitive) == 0) {
            negated = true;
            continue;
        }
        if (token.Name.compare(u"and", Qt::CaseInsensitive) == 0)
            continue;
        typed = true;
        screen = token.Name.compare(u"all", Qt::CaseInsensitive) == 0
                 || token.Name.compare(u"screen", Qt::CaseInsensitive) == 0;
    }
    return false;
}

// Parses one token list into the shared sheet. m_importsAllowed starts true and is cleared by any
// rule other than @charset and @import, so an @import after such a rule is ignored.
class CssSheetParser {
public:
    CssSheetParser(TCSSStyleSheet& sheet, const TCSSTokens& tokens, const QString& base, const StyleSheetLoader& load,
                   int importDepth)
        : m_sheet(sheet), t(tokens), m_base(base), m_load(load), m_importDepth(importDepth)
    {
    }

    void ruleList(qsizetype i, qsizetype end, int nesting)
    {
        // Stops as soon as a limit is recorded, including one crossed inside a nested @media or an
        // imported sheet. Each branch returns an index past what it consumed, so the loop always
        // advances.
        while (i < end && m_sheet.m_overLimit.isEmpty()) {
            const T type = t[i].CType;
            // CDO and CDC are the "<!--" and "-->" markers, skipped like stray semicolons.
            if (skippable(type) || type == T::ctCDO || type == T::ctCDC || type == T::ctSemicolon) {
                ++i;
            } else if (type == T::ctAtKeyword) {
                i = atRule(i, end, nesting);
            } else {
                i = qualifiedRule(i, end);
            }
        }
    }

private:
    TCSSStyleSheet& m_sheet;
    const TCSSTokens& t;
    const QString& m_base;
    const StyleSheetLoader& m_load;
    int m_importDepth;
    bool m_importsAllowed = true; // @import counts only before the sheet's other rules

    void overLimit(const QString& what)
    {
        if (m_sheet.m_overLimit.isEmpty())
            m_sheet.m_overLimit = what;
    }

    // The end of a prelude: the index of its "{", of its ";" (when stopAtSemicolon), or end.
    qsizetype preludeEnd(qsizetype i, qsizetype end, bool stopAtSemicolon)
    {
        // Nested blocks are skipped whole, so a "{" or ";" inside parentheses or brackets does not
        // end the prelude.
        for (; i < end; ++i) {
            const T type = t[i].CType;
            if (type == T::ctBlockStart || (stopAtSemicolon && type == T::ctSemicolon))
                return i;
            if (isOpener(type))
                i = matching(t, i, end);
        }
        return end;
    }

    // Reads "prelude { declarations }". Without a "{", the rest of the range is consumed. A
    // prelude that does not parse drops its block, and parsing resumes after it. Limits are
    // checked before anything of the rule is stored, so a rule that would cross them stores
    // nothing and ends the range.
    qsizetype qualifiedRule(qsizetype i, qsizetype end)
    {
        m_importsAllowed = false;
        const qsizetype open = preludeEnd(i, end, false);
        if (open >= end)
            return end;
        const qsizetype close = matching(t, open, end);
        std::vector<CssSelector> selectors =
            ParseSelectorList(TCSSTokens(t.begin() + i, t.begin() + open), m_sheet.m_limits.maxCompounds);
        if (!selectors.empty()) {
            if (int(m_sheet.m_rules.size()) >= m_sheet.m_limits.maxRules) {
                overLimit(QStringLiteral("more than %1 style rules").arg(m_sheet.m_limits.maxRules));
                return end;
            }
            if (int(m_sheet.m_selectors.size() + selectors.size()) > m_sheet.m_limits.maxSelectors) {
                overLimit(QStringLiteral("more than %1 selectors").arg(m_sheet.m_limits.maxSelectors));
                return end;
            }
            const int rule = int(m_sheet.m_rules.size());
            m_sheet.m_rules.push_back({declarations(t, open + 1, close), m_base});
            for (CssSelector& selector : selectors) {
                selector.rule = rule;
                // order counts selectors over the whole sheet, continuing through sheets pulled in
                // by @import.
                selector.order = int(m_sheet.m_selectors.size());
                m_sheet.m_selectors.push_back(std::move(selector));
            }
        }
        return close < end ? close + 1 : end;
    }

    // The prelude runs to the first ";" or "{" outside nested blocks, and next lies just past that
    // ";" or the block's "}". @import counts only at top level, before other rules, and when it
    // ends with ";" or the input. Only @media with an "all" list is entered, its block parsed as a
    // rule list one level deeper; every other at-rule, and @media for other media, is skipped
    // whole.
    qsizetype atRule(qsizetype i, qsizetype end, int nesting)
    {
        const QString name = t[i].Name.mid(1).toLower();
        const bool import = name == u"import"_s;
        const qsizetype stop = preludeEnd(i + 1, end, true);
        const TCSSTokens prelude(t.begin() + i + 1, t.begin() + stop);
        qsizetype next = stop;
        qsizetype blockEnd = stop;
        if (stop < end && t[stop].CType == T::ctBlockStart) {
            blockEnd = matching(t, stop, end);
            next = blockEnd < end ? blockEnd + 1 : end;
        } else if (stop < end) {
            next = stop + 1;
        }
        if (import) {
            if (m_importsAllowed && nesting == 0 && (stop >= end || t[stop].CType == T::ctSemicolon))
                importRule(prelude);
            return next;
        }
        if (name != u"charset"_s)
            m_importsAllowed = false;
        if (name == u"media"_s && stop < end && t[stop].CType == T::ctBlockStart && MediaIsAll(prelude)) {
            if (nesting + 1 > m_sheet.m_limits.maxNesting) {
                overLimit(QStringLiteral("@media nested deeper than %1").arg(m_sheet.m_limits.maxNesting));
                return end;
            }
            ruleList(stop + 1, blockEnd, nesting + 1);
        }
        return next;
    }

    // Accepts a string or url() address followed by a media list that must be empty or "all".
    // Nothing happens without a loader. The import count grows before loading, so imports that are
    // not found still count. A sheet whose address is already on m_loading, as when A imports B
    // and B imports A, is skipped, which stops cycles.
    void importRule(const TCSSTokens& prelude)
    {
        size_t k = 0;
        while (k < prelude.size() && skippable(prelude[k].CType))
            ++k;
        if (k >= prelude.size() || (prelude[k].CType != T::ctString && prelude[k].CType != T::ctURI))
            return;
        const QString url = prelude[k].Name;
        // When the url token's ")" comes as a separate token, stepping past it keeps it out of the
        // media list.
        if (prelude[k].CType == T::ctURI) {
            size_t p = k + 1;
            while (p < prelude.size() && skippable(prelude[p].CType))
                ++p;
            if (p < prelude.size() && prelude[p].CType == T::ctClosePar)
                k = p;
        }
        if (!MediaIsAll(TCSSTokens(prelude.begin() + k + 1, prelude.end())) || !m_load)
            return;
        if (m_importDepth + 1 > m_sheet.m_limits.maxImportDepth) {
            overLimit(QStringLiteral("@import nested deeper than %1").arg(m_sheet.m_limits.maxImportDepth));
            return;
        }
        if (m_sheet.m_imports >= m_sheet.m_limits.maxImports) {
            overLimit(QStringLiteral("more than %1 @import rules").arg(m_sheet.m_limits.maxImports));
            return;
        }
        ++m_sheet.m_imports;
        const LoadedStyleSheet loaded = m_load(url, m_base);
        if (!loaded.found || m_sheet.m_loading.contains(loaded.address))
            return;
        m_sheet.addSheet(loaded.text, loaded.address, m_load, m_importDepth + 1);
    }
};

void TCSSStyleSheet::AddStyleSheet(const QString& text, const QString& base, const QString& media,
                                   const StyleSheetLoader& load)
{
    if (!m_overLimit.isEmpty())
        return;
    // A non-empty media attribute must be a plain "all" list, tested with MediaIsAll rather than
    // MediaAppliesToScreen, or the sheet is ignored.
    if (!media.trimmed().isEmpty() && !MediaIsAll(TokenizeCss(media, 1000)))
        return;
    addSheet(text, base, load, 0);
}

void TCSSStyleSheet::AddLoadedStyleSheet(const LoadedStyleSheet& loaded, const QString& media,
                                         const StyleSheetLoader& load)
{
    // Without a shared parse slot, the text is parsed into this sheet directly; otherwise the
    // cached parse is reused and appended.
    if (!loaded.parsed) {
        AddStyleSheet(loaded.text, loaded.address, media, load);
        return;
    }
    if (!m_overLimit.isEmpty())
        return;
    if (!media.trimmed().isEmpty() && !MediaIsAll(TokenizeCss(media, 1000)))
        return;
    append(*Parsed(loaded, m_limits, load));
}

std::shared_ptr<const TCSSStyleSheet> TCSSStyleSheet::Parsed(const LoadedStyleSheet& loaded, const CssLimits& limits,
                                                             const StyleSheetLoader& load)
{
    if (!loaded.parsed)
        return nullptr;
    // call_once parses each loaded sheet once, even with concurrent callers; the limits and loader
    // of the first call decide the result, and later calls get the same sheet.
    std::call_once(loaded.parsed->once, [&] {
        auto own = std::make_shared<TCSSStyleSheet>(limits);
        own->addSheet(loaded.text, loaded.address, load, 0);
        loaded.parsed->sheet = std::move(own);
    });
    return loaded.parsed->sheet;
}

void TCSSStyleSheet::append(const TCSSStyleSheet& parsed)
{
    // A limit recorded in the parsed sheet is copied over. Token and import counts are summed and
    // checked, then rule and selector counts; on any failure no rules or selectors are added. Rule
    // indices and order are shifted past the existing ones: with 10 rules and 25 selectors here, a
    // selector with rule 2 and order 3 becomes rule 12 and order 28.
    if (!parsed.m_overLimit.isEmpty()) {
        m_overLimit = parsed.m_overLimit;
        return;
    }
    m_tokens += parsed.m_tokens;
    m_imports += parsed.m_imports;
    if (m_tokens > m_limits.maxTokens) {
        m_overLimit = QStringLiteral("more than %1 CSS tokens").arg(m_limits.maxTokens);
        return;
    }
    if (m_imports > m_limits.maxImports) {
        m_overLimit = QStringLiteral("more than %1 @import rules").arg(m_limits.maxImports);
        return;
    }
    if (m_rules.size() + parsed.m_rules.size() > size_t(m_limits.maxRules)) {
        m_overLimit = QStringLiteral("more than %1 style rules").arg(m_limits.maxRules);
        return;
    }
    if (m_selectors.size() + parsed.m_selectors.size() > size_t(m_limits.maxSelectors)) {
        m_overLimit = QStringLiteral("more than %1 selectors").arg(m_limits.maxSelectors);
        return;
    }
    const int ruleOffset = int(m_rules.size());
    const int orderOffset = int(m_selectors.size());
    m_rules.insert(m_rules.end(), parsed.m_rules.begin(), parsed.m_rules.end());
    m_selectors.reserve(m_selectors.size() + parsed.m_selectors.size());
    for (const CssSelector& selector : parsed.m_selectors) {
        m_selectors.push_back(selector);
        m_selectors.back().rule += ruleOffset;
        m_selectors.back().order += orderOffset;
    }
}

void TCSSStyleSheet::addSheet(const QString& text, const QString& base, const StyleSheetLoader& load, int importDepth)
{
    bool truncated = false;
    // Tokenizing at most one token more than remains lets an over-long sheet be detected without
    // tokenizing all of it; truncated or the new sum then reports the excess.
    const TCSSTokens tokens = TokenizeCss(text, m_limits.maxTokens - m_tokens + 1, &truncated);
    m_tokens += qsizetype(tokens.size());
    if (truncated || m_tokens > m_limits.maxTokens) {
        m_overLimit = QStringLiteral("more than %1 CSS tokens").arg(m_limits.maxTokens);
        return;
    }
    // base stays on m_loading for the duration of this parse, so nested imports can see every
    // sheet on the current chain.
    m_loading.append(base);
    CssSheetParser(*this, tokens, base, load, importDepth).ruleList(0, qsizetype(tokens.size()), 0);
    m_loading.removeLast();
}

std::vector<TCSSValue> ParseDeclarations(QStringView text)
{
    const TCSSTokens tokens = TokenizeCss(text, CssLimits().maxTokens);
    // A bare declaration list, with no selector or braces, split and parsed as a block's contents
    // are.
    return declarations(tokens, 0, qsizetype(tokens.size()));
}

QString AsInlineString(const std::vector<TCSSValue>& declarations)
{
    // Writes each declaration as "name:text;" with "!important" before the ";", for example
    // "color:red!important;".
    QString out;
    for (const TCSSValue& value : declarations) {
        out += value.Name + u':' + value.Text;
        if (value.Important)
            out += QStringLiteral("!important");
        out += u';';
    }
    return out;
}

} // namespace tarvel
