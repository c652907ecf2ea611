#include "chm/SitemapText.h"

#include "util/StringList.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tarvel {

namespace {

// The longest reference name that is decoded; "&" plus up to six characters plus ";".
constexpr qsizetype kMaxEntityName = 6;

struct NamedEntity {
    const char16_t* name;
    char16_t code;
};

// Looked up first. Some map to ASCII look-alikes on purpose, so that names and
// keywords stay plain in the output (a no-break space would not match a search).
constexpr NamedEntity kTypographicEntities[] = {
    {u"amp", 38},      {u"lt", 60},       {u"gt", 62},       {u"quot", 34},     {u"rsquo", 39},   {u"apos", 39},
    {u"ndash", 45},    {u"trade", 8482},  {u"nbsp", 32},     {u"OElig", 338},   {u"oelig", 339},  {u"Scaron", 352},
    {u"scaron", 353},  {u"Yuml", 376},    {u"circ", 710},    {u"tilde", 732},   {u"ensp", 8194},  {u"emsp", 8195},
    {u"thinsp", 8201}, {u"zwnj", 8204},   {u"zwj", 8205},    {u"lrm", 8206},    {u"rlm", 8207},   {u"mdash", 8212},
    {u"lsquo", 8216},  {u"sbquo", 8218},  {u"ldquo", 8220},  {u"rdquo", 8221},  {u"bdquo", 8222}, {u"dagger", 8224},
    {u"Dagger", 8225}, {u"permil", 8240}, {u"lsaquo", 8249}, {u"rsaquo", 8250}, {u"euro", 8364},
};

// HTML 4's Latin-1 names, for the codes 161 to 255 in order.
constexpr std::array<const char16_t*, 95> kLatin1Entities = {
    u"iexcl",  u"cent",   u"pound",  u"curren", u"yen",    u"brvbar", u"sect",   u"uml",    u"copy",   u"ordf",
    u"laquo",  u"not",    u"shy",    u"reg",    u"macr",   u"deg",    u"plusmn", u"sup2",   u"sup3",   u"acute",
    u"micro",  u"para",   u"middot", u"cedil",  u"sup1",   u"ordm",   u"raquo",  u"frac14", u"frac12", u"frac34",
    u"iquest", u"Agrave", u"Aacute", u"Acirc",  u"Atilde", u"Auml",   u"Aring",  u"AElig",  u"Ccedil", u"Egrave",
    u"Eacute", u"Ecirc",  u"Euml",   u"Igrave", u"Iacute", u"Icirc",  u"Iuml",   u"ETH",    u"Ntilde", u"Ograve",
    u"Oacute", u"Ocirc",  u"Otilde", u"Ouml",   u"times",  u"Oslash", u"Ugrave", u"Uacute", u"Ucirc",  u"Uuml",
    u"Yacute", u"THORN",  u"szlig",  u"agrave", u"aacute", u"acirc",  u"atilde", u"auml",   u"aring",  u"aelig",
    u"ccedil", u"egrave", u"eacute", u"ecirc",  u"euml",   u"igrave", u"iacute", u"icirc",  u"iuml",   u"eth",
    u"ntilde", u"ograve", u"oacute", u"ocirc",  u"otilde", u"ouml",   u"divide", u"oslash", u"ugrave", u"uacute",
    u"ucirc",  u"uuml",   u"yacute", u"thorn",  u"yuml",
};

// The number of a numeric reference ("65", "x41", "X41", "$41", "0x41"); the name is
// at most six characters long, so the value stays below 100000.
std::optional<uint> referenceNumber(QStringView digits)
{
    int base = 10;
    if (digits.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        digits = digits.mid(2);
    } else if (digits.startsWith(u'x') || digits.startsWith(u'X') || digits.startsWith(u'$')) {
        base = 16;
        digits = digits.mid(1);
    }
    if (digits.isEmpty())
        return std::nullopt;
    uint value = 0;
    for (QChar c : digits) {
        const int d = HexDigitValue(c);
        if (d < 0 || d >= base)
            return std::nullopt;
        value = value * base + d;
    }
    return value;
}

// Code points that cannot stand in text (NUL, lone surrogates) become U+FFFD.
void appendCodePoint(QString& out, uint code)
{
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        code = QChar::ReplacementCharacter;
    const char32_t c = code;
    out += QString::fromUcs4(&c, 1);
}

std::optional<QString> namedEntity(QStringView name)
{
    if (name.compare(u"hellip", Qt::CaseInsensitive) == 0)
        return QStringLiteral("...");
    for (const NamedEntity& e : kTypographicEntities)
        if (name == QStringView(e.name))
            return QString(QChar(e.code));
    for (size_t i = 0; i < kLatin1Entities.size(); ++i)
        if (name == QStringView(kLatin1Entities[i]))
            return QString(QChar(char16_t(161 + i)));
    return std::nullopt;
}

} // namespace

QString DecodeEntities(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            out += u' ';
            i += (i + 1 < n && text.at(i + 1) == u'\n') ? 2 : 1;
            continue;
        }
        if (c != u'&') {
            out += c;
            ++i;
            continue;
        }
        // Only a ";" within reach of the longest name matters: a name without one, or
        // longer, is not decoded. Looking no further keeps many bare "&" linear.
        qsizetype semicolon = -1;
        for (qsizetype j = i + 1; j < n && j <= i + 1 + kMaxEntityName; ++j) {
            if (text.at(j) == u';') {
                semicolon = j;
                break;
            }
        }
        const QStringView name = semicolon < 0 ? QStringView() : QStringView(text).mid(i + 1, semicolon - i - 1);
        if (!name.isEmpty()) {
            if (name.startsWith(u'#')) {
                if (const auto code = referenceNumber(name.mid(1))) {
                    appendCodePoint(out, *code);
                    i = semicolon + 1;
                    continue;
                }
            }
            if (const auto decoded = namedEntity(name)) {
                out += *decoded;
                i = semicolon + 1;
                continue;
            }
        }
        out += u'&';
        ++i;
    }
    return out;
}

QByteArray DecodePercentEscapes(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = bytes.at(i);
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        // Two hexadecimal digits, or the single one left at the end of the string.
        const qsizetype available = std::min<qsizetype>(2, n - i - 1);
        int value = 0;
        for (qsizetype j = 1; j <= available; ++j) {
            const int d = HexDigitValue(QChar::fromLatin1(bytes.at(i + j)));
            if (d < 0) {
                value = 0;
                break;
            }
            value = value * 16 + d;
        }
        if (value > 0) {
            out += static_cast<char>(value);
            i += 1 + available;
        } else {
            out += '%';
            ++i;
        }
    }
    return out;
}

} // namespace tarvel
