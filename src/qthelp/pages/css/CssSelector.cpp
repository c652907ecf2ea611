/*
 * Parses selector preludes into compounds joined by combinators, and matches them right to left
 * against the flat element array of a PageDocument. ParseSelectorList splits a prelude at
 * top-level commas and hands each range to SelectorParser. SelectorParser walks a token index
 * forward and fails the whole list on any token it does not understand; specificityOf then packs
 * the counts into one number. At match time CssMatcher reads the lower-cased id and class lists
 * that ElementKeys builds once per page. Every matchFrom call spends one step of a shared budget,
 * so once the budget is gone a run finds no more matches.
 */
#include "qthelp/pages/css/CssSelector.h"

namespace tarvel {

using namespace Qt::Literals::StringLiterals;

namespace {

using T = TCSSTokenType;

// True only for a delimiter token holding exactly the one character c.
bool isDelim(const TCSSToken& t, char16_t c)
{
    return t.CType == T::ctDelimiter && t.Name.size() == 1 && t.Name[0] == c;
}

// Reads tokens [begin, end) with i as the cursor; each method moves i past what it accepted, and
// after a false result i is left wherever reading stopped and is not used again.
class SelectorParser {
public:
    SelectorParser(const TCSSTokens& tokens, qsizetype begin, qsizetype end) : t(tokens), i(begin), e(end) {}

    // Example: "ul > li a" gives compounds ul, li, a and combinators '>' and ' '. Blanks around
    // '>', '+' or '~' are absorbed, and blanks alone mean a descendant. Two compounds with nothing
    // between them, or any token the compound reader stops at, fail the selector. Leading and
    // trailing blanks are allowed.
    bool selector(CssSelector& out, int maxCompounds)
    {
        skipSpaces();
        for (;;) {
            CssCompound compound;
            if (!this->compound(compound, true))
                return false;
            out.compounds.push_back(std::move(compound));
            // Checked after each push, so with maxCompounds 3 a fourth compound fails the selector
            // and with it the whole list.
            if (int(out.compounds.size()) > maxCompounds)
                return false;
            const bool spaced = skipSpaces();
            if (i >= e)
                return true;
            if (isDelim(t[i], u'>') || isDelim(t[i], u'+') || isDelim(t[i], u'~')) {
                out.combinators.push_back(t[i].Name[0].unicode());
                ++i;
                skipSpaces();
            } else if (spaced) {
                out.combinators.push_back(u' ');
            } else {
                return false;
            }
        }
    }

    // A compound selector alone, as the argument of :not() is.
    bool lone(CssCompound& out)
    {
        skipSpaces();
        // Passing false rejects a :not inside :not; any token after the compound other than blanks
        // fails the argument.
        if (!compound(out, false))
            return false;
        skipSpaces();
        return i >= e;
    }

private:
    const TCSSTokens& t;
    qsizetype i;
    qsizetype e;

    // The result tells selector() whether blanks separated two compounds, which makes them a
    // descendant combinator.
    bool skipSpaces()
    {
        bool any = false;
        while (i < e && t[i].CType == T::ctSpace) {
            ++i;
            any = true;
        }
        return any;
    }

    // A compound is an optional tag or "*", then any run of #id, .class, [attribute] and :pseudo
    // parts. The tag, ids and classes are lower-cased here to compare with the lower-cased keys
    // from ElementKeys. "*" sets no tag, so it matches any element. Returns false when nothing was
    // read, so an empty range or a lone combinator is not a selector.
    bool compound(CssCompound& out, bool allowNot)
    {
        bool any = false;
        if (i < e && t[i].CType == T::ctIdent) {
            out.tag = t[i].Name.toLower();
            ++i;
            any = true;
        } else if (i < e && isDelim(t[i], u'*')) {
            ++i;
            any = true;
        }
        while (i < e) {
            const TCSSToken& k = t[i];
            if (out.pseudoElement)
                return false; // a pseudo-element ends its compound and its selector
            if (k.CType == T::ctHash) {
                out.ids.append(k.Name.toLower());
                ++i;
            } else if (isDelim(k, u'.') && i + 1 < e && t[i + 1].CType == T::ctIdent) {
                out.classes.append(t[i + 1].Name.toLower());
                i += 2;
            } else if (k.CType == T::ctOpenBr) {
                if (!attribute(out))
                    return false;
            } else if (k.CType == T::ctColon) {
                if (!pseudo(out, allowNot))
                    return false;
            } else {
                break;
            }
            any = true;
        }
        if (i < e && isDelim(t[i], u'|'))
            return false; // namespaces are not supported: drop the rule
        return any;
    }

    // Accepts [name], or [name op value] with op one of "=", "~=", "|=", "^=", "$=", "*=", the
    // value an identifier or a string, and an optional trailing "i" flag. Blanks are allowed
    // between the parts. The name is lower-cased; the value is kept as written.
    bool attribute(CssCompound& out)
    {
        ++i; // [
        skipSpaces();
        if (i >= e || t[i].CType != T::ctIdent)
            return false;
        CssAttributeTest test;
        test.name = t[i++].Name.toLower();
        skipSpaces();
        if (i < e && t[i].CType == T::ctCloseBr) {
            ++i;
            out.attributes.push_back(test);
            return true;
        }
        if (i < e && isDelim(t[i], u'=')) {
            test.op = u'=';
            ++i;
        } else if (i + 1 < e && t[i].CType == T::ctDelimiter && t[i].Name.size() == 1
                   && QStringView(u"~|^$*").contains(t[i].Name[0]) && isDelim(t[i + 1], u'=')) {
            test.op = t[i].Name[0].unicode();
            i += 2;
        } else {
            return false;
        }
        skipSpaces();
        if (i >= e || (t[i].CType != T::ctIdent && t[i].CType != T::ctString))
            return false;
        test.value = t[i++].Name;
        skipSpaces();
        if (i < e && t[i].CType == T::ctIdent && t[i].Name.compare(u"i", Qt::CaseInsensitive) == 0) {
            test.ignoreCase = true;
            ++i;
            skipSpaces();
        }
        if (i >= e || t[i].CType != T::ctCloseBr)
            return false;
        ++i;
        out.attributes.push_back(test);
        return true;
    }

    // Joins the non-blank token texts of the argument and reads them as an+b. Examples: "odd"
    // gives a=2,b=1; "-n+3" gives a=-1,b=3; "3" gives a=0,b=3; "2n" gives a=2,b=0; "n1" fails.
    // Numbers longer than 7 characters are refused, which keeps them within int.
    static bool nth(const TCSSTokens& args, qsizetype from, qsizetype to, int& a, int& b)
    {
        QString text;
        for (qsizetype k = from; k < to; ++k)
            if (args[k].CType != T::ctSpace)
                text += args[k].Name;
        text = text.toLower();
        if (text == u"odd"_s) {
            a = 2, b = 1;
            return true;
        }
        if (text == u"even"_s) {
            a = 2, b = 0;
            return true;
        }
        auto number = [](QStringView s, int& v) {
            if (s.isEmpty() || s.size() > 7)
                return false;
            bool ok = false;
            v = s.toInt(&ok);
            return ok;
        };
        const qsizetype n = text.indexOf(u'n');
        if (n < 0) {
            a = 0;
            return number(text, b);
        }
        const QStringView head = QStringView(text).left(n);
        const QStringView tail = QStringView(text).mid(n + 1);
        if (head.isEmpty() || head == u"+"_s)
            a = 1;
        else if (head == u"-"_s)
            a = -1;
        else if (!number(head, a))
            return false;
        if (tail.isEmpty()) {
            b = 0;
            return true;
        }
        // The sign stays in tail and is read as part of the number.
        if (tail[0] != u'+' && tail[0] != u'-')
            return false;
        return number(tail, b);
    }

    // "::name" accepts only the listed pseudo-elements. ":name" maps to a pseudo-class, or to one
    // of four legacy single-colon pseudo-elements. Functional forms need a function token followed
    // by "(". An unknown name returns false, which drops the whole rule.
    bool pseudo(CssCompound& out, bool allowNot)
    {
        ++i; // :
        if (i < e && t[i].CType == T::ctColon) {
            ++i;
            if (i >= e || t[i].CType != T::ctIdent)
                return false;
            const QString name = t[i++].Name.toLower();
            if (name != u"before"_s && name != u"after"_s && name != u"first-line"_s && name != u"first-letter"_s
                && name != u"selection"_s && name != u"marker"_s)
                return false;
            out.pseudoElement = true;
            return true;
        }
        if (i >= e)
            return false;
        const QString name = t[i].Name.toLower();
        CssPseudoClass p;
        if (t[i].CType == T::ctIdent) {
            ++i;
            if (name == u"first-child"_s)
                p.kind = CssPseudoClass::FirstChild;
            else if (name == u"last-child"_s)
                p.kind = CssPseudoClass::LastChild;
            else if (name == u"only-child"_s)
                p.kind = CssPseudoClass::OnlyChild;
            else if (name == u"link"_s)
                p.kind = CssPseudoClass::Link;
            else if (name == u"root"_s)
                p.kind = CssPseudoClass::Root;
            else if (name == u"visited"_s || name == u"hover"_s || name == u"active"_s || name == u"focus"_s
                     || name == u"target"_s || name == u"checked"_s || name == u"disabled"_s || name == u"enabled"_s)
                p.kind = CssPseudoClass::Never; // states a page being converted is never in
            else if (name == u"first-line"_s || name == u"first-letter"_s || name == u"before"_s
                     || name == u"after"_s) {
                out.pseudoElement = true;
                return true;
            } else {
                return false;
            }
            out.pseudoClasses.push_back(p);
            return true;
        }
        if (t[i].CType != T::ctFunction || i + 1 >= e || t[i + 1].CType != T::ctOpenPar)
            return false;
        i += 2;
        // Scans to the ")" that closes this argument, counting nested parentheses; from and to
        // bound the argument without its parentheses. An unclosed argument fails.
        const qsizetype from = i;
        int depth = 0;
        while (i < e && !(depth == 0 && t[i].CType == T::ctClosePar)) {
            if (t[i].CType == T::ctOpenPar)
                ++depth;
            else if (t[i].CType == T::ctClosePar)
                --depth;
            ++i;
        }
        if (i >= e)
            return false;
        const qsizetype to = i++;
        if (name == u"nth-child"_s) {
            p.kind = CssPseudoClass::NthChild;
            if (!nth(t, from, to, p.a, p.b))
                return false;
        } else if (name == u"not"_s && allowNot) {
            p.kind = CssPseudoClass::Not;
            p.negated = std::make_shared<CssCompound>();
            if (!SelectorParser(t, from, to).lone(*p.negated))
                return false;
        } else {
            return false;
        }
        out.pseudoClasses.push_back(p);
        return true;
    }
};

// Ids add to a; classes, attribute tests and pseudo-classes add to b; a tag and a pseudo-element
// add to d. A :not adds nothing itself but counts its argument.
void countSpecificity(const CssCompound& c, std::uint32_t& a, std::uint32_t& b, std::uint32_t& d)
{
    a += std::uint32_t(c.ids.size());
    b += std::uint32_t(c.classes.size() + c.attributes.size());
    d += (c.tag.isEmpty() ? 0 : 1) + (c.pseudoElement ? 1 : 0);
    for (const CssPseudoClass& p : c.pseudoClasses) {
        if (p.kind == CssPseudoClass::Not)
            countSpecificity(*p.negated, a, b, d);
        else
            ++b;
    }
}

// Each field is capped at 999 so it cannot spill into the next. Example: "div#a.b:not(.c)" counts
// a=1, b=2, c=1, giving 1002001.
std::uint32_t specificityOf(const CssSelector& s)
{
    std::uint32_t a = 0, b = 0, c = 0;
    for (const CssCompound& compound : s.compounds)
        countSpecificity(compound, a, b, c);
    return std::min(a, 999u) * 1000000u + std::min(b, 999u) * 1000u + std::min(c, 999u);
}

// Splits on blank, tab, newline, carriage return and form feed. Letting k reach s.size() treats
// the end as a space, which flushes the last word; runs of spaces give no empty words, and an
// all-space string gives an empty list.
QStringList splitOnSpace(const QString& s)
{
    QStringList out;
    qsizetype begin = -1;
    for (qsizetype k = 0; k <= s.size(); ++k) {
        const bool space =
            k == s.size() || s[k] == u' ' || s[k] == u'\t' || s[k] == u'\n' || s[k] == u'\r' || s[k] == u'\f';
        if (space && begin >= 0) {
            out.append(s.mid(begin, k - begin));
            begin = -1;
        } else if (!space && begin < 0) {
            begin = k;
        }
    }
    return out;
}

// A missing attribute fails every operator. The "i" flag affects only the comparison of values.
// "~=", "^=", "$=" and "*=" never match an empty value; "|=" matches the exact value or that value
// followed by "-", so "en" matches "en" and "en-US".
bool attributeMatches(const CssAttributeTest& test, const PageElement& element)
{
    if (!element.hasAttribute(test.name))
        return false;
    if (test.op == 0)
        return true;
    const Qt::CaseSensitivity cs = test.ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString value = element.attribute(test.name);
    const QString& want = test.value;
    switch (test.op) {
    case u'=':
        return value.compare(want, cs) == 0;
    case u'~':
        if (want.isEmpty())
            return false;
        for (const QString& word : splitOnSpace(value))
            if (word.compare(want, cs) == 0)
                return true;
        return false;
    case u'|':
        return value.compare(want, cs) == 0 || value.startsWith(want + u'-', cs);
    case u'^':
        return !want.isEmpty() && value.startsWith(want, cs);
    case u'$':
        return !want.isEmpty() && value.endsWith(want, cs);
    case u'*':
        return !want.isEmpty() && value.contains(want, cs);
    default:
        return false;
    }
}

} // namespace

// Comments are removed first so they cannot split or join compounds. Commas inside parentheses, as
// in :not(a, b), do not split. k runs one past the last token so the final selector is parsed; an
// empty prelude or a trailing comma gives an empty range, which fails and empties the whole
// result. Specificity is set here; rule and order keep their defaults.
std::vector<CssSelector> ParseSelectorList(const TCSSTokens& prelude, int maxCompounds)
{
    TCSSTokens tokens;
    tokens.reserve(prelude.size());
    for (const TCSSToken& token : prelude)
        if (token.CType != T::ctComment)
            tokens.push_back(token);
    std::vector<CssSelector> out;
    qsizetype begin = 0;
    int depth = 0;
    for (qsizetype k = 0; k <= qsizetype(tokens.size()); ++k) {
        if (k < qsizetype(tokens.size())) {
            const T type = tokens[k].CType;
            if (type == T::ctOpenPar)
                ++depth;
            else if (type == T::ctClosePar && depth > 0)
                --depth;
            if (type != T::ctComma || depth > 0)
                continue;
        }
        CssSelector selector;
        if (!SelectorParser(tokens, begin, k).selector(selector, maxCompounds))
            return {};
        selector.specificity = specificityOf(selector);
        out.push_back(std::move(selector));
        begin = k + 1;
    }
    return out;
}

std::vector<CssElementKeys> ElementKeys(const PageDocument& page)
{
    // Keys are indexed like page.elements. The id and the class words are lower-cased to compare
    // with the lower-cased selector parts; an element without a class attribute keeps an empty
    // list.
    std::vector<CssElementKeys> keys(page.elements.size());
    for (size_t k = 0; k < page.elements.size(); ++k) {
        const PageElement& element = page.elements[k];
        keys[k].id = element.attribute(QStringLiteral("id")).toLower();
        if (element.hasAttribute(QStringLiteral("class")))
            keys[k].classes = splitOnSpace(element.attribute(QStringLiteral("class")).toLower());
    }
    return keys;
}

bool CssMatcher::matches(const CssSelector& selector, int element)
{
    if (selector.compounds.empty())
        return false;
    // Matching starts at the last compound, the one the element itself must satisfy.
    return matchFrom(selector, int(selector.compounds.size()) - 1, element);
}

// Right to left: the compound at index `compound` against `element`, then the
// rest of the selector against the elements its combinator points to.
bool CssMatcher::matchFrom(const CssSelector& selector, int compound, int element)
{
    // Each call costs one step, match or not; once the budget is below zero every call fails, and
    // exhausted() lets the caller tell that a false may be due to the budget.
    if (--m_stepsLeft < 0)
        return false;
    if (!matchCompound(selector.compounds[compound], element))
        return false;
    if (compound == 0)
        return true;
    const std::vector<PageElement>& elements = m_page.elements;
    // combinators[compound - 1] joins compound - 1 to compound. '>' needs the parent and '+' the
    // previous sibling; '~' tries each earlier sibling and ' ' each ancestor, nearest first,
    // stopping early once the budget runs out.
    switch (selector.combinators[compound - 1]) {
    case u'>':
        return elements[element].parent >= 0 && matchFrom(selector, compound - 1, elements[element].parent);
    case u'+':
        return elements[element].previousSibling >= 0
               && matchFrom(selector, compound - 1, elements[element].previousSibling);
    case u'~':
        for (int s = elements[element].previousSibling; s >= 0 && m_stepsLeft >= 0; s = elements[s].previousSibling)
            if (matchFrom(selector, compound - 1, s))
                return true;
        return false;
    default:
        for (int p = elements[element].parent; p >= 0 && m_stepsLeft >= 0; p = elements[p].parent)
            if (matchFrom(selector, compound - 1, p))
                return true;
        return false;
    }
}

bool CssMatcher::matchCompound(const CssCompound& compound, int element)
{
    // A selector with a pseudo-element styles none of the page's elements.
    if (compound.pseudoElement)
        return false;
    const PageElement& e = m_page.elements[element];
    const CssElementKeys& keys = m_keys[element];
    if (!compound.tag.isEmpty() && compound.tag != e.tag)
        return false;
    // Each id in the compound must equal the element's one id, so "#a#b" matches nothing.
    for (const QString& id : compound.ids)
        if (id != keys.id)
            return false;
    for (const QString& c : compound.classes)
        if (!keys.classes.contains(c))
            return false;
    for (const CssAttributeTest& test : compound.attributes)
        if (!attributeMatches(test, e))
            return false;
    for (const CssPseudoClass& pseudo : compound.pseudoClasses)
        if (!matchPseudo(pseudo, element))
            return false;
    return true;
}

bool CssMatcher::matchPseudo(const CssPseudoClass& pseudo, int element)
{
    const PageElement& e = m_page.elements[element];
    switch (pseudo.kind) {
    case CssPseudoClass::FirstChild:
        return e.previousSibling < 0;
    case CssPseudoClass::LastChild:
        return e.nextSibling < 0;
    case CssPseudoClass::OnlyChild:
        return e.previousSibling < 0 && e.nextSibling < 0;
    case CssPseudoClass::NthChild: {
        // Matches when siblingIndex equals a*k + b for some k >= 0. With a=2, b=1 and index 5, the
        // offset 4 divides by 2 with quotient 2, so it matches. With a=-1, b=3 and index 4, the
        // offset 1 gives quotient -1, so it does not. qint64 keeps the subtraction from
        // overflowing.
        const qint64 offset = qint64(e.siblingIndex) - pseudo.b;
        if (pseudo.a == 0)
            return offset == 0;
        return offset % pseudo.a == 0 && offset / pseudo.a >= 0;
    }
    case CssPseudoClass::Link:
        return (e.tag == u"a"_s || e.tag == u"area"_s || e.tag == u"link"_s) && e.hasAttribute(QStringLiteral("href"));
    case CssPseudoClass::Root:
        return e.parent < 0 && e.tag == u"html"_s;
    case CssPseudoClass::Not:
        // The argument is a single compound, so it is tested on this same element.
        return !matchCompound(*pseudo.negated, element);
    case CssPseudoClass::Never:
        return false;
    }
    return false;
}

} // namespace tarvel
