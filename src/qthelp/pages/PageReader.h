#pragma once
// Reads a decoded page into a PageDocument with the page's tag scanner and a stack
// of open elements, and keeps where each attribute and each style element's text
// lies in the page, so that the page writer can splice changes into the text as
// the author wrote it. Work and memory are bounded per page (PageLimits).

#include "qthelp/pages/PageDocument.h"
#include "qthelp/pages/PageTagScanner.h"

#include <QSet>

#include <utility>
#include <vector>

namespace tarvel {

// Bounds of the work on one page. A page beyond maxChars or maxMarkup is not read
// at all; a page deeper than maxDepth is read flat (every element, no tree), which
// still serves the reference repair but not the style rules.
struct PageLimits {
    qsizetype maxChars = 8 * 1024 * 1024;
    qsizetype maxMarkup = 100000; // "<" characters: an upper bound of the tags
    int maxDepth = 400;
};

enum class PageBound { Within, TooLarge, TooManyTags, TooDeep };

// Where one attribute is written in the page text.
struct PageAttributeSpan {
    qsizetype nameBegin = 0;
    qsizetype nameEnd = 0;
    qsizetype valueBegin = -1; // the value without its quotes; -1 without "="
    qsizetype valueEnd = -1;
    QChar quote; // '"', '\'' or null for an unquoted value
};

struct PageReading {
    PageDocument document;
    // Per element, the spans of its attributes in the order of document.elements[i].attributes.
    std::vector<std::vector<PageAttributeSpan>> spans;
    // Where the text of each style element lies, in the order of the style sources.
    std::vector<std::pair<qsizetype, qsizetype>> styleTexts;
    // Style sheets that browsers do not apply (disabled, alternate, for other
    // media than screens): whole link and style elements, as ranges of the text.
    // They are not among the style sources.
    std::vector<std::pair<qsizetype, qsizetype>> unappliedStyles;
    PageBound bound = PageBound::Within;
};

PageReading ReadPage(const QString& text, const PageLimits& limits = PageLimits());

// The start tags of a page one at a time, each read into an element without a
// place in a tree: for pages beyond the bounds, whose elements are not kept.
class PageTagReader {
public:
    explicit PageTagReader(const QString& text) : m_text(text), m_scanner(text) {}

    // The next start tag; false after the last. *rawTextEnd (when given) gets where
    // the text of a script or style element ends, else -1; end tags are passed over.
    bool next(PageElement& element, std::vector<PageAttributeSpan>& spans, qsizetype* rawTextEnd = nullptr);

private:
    const QString& m_text;
    PageTagScanner m_scanner;
    ScannedTag m_tag;
};

// Whether browsers apply the style sheet that a link or style element brings
// (false for one that is disabled, an alternate sheet, or for other media than
// screens); true for elements that bring none.
bool StyleSheetApplies(const PageElement& element);

// The attribute value with character references resolved (&amp; &lt; &gt; &quot;
// &apos; &nbsp; and numeric ones); unknown references stay as written.
QString DecodeCharacterReferences(QStringView raw);

// The words that explain a bound in a log line ("is nested too deeply").
QString PageBoundText(PageBound bound);

} // namespace tarvel
