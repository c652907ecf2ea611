#pragma once
// Selectors of CSS 2.1 and the common CSS 3 ones (attribute operators,
// :first-child, :last-child, :only-child, :nth-child, :not, :link, :root), parsed
// from rule preludes, with their specificity, and matched against page elements.

#include "qthelp/pages/PageDocument.h"
#include "qthelp/pages/css/CssTokenizer.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tarvel {

struct CssAttributeTest {
    QString name;    // lower case
    char16_t op = 0; // 0 (present), '=', '~', '|', '^', '$', '*'
    QString value;
    bool ignoreCase = false;
};

struct CssCompound;

struct CssPseudoClass {
    enum Kind { FirstChild, LastChild, OnlyChild, NthChild, Link, Root, Not, Never };
    Kind kind = Never;
    int a = 0; // :nth-child(an+b)
    int b = 0;
    std::shared_ptr<CssCompound> negated; // :not(...)
};

struct CssCompound {
    QString tag;         // lower case; empty for any element
    QStringList ids;     // ASCII lower case: help pages are matched as browsers in quirks mode do
    QStringList classes; // ASCII lower case, as ids
    std::vector<CssAttributeTest> attributes;
    std::vector<CssPseudoClass> pseudoClasses;
    bool pseudoElement = false; // ::before and the like style no element of the page
};

struct CssSelector {
    std::vector<CssCompound> compounds; // left to right
    std::vector<char16_t> combinators;  // between compounds i and i+1: ' ', '>', '+', '~'
    std::uint32_t specificity = 0;      // ids, classes, types in three decimal fields of 1000
    int rule = -1;                      // index of the rule in its style sheet
    int order = 0;                      // order of creation within the page
};

// The selectors of a rule prelude (comments already left out of tokens); empty
// when any of them is invalid, which drops the whole rule as CSS says.
std::vector<CssSelector> ParseSelectorList(const TCSSTokens& prelude, int maxCompounds);

// What matching needs of an element besides the element itself.
struct CssElementKeys {
    QString id;          // ASCII lower case
    QStringList classes; // ASCII lower case
};
std::vector<CssElementKeys> ElementKeys(const PageDocument& page);

class CssMatcher {
public:
    CssMatcher(const PageDocument& page, const std::vector<CssElementKeys>& keys, qint64 maxSteps)
        : m_page(page), m_keys(keys), m_stepsLeft(maxSteps)
    {
    }
    bool matches(const CssSelector& selector, int element);
    bool exhausted() const { return m_stepsLeft < 0; }

private:
    bool matchFrom(const CssSelector& selector, int compound, int element);
    bool matchCompound(const CssCompound& compound, int element);
    bool matchPseudo(const CssPseudoClass& pseudo, int element);

    const PageDocument& m_page;
    const std::vector<CssElementKeys>& m_keys;
    qint64 m_stepsLeft;
};

} // namespace tarvel
