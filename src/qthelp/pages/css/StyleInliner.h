#pragma once
// Copies the style sheet declarations that apply to paragraphs, divisions,
// headings and spans into their style attributes, and gives tables and cells the
// spacing, padding, border and width attributes their computed styles call for:
// Qt's help viewer reads inline styles far better than style sheets.

#include "qthelp/pages/PageDocument.h"
#include "qthelp/pages/css/CssComputedStyle.h"
#include "qthelp/pages/css/CssStyleSheet.h"

#include <functional>
#include <vector>

namespace tarvel {

// The attribute changes for the page, in element order. The page's style sources
// are read in order (a link's sheet through load, with an empty base). Addresses
// in url() of rules from a sheet in another folder than the page's (its address)
// are rewritten to lead from the page. When the styles or the page exceed a
// bound of limits the result is empty and *reason (when given) says which bound;
// otherwise *reason is left empty.
std::vector<PageAttributeChange> InlineDocumentStyles(const PageDocument& page, const StyleSheetLoader& load,
                                                      QString* reason = nullptr, const CssLimits& limits = CssLimits());

// One matched declaration as inline style text, for an element of the given
// computed style; empty when the declaration is left out. Each token is written
// as CSS reads it back: strings quoted one by one, the families of a font list
// quoted where their names need it. url, when given, rewrites every url() address.
QString FormatInlineDeclaration(const TBaseElementStyle& style, const TCSSValue& value,
                                const std::function<QString(const QString&)>& url = {});

// The style rules that apply to one element, by ascending weight, its own style
// attribute's declarations after them; the base of each is the address of the
// sheet it comes from (empty for the page's own rules).
struct CascadedDeclaration {
    TCSSValue value;
    QString base;
};
struct ElementRules {
    std::vector<CascadedDeclaration> declarations;
    bool selectsChildrenOfBody = false; // some selector has "body >"
    bool overLimit = false;             // the styles went beyond a bound: nothing is known
};
ElementRules RulesOfElement(const PageDocument& page, int element, const StyleSheetLoader& load,
                            const CssLimits& limits = CssLimits());

} // namespace tarvel
