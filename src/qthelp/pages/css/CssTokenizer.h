#pragma once
// Cuts style sheet text into tokens after CSS Syntax Level 3, with the token kinds
// and texts the style inliner formats declarations from.

#include <QString>
#include <QStringView>

#include <vector>

namespace tarvel {

enum class TCSSTokenType {
    ctIdent,      // the identifier, escapes resolved
    ctString,     // the content without its quotes, escapes resolved
    ctHash,       // the text after "#"
    ctNumber,     // the number as written
    ctPercentage, // the number followed by "%"
    ctDimension,  // the number followed by its unit, as written
    ctURI,        // the address inside url( ), without quotes; a quoted one is followed by its ")"
    ctFunction,   // the function name; its "(" follows as a token of its own
    ctAtKeyword,  // "@" and the name, as written
    ctBlockStart,
    ctBlockEnd,
    ctColon,
    ctSemicolon,
    ctComma,
    ctOpenPar,
    ctClosePar,
    ctOpenBr,
    ctCloseBr,
    ctDelimiter, // any other single character
    ctUnknown,   // a string broken by a line end, a malformed url(): the text as written
    ctCDO,       // "<!--"
    ctCDC,       // "-->"
    ctSpace,     // white space
    ctComment,   // a comment, with its delimiters
};

struct TCSSToken {
    TCSSTokenType CType = TCSSTokenType::ctDelimiter;
    QString Name;
};

using TCSSTokens = std::vector<TCSSToken>;

// Tokenizes text; stops, and sets *truncated, after maxTokens tokens.
TCSSTokens TokenizeCss(QStringView text, qsizetype maxTokens, bool* truncated = nullptr);

// A name (an identifier's or a function's text) written back as CSS, escaped where
// a character would end or change it.
QString CssIdentifier(const QString& name);

// The text of a hash token ("1f4e79" of "#1f4e79") written back, which may start
// with a digit.
QString CssHashName(const QString& name);

// Text written as a CSS string in single quotes: style values go into attributes
// written in double quotes, where a double quote would have to become "&quot;".
QString CssString(const QString& text);

// Whether text can be written as one identifier as it stands.
bool IsCssIdentifier(QStringView text);

// A font family name written back: as words when it is identifiers separated by
// single blanks, which every reader takes, else quoted in double quotes (Qt's
// viewers match no family written in single quotes). A name given as a string
// that reads as a generic family or a keyword ("serif", "inherit") stays quoted,
// or it would become the keyword.
QString CssFontFamily(const QString& family, bool wasString);

} // namespace tarvel
