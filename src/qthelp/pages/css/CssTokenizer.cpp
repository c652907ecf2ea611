/*
 * Cuts CSS text into tokens and writes names and strings back as CSS. TokenizeCss normalizes the
 * text with preprocess, then a Tokenizer walks the result with one position. Each call to next
 * consumes at least one character and appends one token, so a run ends when the text ends or when
 * maxTokens tokens have been made. The Tokenizer keeps a reference to the preprocessed string, so
 * that string must outlive it. The writers go the other way: they escape characters that would end
 * or change a name or a string.
 */
#include "qthelp/pages/css/CssTokenizer.h"

#include <QStringList>

#include <algorithm>

namespace tarvel {

using namespace Qt::Literals::StringLiterals;

namespace {

// Every code unit at or above 0x80 counts as a name start, so non-ASCII letters and both halves of
// a surrogate pair stay inside a name.
bool isNameStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
}
bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}
bool isName(QChar c)
{
    return isNameStart(c) || isDigit(c) || c == u'-';
}
bool isHex(QChar c)
{
    const char16_t u = c.unicode();
    return isDigit(c) || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}
// Only called on characters isHex accepted; OR-ing 0x20 lowers an ASCII capital, so 'F' (0x46)
// becomes 'f' (0x66) and gives 15.
uint hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= '9')
        return u - '0';
    return (u | 0x20) - 'a' + 10;
}
// Only space, tab and line feed: preprocess has already turned carriage returns and form feeds
// into line feeds.
bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

// The text after the usual input preprocessing: every line end is "\n", NUL is U+FFFD.
QString preprocess(QStringView in)
{
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in[i];
        // A "\r\n" pair becomes a single "\n", so "a\r\nb\rc" becomes "a\nb\nc".
        if (c == u'\r') {
            out += u'\n';
            if (i + 1 < in.size() && in[i + 1] == u'\n')
                ++i;
        } else if (c == u'\f') {
            out += u'\n';
        } else if (c.isNull()) {
            out += QChar(0xFFFD);
        } else {
            out += c;
        }
    }
    return out;
}

class Tokenizer {
public:
    explicit Tokenizer(const QString& text) : s(text) {}

    // The bound is checked before each token, so the result holds at most maxTokens tokens, and
    // truncated is set only when text remains after that many.
    TCSSTokens run(qsizetype maxTokens, bool* truncated)
    {
        TCSSTokens out;
        while (pos < s.size()) {
            if (qsizetype(out.size()) >= maxTokens) {
                if (truncated)
                    *truncated = true;
                break;
            }
            next(out);
        }
        return out;
    }

private:
    // A reference, not a copy: the string given to the constructor must live as long as the
    // Tokenizer.
    const QString& s;
    qsizetype pos = 0;

    // Past the end it gives a null QChar, which no test here takes as a name character, digit,
    // quote or space, so look-ahead needs no bounds checks.
    QChar at(qsizetype i) const { return i < s.size() ? s[i] : QChar(); }

    // A backslash followed by a line feed, or by nothing, is not an escape.
    bool validEscape(qsizetype i) const { return at(i) == u'\\' && i + 1 < s.size() && at(i + 1) != u'\n'; }
    // "-x", "--" and "-\" start an identifier; a "-" before a digit or alone does not.
    bool startsIdent(qsizetype i) const
    {
        if (at(i) == u'-')
            return isNameStart(at(i + 1)) || at(i + 1) == u'-' || validEscape(i + 1);
        return isNameStart(at(i)) || validEscape(i);
    }
    // i is a copy, so the look-ahead leaves pos alone: "+5", "-.5" and ".5" start a number, "+."
    // and "-a" do not.
    bool startsNumber(qsizetype i) const
    {
        if (at(i) == u'+' || at(i) == u'-')
            ++i;
        if (isDigit(at(i)))
            return true;
        return at(i) == u'.' && isDigit(at(i + 1));
    }

    // After the backslash of a valid escape.
    void consumeEscape(QString& into)
    {
        if (pos >= s.size()) {
            into += QChar(0xFFFD);
            return;
        }
        // A character that is not hex stands for itself, so "\;" gives ";".
        if (!isHex(s[pos])) {
            into += s[pos++];
            return;
        }
        // Up to six hex digits, then one white space that belongs to the escape: "\41 x" gives
        // "Ax".
        uint code = 0;
        for (int n = 0; n < 6 && pos < s.size() && isHex(s[pos]); ++n, ++pos)
            code = code * 16 + hexValue(s[pos]);
        if (pos < s.size() && isSpace(s[pos]))
            ++pos;
        if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            code = 0xFFFD;
        into += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
    }

    QString consumeName()
    {
        QString name;
        while (pos < s.size()) {
            if (isName(s[pos])) {
                name += s[pos++];
            } else if (validEscape(pos)) {
                ++pos;
                consumeEscape(name);
            } else {
                break;
            }
        }
        return name;
    }

    // A fraction is taken only when a digit follows the dot, and an exponent only when a digit
    // follows "e" or its sign: "1.em" stops after "1", "1e3px" takes "1e3", and in "1em" the "e"
    // is left for the unit.
    void consumeNumber()
    {
        if (at(pos) == u'+' || at(pos) == u'-')
            ++pos;
        while (isDigit(at(pos)))
            ++pos;
        if (at(pos) == u'.' && isDigit(at(pos + 1))) {
            pos += 2;
            while (isDigit(at(pos)))
                ++pos;
        }
        if ((at(pos) == u'e' || at(pos) == u'E')
            && (isDigit(at(pos + 1)) || ((at(pos + 1) == u'+' || at(pos + 1) == u'-') && isDigit(at(pos + 2))))) {
            pos += 2;
            while (isDigit(at(pos)))
                ++pos;
        }
    }

    // The token text is the whole span as written, sign and unit included: "-2.5em" is ctDimension
    // "-2.5em", "50%" is ctPercentage "50%".
    void numeric(TCSSTokens& out)
    {
        const qsizetype begin = pos;
        consumeNumber();
        if (startsIdent(pos)) {
            consumeName();
            out.push_back({TCSSTokenType::ctDimension, s.mid(begin, pos - begin)});
        } else if (at(pos) == u'%') {
            ++pos;
            out.push_back({TCSSTokenType::ctPercentage, s.mid(begin, pos - begin)});
        } else {
            out.push_back({TCSSTokenType::ctNumber, s.mid(begin, pos - begin)});
        }
    }

    // After the opening quote. False for a string broken by a line end.
    bool consumeString(QChar quote, QString& text)
    {
        while (pos < s.size()) {
            const QChar c = s[pos];
            if (c == quote) {
                ++pos;
                return true;
            }
            if (c == u'\n')
                return false;
            if (c == u'\\') {
                if (pos + 1 >= s.size()) {
                    ++pos;
                } else if (s[pos + 1] == u'\n') {
                    pos += 2;
                } else {
                    ++pos;
                    consumeEscape(text);
                }
                continue;
            }
            text += c;
            ++pos;
        }
        return true; // end of input closes the string
    }

    // For a broken string the unknown token runs from the opening quote up to the line end: "'ab"
    // then a line feed gives ctUnknown "'ab".
    void stringToken(TCSSTokens& out)
    {
        const qsizetype begin = pos;
        const QChar quote = s[pos++];
        QString text;
        if (consumeString(quote, text))
            out.push_back({TCSSTokenType::ctString, text});
        else
            out.push_back({TCSSTokenType::ctUnknown, s.mid(begin, pos - begin)});
    }

    // After "url(" and the white space behind it; the address is not quoted.
    void unquotedUrl(TCSSTokens& out, qsizetype begin)
    {
        QString address;
        while (pos < s.size()) {
            const QChar c = s[pos];
            if (c == u')') {
                ++pos;
                out.push_back({TCSSTokenType::ctURI, address});
                return;
            }
            if (isSpace(c)) {
                while (isSpace(at(pos)))
                    ++pos;
                if (pos >= s.size() || at(pos) == u')') {
                    if (pos < s.size())
                        ++pos;
                    out.push_back({TCSSTokenType::ctURI, address});
                    return;
                }
                break;
            }
            if (c == u'"' || c == u'\'' || c == u'(' || c.unicode() < 0x20 || c.unicode() == 0x7F)
                break;
            if (c == u'\\') {
                if (!validEscape(pos))
                    break;
                ++pos;
                consumeEscape(address);
                continue;
            }
            address += c;
            ++pos;
        }
        if (pos >= s.size()) {
            out.push_back({TCSSTokenType::ctURI, address});
            return;
        }
        // A malformed address: everything up to the closing ")" is one unknown token.
        while (pos < s.size() && s[pos] != u')') {
            // An escaped ")" is skipped together with its backslash, so it does not end the token.
            if (validEscape(pos))
                ++pos;
            ++pos;
        }
        if (pos < s.size())
            ++pos;
        out.push_back({TCSSTokenType::ctUnknown, s.mid(begin, pos - begin)});
    }

    // A name directly followed by "(" is a function. "url(" in any letter case with an unquoted
    // address becomes one URI token that takes its ")". With a quoted address the token stops at
    // the closing quote.
    void identLike(TCSSTokens& out)
    {
        const qsizetype begin = pos;
        const QString name = consumeName();
        if (at(pos) != u'(') {
            out.push_back({TCSSTokenType::ctIdent, name});
            return;
        }
        if (name.compare(u"url", Qt::CaseInsensitive) == 0) {
            qsizetype p = pos + 1;
            while (isSpace(at(p)))
                ++p;
            if (at(p) == u'"' || at(p) == u'\'') {
                // The quoted address is one token; its ")" follows as a token of its own.
                pos = p + 1;
                QString address;
                if (consumeString(at(p), address))
                    out.push_back({TCSSTokenType::ctURI, address});
                else
                    out.push_back({TCSSTokenType::ctUnknown, s.mid(begin, pos - begin)});
                return;
            }
            pos = p;
            unquotedUrl(out, begin);
            return;
        }
        out.push_back({TCSSTokenType::ctFunction, name});
    }

    void single(TCSSTokens& out, TCSSTokenType type)
    {
        out.push_back({type, QString(s[pos])});
        ++pos;
    }

    void next(TCSSTokens& out)
    {
        const QChar c = s[pos];
        if (c == u'/' && at(pos + 1) == u'*') {
            // An unclosed comment runs to the end of the text.
            const qsizetype end = s.indexOf(u"*/", pos + 2);
            const qsizetype stop = end < 0 ? s.size() : end + 2;
            out.push_back({TCSSTokenType::ctComment, s.mid(pos, stop - pos)});
            pos = stop;
            return;
        }
        if (isSpace(c)) {
            const qsizetype begin = pos;
            while (isSpace(at(pos)))
                ++pos;
            out.push_back({TCSSTokenType::ctSpace, s.mid(begin, pos - begin)});
            return;
        }
        switch (c.unicode()) {
        case '"':
        case '\'':
            stringToken(out);
            return;
        case '#':
            // A name character after "#", digits and "-" included, makes a hash: "#1f4e79" gives
            // ctHash "1f4e79"; a "#" followed by anything else is a delimiter.
            if (isName(at(pos + 1)) || validEscape(pos + 1)) {
                ++pos;
                out.push_back({TCSSTokenType::ctHash, consumeName()});
            } else {
                single(out, TCSSTokenType::ctDelimiter);
            }
            return;
        case '(':
            single(out, TCSSTokenType::ctOpenPar);
            return;
        case ')':
            single(out, TCSSTokenType::ctClosePar);
            return;
        case '[':
            single(out, TCSSTokenType::ctOpenBr);
            return;
        case ']':
            single(out, TCSSTokenType::ctCloseBr);
            return;
        case '{':
            single(out, TCSSTokenType::ctBlockStart);
            return;
        case '}':
            single(out, TCSSTokenType::ctBlockEnd);
            return;
        case ',':
            single(out, TCSSTokenType::ctComma);
            return;
        case ':':
            single(out, TCSSTokenType::ctColon);
            return;
        case ';':
            single(out, TCSSTokenType::ctSemicolon);
            return;
        case '+':
        case '.':
            if (startsNumber(pos))
                numeric(out);
            else
                single(out, TCSSTokenType::ctDelimiter);
            return;
        case '-':
            if (startsNumber(pos)) {
                numeric(out);
            } else if (at(pos + 1) == u'-' && at(pos + 2) == u'>') {
                out.push_back({TCSSTokenType::ctCDC, QStringLiteral("-->")});
                pos += 3;
            } else if (startsIdent(pos)) {
                identLike(out);
            } else {
                single(out, TCSSTokenType::ctDelimiter);
            }
            return;
        case '<':
            if (QStringView(s).mid(pos).startsWith(u"<!--")) {
                out.push_back({TCSSTokenType::ctCDO, QStringLiteral("<!--")});
                pos += 4;
            } else {
                single(out, TCSSTokenType::ctDelimiter);
            }
            return;
        case '@':
            // The token text is taken from the source span, so escapes in an at-keyword stay as
            // written.
            if (startsIdent(pos + 1)) {
                const qsizetype begin = pos++;
                consumeName();
                out.push_back({TCSSTokenType::ctAtKeyword, s.mid(begin, pos - begin)});
            } else {
                single(out, TCSSTokenType::ctDelimiter);
            }
            return;
        case '\\':
            if (validEscape(pos))
                identLike(out);
            else
                single(out, TCSSTokenType::ctDelimiter);
            return;
        default:
            break;
        }
        // A digit starts a number, a name start an identifier; any other character is a
        // one-character delimiter.
        if (isDigit(c))
            numeric(out);
        else if (isNameStart(c))
            identLike(out);
        else
            single(out, TCSSTokenType::ctDelimiter);
    }
};

} // namespace

namespace {

// Name characters stay as they are. Control characters and, unless digitsLead, a leading digit
// (the first character, or the second after "-") become a hex escape followed by a space, so "1a"
// becomes "\31 a". Any other character gets a backslash in front: "a.b" becomes "a\.b".
QString writtenName(const QString& name, bool digitsLead)
{
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool leadingDigit = !digitsLead && isDigit(c) && (i == 0 || (i == 1 && name[0] == u'-'));
        if (isName(c) && !leadingDigit)
            out += c;
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F || leadingDigit)
            out += QStringLiteral("\\%1 ").arg(c.unicode(), 0, 16);
        else
            out += u'\\', out += c;
    }
    return out;
}

// Text as a CSS string between the given quotes: the quote and backslashes
// escaped, a line break as its code.
QString quotedCss(const QString& text, QChar quote)
{
    // A line feed becomes "\a " so the string stays on one line: "a", line feed, "b" is written as
    // 'a\a b'.
    QString out(quote);
    for (const QChar c : text) {
        if (c == quote || c == u'\\')
            out += u'\\', out += c;
        else if (c == u'\n')
            out += QStringLiteral("\\a ");
        else
            out += c;
    }
    return out + quote;
}

} // namespace

QString CssIdentifier(const QString& name)
{
    return writtenName(name, false);
}

QString CssHashName(const QString& name)
{
    return writtenName(name, true);
}

QString CssString(const QString& text)
{
    return quotedCss(text, u'\'');
}

bool IsCssIdentifier(QStringView text)
{
    // Rejects an empty text, "-", a digit first or after a leading "-", and a "--" start.
    // Otherwise only name characters pass: "sans-serif" passes, "2col" and "-2" do not.
    if (text.isEmpty() || text == u"-"_s)
        return false;
    const qsizetype first = text[0] == u'-' ? 1 : 0;
    if (isDigit(text[first]) || text.startsWith(u"--"))
        return false;
    for (const QChar c : text)
        if (!isName(c))
            return false;
    return true;
}

QString CssFontFamily(const QString& family, bool wasString)
{
    static const QStringList keywords{
        QStringLiteral("serif"),       QStringLiteral("sans-serif"),    QStringLiteral("monospace"),
        QStringLiteral("cursive"),     QStringLiteral("fantasy"),       QStringLiteral("system-ui"),
        QStringLiteral("emoji"),       QStringLiteral("math"),          QStringLiteral("fangsong"),
        QStringLiteral("ui-serif"),    QStringLiteral("ui-sans-serif"), QStringLiteral("ui-monospace"),
        QStringLiteral("ui-rounded"),  QStringLiteral("inherit"),       QStringLiteral("initial"),
        QStringLiteral("unset"),       QStringLiteral("default"),       QStringLiteral("revert"),
        QStringLiteral("revert-layer")};
    // The text is split on single blanks, so a double blank makes an empty word that is no
    // identifier and quotes the whole name. "Times New Roman" stays as words; "Helvetica Neue 2"
    // is quoted because "2" starts with a digit. An empty family is quoted as "".
    const QList<QStringView> words = QStringView(family).split(u' ');
    const bool asWords = std::all_of(words.begin(), words.end(), [](QStringView w) { return IsCssIdentifier(w); });
    // The keyword test is on the whole family and only for a name given as a string: the string
    // "serif" becomes "serif" in double quotes, while the identifier serif stays bare.
    if (asWords && !(wasString && keywords.contains(family, Qt::CaseInsensitive)))
        return family;
    return quotedCss(family, u'"');
}

TCSSTokens TokenizeCss(QStringView text, qsizetype maxTokens, bool* truncated)
{
    // Reset first, so the caller sees only this call's outcome.
    if (truncated)
        *truncated = false;
    // Kept as a local for the whole run, because the Tokenizer refers to it rather than copying
    // it.
    const QString s = preprocess(text);
    return Tokenizer(s).run(maxTokens, truncated);
}

} // namespace tarvel
