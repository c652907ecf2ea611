#pragma once
// A page's style sheets parsed into rules: each rule's selectors and its
// declarations with their value tokens and "!important". @media blocks and
// @import are resolved while parsing; the work is bounded against hostile CSS.

#include "qthelp/pages/css/CssSelector.h"
#include "qthelp/pages/css/CssTokenizer.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tarvel {

// Bounds on the CSS work of one page. A page whose styles exceed one of them is
// not rewritten at all: half its rules would style it wrongly.
struct CssLimits {
    qsizetype maxTokens = 500000; // over all style sheets of the page
    int maxRules = 20000;
    int maxSelectors = 20000;
    int maxCompounds = 32; // per selector
    int maxNesting = 16;   // nested @media blocks
    int maxImportDepth = 8;
    int maxImports = 64;
    qint64 maxMatchSteps = 20000000; // selector matching over the page
    qint64 maxStyleChars = 16000000; // inline style text written into the page
};

// One declaration: property name (lower case), value tokens without white space
// and comments, and whether it ended in "!important".
struct TCSSValue {
    QString Name;
    TCSSTokens Value;
    bool Important = false;
    QString Text; // the value written back as CSS, for the element's own style
};

struct CssRule {
    std::vector<TCSSValue> declarations;
    QString base; // the address of the style sheet that holds it; empty for the page's own
};

class TCSSStyleSheet;

// A style sheet parsed once for every page that links it: the first page that
// needs it parses it (with its @imports), the others take the rules as parsed.
struct ParsedStyleSheet {
    std::once_flag once;
    std::shared_ptr<const TCSSStyleSheet> sheet;
};

struct LoadedStyleSheet {
    bool found = false;
    QString address; // the resolved address; the base of this sheet's own @imports
    QString text;
    // Where the sheet's rules are kept once parsed, when the loader keeps them
    // for other pages; null: parsed for this page alone.
    std::shared_ptr<ParsedStyleSheet> parsed;
};
// url: the address as written; base: the address of the sheet holding the
// @import, empty for the page's own link and style elements.
using StyleSheetLoader = std::function<LoadedStyleSheet(const QString& url, const QString& base)>;

class TCSSStyleSheet {
public:
    explicit TCSSStyleSheet(const CssLimits& limits = CssLimits()) : m_limits(limits) {}

    // Adds the rules of one style sheet text. base is its address (for @import);
    // media is the media attribute of the element that brought it.
    void AddStyleSheet(const QString& text, const QString& base, const QString& media, const StyleSheetLoader& load);
    // The same for a sheet a loader gave, taking its rules as parsed before when
    // the loader keeps them.
    void AddLoadedStyleSheet(const LoadedStyleSheet& loaded, const QString& media, const StyleSheetLoader& load);

    // The rules of a sheet the loader keeps, parsed on their own once (with
    // limits) for every page; null when the loader keeps none.
    static std::shared_ptr<const TCSSStyleSheet> Parsed(const LoadedStyleSheet& loaded, const CssLimits& limits,
                                                        const StyleSheetLoader& load);

    const std::vector<CssRule>& rules() const { return m_rules; }
    const std::vector<CssSelector>& selectors() const { return m_selectors; }
    const CssLimits& limits() const { return m_limits; }

    // Empty while the bounds hold; otherwise says which one the styles exceeded.
    const QString& overLimit() const { return m_overLimit; }

private:
    friend class CssSheetParser;
    void addSheet(const QString& text, const QString& base, const StyleSheetLoader& load, int importDepth);
    // Appends the rules and selectors of a sheet parsed on its own, as if they
    // were parsed here, within this sheet's bounds.
    void append(const TCSSStyleSheet& parsed);
    CssLimits m_limits;
    std::vector<CssRule> m_rules;
    std::vector<CssSelector> m_selectors;
    qsizetype m_tokens = 0;
    int m_imports = 0;
    QStringList m_loading; // addresses of the sheets being parsed, against @import cycles
    QString m_overLimit;
};

// The declarations of a style attribute or a rule block.
std::vector<TCSSValue> ParseDeclarations(QStringView text);

// Declarations written as the text of a style attribute ("name:value;" each).
QString AsInlineString(const std::vector<TCSSValue>& declarations);

// True when a media query list (tokens of an @media or @import prelude, or a media
// attribute) applies to all media: empty, or a query that is just "all".
bool MediaIsAll(const TCSSTokens& media);

// True when a media attribute (a media query list) lets a browser apply the sheet
// on a screen: empty, or one query whose media type is "all" or "screen" (or
// absent), or that says "not" with another type. Conditions in parentheses are not
// weighed: a sheet for some screens counts.
bool MediaAppliesToScreen(QStringView media);

} // namespace tarvel
