#pragma once
// Finds the tags of a decoded page as a browser's HTML tokenizer does: a quoted
// attribute value ends at its closing quote and whatever follows is read as
// further attributes, a quote inside a name or an unquoted value is an ordinary
// character, and a tag ends at the first ">" outside a quoted value. A page with
// a broken quote is thus read like any other, tag by tag, where a scanner that
// pairs quotes across the page would run on to the end and lose every tag after
// the fault. Comments, declarations and processing instructions are passed over;
// the text of script and style elements is not looked into. Nothing is copied:
// every position is an index into the page text.

#include <QStringView>

#include <vector>

namespace tarvel {

struct ScannedAttribute {
    qsizetype nameBegin = 0;
    qsizetype nameEnd = 0;
    qsizetype valueBegin = -1; // the value without its quotes; -1 without "="
    qsizetype valueEnd = -1;
    char16_t quote = 0; // '"', '\'' or 0 for an unquoted value
};

struct ScannedTag {
    bool isEnd = false;
    qsizetype begin = 0; // "<"
    qsizetype end = 0;   // one past ">"
    qsizetype nameBegin = 0;
    qsizetype nameEnd = 0;
    std::vector<ScannedAttribute> attributes; // in source order, also for end tags
    // For a start tag of script or style: where its text ends (at its end tag's
    // "<", or the page's end); the text starts at `end`. Else -1.
    qsizetype rawTextEnd = -1;
};

class PageTagScanner {
public:
    explicit PageTagScanner(QStringView text) : m_text(text) {}

    // The next tag in the page; false after the last one. A tag that the page's
    // end cuts off is not one. The attribute list's storage is reused.
    bool next(ScannedTag& tag);

private:
    bool readTag(qsizetype lt, bool isEnd, ScannedTag& tag);
    qsizetype skipMarkup(qsizetype lt) const;

    QStringView m_text;
    qsizetype m_pos = 0;
};

} // namespace tarvel
