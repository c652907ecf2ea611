// Decoding by a charset label as browsers resolve it (the WHATWG Encoding
// Standard's labels), with ICU doing the conversion.

#include "util/CodePages.h"

#include "util/CodePageConverter.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tarvel {

namespace {

// One enumerator per decoder that DecodeCharset can pick; many labels in kLabels share one.
// Iso8859_8I stays apart from Iso8859_8 in the lookup, but IcuName gives both the same ICU table.
enum class Charset {
    Utf8,
    Ibm866,
    Iso8859_2,
    Iso8859_3,
    Iso8859_4,
    Iso8859_5,
    Iso8859_6,
    Iso8859_7,
    Iso8859_8,
    Iso8859_8I,
    Iso8859_10,
    Iso8859_13,
    Iso8859_14,
    Iso8859_15,
    Iso8859_16,
    Koi8R,
    Koi8U,
    Macintosh,
    Windows874,
    Windows1250,
    Windows1251,
    Windows1252,
    Windows1253,
    Windows1254,
    Windows1255,
    Windows1256,
    Windows1257,
    Windows1258,
    MacCyrillic,
    Gbk,
    Gb18030,
    Big5,
    EucJp,
    Iso2022Jp,
    ShiftJis,
    EucKr,
    Replacement,
    Utf16Be,
    Utf16Le,
    UserDefined,
};

// One row of kLabels: a label as it must look after FindCharset has trimmed and lowercased it, and
// the decoder it selects.
struct Label {
    std::string_view label;
    Charset charset;
};

// Every label of the Encoding Standard, sorted for halving search.
constexpr Label kLabels[] = {
    {"866", Charset::Ibm866},
    {"ansi_x3.4-1968", Charset::Windows1252},
    {"arabic", Charset::Iso8859_6},
    {"ascii", Charset::Windows1252},
    {"asmo-708", Charset::Iso8859_6},
    {"big5", Charset::Big5},
    {"big5-hkscs", Charset::Big5},
    {"chinese", Charset::Gbk},
    {"cn-big5", Charset::Big5},
    {"cp1250", Charset::Windows1250},
    {"cp1251", Charset::Windows1251},
    {"cp1252", Charset::Windows1252},
    {"cp1253", Charset::Windows1253},
    {"cp1254", Charset::Windows1254},
    {"cp1255", Charset::Windows1255},
    {"cp1256", Charset::Windows1256},
    {"cp1257", Charset::Windows1257},
    {"cp1258", Charset::Windows1258},
    {"cp819", Charset::Windows1252},
    {"cp866", Charset::Ibm866},
    {"csbig5", Charset::Big5},
    {"cseuckr", Charset::EucKr},
    {"cseucpkdfmtjapanese", Charset::EucJp},
    {"csgb2312", Charset::Gbk},
    {"csibm866", Charset::Ibm866},
    {"csiso2022jp", Charset::Iso2022Jp},
    {"csiso2022kr", Charset::Replacement},
    {"csiso58gb231280", Charset::Gbk},
    {"csiso88596e", Charset::Iso8859_6},
    {"csiso88596i", Charset::Iso8859_6},
    {"csiso88598e", Charset::Iso8859_8},
    {"csiso88598i", Charset::Iso8859_8I},
    {"csisolatin1", Charset::Windows1252},
    {"csisolatin2", Charset::Iso8859_2},
    {"csisolatin3", Charset::Iso8859_3},
    {"csisolatin4", Charset::Iso8859_4},
    {"csisolatin5", Charset::Windows1254},
    {"csisolatin6", Charset::Iso8859_10},
    {"csisolatin9", Charset::Iso8859_15},
    {"csisolatinarabic", Charset::Iso8859_6},
    {"csisolatincyrillic", Charset::Iso8859_5},
    {"csisolatingreek", Charset::Iso8859_7},
    {"csisolatinhebrew", Charset::Iso8859_8},
    {"cskoi8r", Charset::Koi8R},
    {"csksc56011987", Charset::EucKr},
    {"csmacintosh", Charset::Macintosh},
    {"csshiftjis", Charset::ShiftJis},
    {"csunicode", Charset::Utf16Le},
    {"cyrillic", Charset::Iso8859_5},
    {"dos-874", Charset::Windows874},
    {"ecma-114", Charset::Iso8859_6},
    {"ecma-118", Charset::Iso8859_7},
    {"elot_928", Charset::Iso8859_7},
    {"euc-jp", Charset::EucJp},
    {"euc-kr", Charset::EucKr},
    {"gb18030", Charset::Gb18030},
    {"gb2312", Charset::Gbk},
    {"gb_2312", Charset::Gbk},
    {"gb_2312-80", Charset::Gbk},
    {"gbk", Charset::Gbk},
    {"greek", Charset::Iso8859_7},
    {"greek8", Charset::Iso8859_7},
    {"hebrew", Charset::Iso8859_8},
    {"hz-gb-2312", Charset::Replacement},
    {"ibm819", Charset::Windows1252},
    {"ibm866", Charset::Ibm866},
    {"iso-10646-ucs-2", Charset::Utf16Le},
    {"iso-2022-cn", Charset::Replacement},
    {"iso-2022-cn-ext", Charset::Replacement},
    {"iso-2022-jp", Charset::Iso2022Jp},
    {"iso-2022-kr", Charset::Replacement},
    {"iso-8859-1", Charset::Windows1252},
    {"iso-8859-10", Charset::Iso8859_10},
    {"iso-8859-11", Charset::Windows874},
    {"iso-8859-13", Charset::Iso8859_13},
    {"iso-8859-14", Charset::Iso8859_14},
    {"iso-8859-15", Charset::Iso8859_15},
    {"iso-8859-16", Charset::Iso8859_16},
    {"iso-8859-2", Charset::Iso8859_2},
    {"iso-8859-3", Charset::Iso8859_3},
    {"iso-8859-4", Charset::Iso8859_4},
    {"iso-8859-5", Charset::Iso8859_5},
    {"iso-8859-6", Charset::Iso8859_6},
    {"iso-8859-6-e", Charset::Iso8859_6},
    {"iso-8859-6-i", Charset::Iso8859_6},
    {"iso-8859-7", Charset::Iso8859_7},
    {"iso-8859-8", Charset::Iso8859_8},
    {"iso-8859-8-e", Charset::Iso8859_8},
    {"iso-8859-8-i", Charset::Iso8859_8I},
    {"iso-8859-9", Charset::Windows1254},
    {"iso-ir-100", Charset::Windows1252},
    {"iso-ir-101", Charset::Iso8859_2},
    {"iso-ir-109", Charset::Iso8859_3},
    {"iso-ir-110", Charset::Iso8859_4},
    {"iso-ir-126", Charset::Iso8859_7},
    {"iso-ir-127", Charset::Iso8859_6},
    {"iso-ir-138", Charset::Iso8859_8},
    {"iso-ir-144", Charset::Iso8859_5},
    {"iso-ir-148", Charset::Windows1254},
    {"iso-ir-149", Charset::EucKr},
    {"iso-ir-157", Charset::Iso8859_10},
    {"iso-ir-58", Charset::Gbk},
    {"iso8859-1", Charset::Windows1252},
    {"iso8859-10", Charset::Iso8859_10},
    {"iso8859-11", Charset::Windows874},
    {"iso8859-13", Charset::Iso8859_13},
    {"iso8859-14", Charset::Iso8859_14},
    {"iso8859-15", Charset::Iso8859_15},
    {"iso8859-2", Charset::Iso8859_2},
    {"iso8859-3", Charset::Iso8859_3},
    {"iso8859-4", Charset::Iso8859_4},
    {"iso8859-5", Charset::Iso8859_5},
    {"iso8859-6", Charset::Iso8859_6},
    {"iso8859-7", Charset::Iso8859_7},
    {"iso8859-8", Charset::Iso8859_8},
    {"iso8859-9", Charset::Windows1254},
    {"iso88591", Charset::Windows1252},
    {"iso885910", Charset::Iso8859_10},
    {"iso885911", Charset::Windows874},
    {"iso885913", Charset::Iso8859_13},
    {"iso885914", Charset::Iso8859_14},
    {"iso885915", Charset::Iso8859_15},
    {"iso88592", Charset::Iso8859_2},
    {"iso88593", Charset::Iso8859_3},
    {"iso88594", Charset::Iso8859_4},
    {"iso88595", Charset::Iso8859_5},
    {"iso88596", Charset::Iso8859_6},
    {"iso88597", Charset::Iso8859_7},
    {"iso88598", Charset::Iso8859_8},
    {"iso88599", Charset::Windows1254},
    {"iso_8859-1", Charset::Windows1252},
    {"iso_8859-15", Charset::Iso8859_15},
    {"iso_8859-1:1987", Charset::Windows1252},
    {"iso_8859-2", Charset::Iso8859_2},
    {"iso_8859-2:1987", Charset::Iso8859_2},
    {"iso_8859-3", Charset::Iso8859_3},
    {"iso_8859-3:1988", Charset::Iso8859_3},
    {"iso_8859-4", Charset::Iso8859_4},
    {"iso_8859-4:1988", Charset::Iso8859_4},
    {"iso_8859-5", Charset::Iso8859_5},
    {"iso_8859-5:1988", Charset::Iso8859_5},
    {"iso_8859-6", Charset::Iso8859_6},
    {"iso_8859-6:1987", Charset::Iso8859_6},
    {"iso_8859-7", Charset::Iso8859_7},
    {"iso_8859-7:1987", Charset::Iso8859_7},
    {"iso_8859-8", Charset::Iso8859_8},
    {"iso_8859-8:1988", Charset::Iso8859_8},
    {"iso_8859-9", Charset::Windows1254},
    {"iso_8859-9:1989", Charset::Windows1254},
    {"koi", Charset::Koi8R},
    {"koi8", Charset::Koi8R},
    {"koi8-r", Charset::Koi8R},
    {"koi8-ru", Charset::Koi8U},
    {"koi8-u", Charset::Koi8U},
    {"koi8_r", Charset::Koi8R},
    {"korean", Charset::EucKr},
    {"ks_c_5601-1987", Charset::EucKr},
    {"ks_c_5601-1989", Charset::EucKr},
    {"ksc5601", Charset::EucKr},
    {"ksc_5601", Charset::EucKr},
    {"l1", Charset::Windows1252},
    {"l2", Charset::Iso8859_2},
    {"l3", Charset::Iso8859_3},
    {"l4", Charset::Iso8859_4},
    {"l5", Charset::Windows1254},
    {"l6", Charset::Iso8859_10},
    {"l9", Charset::Iso8859_15},
    {"latin1", Charset::Windows1252},
    {"latin2", Charset::Iso8859_2},
    {"latin3", Charset::Iso8859_3},
    {"latin4", Charset::Iso8859_4},
    {"latin5", Charset::Windows1254},
    {"latin6", Charset::Iso8859_10},
    {"logical", Charset::Iso8859_8I},
    {"mac", Charset::Macintosh},
    {"macintosh", Charset::Macintosh},
    {"ms932", Charset::ShiftJis},
    {"ms_kanji", Charset::ShiftJis},
    {"replacement", Charset::Replacement},
    {"shift-jis", Charset::ShiftJis},
    {"shift_jis", Charset::ShiftJis},
    {"sjis", Charset::ShiftJis},
    {"sun_eu_greek", Charset::Iso8859_7},
    {"tis-620", Charset::Windows874},
    {"ucs-2", Charset::Utf16Le},
    {"unicode", Charset::Utf16Le},
    {"unicode-1-1-utf-8", Charset::Utf8},
    {"unicode11utf8", Charset::Utf8},
    {"unicode20utf8", Charset::Utf8},
    {"unicodefeff", Charset::Utf16Le},
    {"unicodefffe", Charset::Utf16Be},
    {"us-ascii", Charset::Windows1252},
    {"utf-16", Charset::Utf16Le},
    {"utf-16be", Charset::Utf16Be},
    {"utf-16le", Charset::Utf16Le},
    {"utf-8", Charset::Utf8},
    {"utf8", Charset::Utf8},
    {"visual", Charset::Iso8859_8},
    {"windows-1250", Charset::Windows1250},
    {"windows-1251", Charset::Windows1251},
    {"windows-1252", Charset::Windows1252},
    {"windows-1253", Charset::Windows1253},
    {"windows-1254", Charset::Windows1254},
    {"windows-1255", Charset::Windows1255},
    {"windows-1256", Charset::Windows1256},
    {"windows-1257", Charset::Windows1257},
    {"windows-1258", Charset::Windows1258},
    {"windows-31j", Charset::ShiftJis},
    {"windows-874", Charset::Windows874},
    {"windows-949", Charset::EucKr},
    {"x-cp1250", Charset::Windows1250},
    {"x-cp1251", Charset::Windows1251},
    {"x-cp1252", Charset::Windows1252},
    {"x-cp1253", Charset::Windows1253},
    {"x-cp1254", Charset::Windows1254},
    {"x-cp1255", Charset::Windows1255},
    {"x-cp1256", Charset::Windows1256},
    {"x-cp1257", Charset::Windows1257},
    {"x-cp1258", Charset::Windows1258},
    {"x-euc-jp", Charset::EucJp},
    {"x-gbk", Charset::Gbk},
    {"x-mac-cyrillic", Charset::MacCyrillic},
    {"x-mac-roman", Charset::Macintosh},
    {"x-mac-ukrainian", Charset::MacCyrillic},
    {"x-sjis", Charset::ShiftJis},
    {"x-unicode20utf8", Charset::Utf8},
    {"x-user-defined", Charset::UserDefined},
    {"x-x-big5", Charset::Big5},
};

// Checked at compile time so that an entry added out of order fails the build instead of making
// std::lower_bound miss labels at run time.
constexpr bool LabelsSorted()
{
    for (std::size_t i = 1; i < std::size(kLabels); ++i) {
        // Strictly increasing, not merely non-decreasing: a label listed twice also fails the
        // check, so every label has exactly one charset.
        if (!(kLabels[i - 1].label < kLabels[i].label))
            return false;
    }
    return true;
}
// A failing assert means kLabels must be re-sorted by plain byte order. For example, "iso-8859-10"
// sorts before "iso-8859-2" because '1' < '2'.
static_assert(LabelsSorted(), "FindCharset searches kLabels by halving");

// Only the five ASCII white-space bytes count. Other bytes, such as a non-breaking space in some
// encoding, stay in the label and make the lookup fail.
bool IsAsciiWhitespace(char c)
{
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Resolves a label to its charset by trimming ASCII white space at both ends, lowercasing ASCII
// letters, then doing a binary search of kLabels. It returns false and leaves *charset untouched
// when nothing matches exactly. For example, "  Shift_JIS\r\n" becomes "shift_jis" and yields
// ShiftJis.
bool FindCharset(const QByteArray& label, Charset* charset)
{
    qsizetype begin = 0;
    qsizetype end = label.size();
    while (begin < end && IsAsciiWhitespace(label[begin]))
        ++begin;
    // The begin bound keeps the second loop from passing the first. An all-white-space label
    // therefore ends with begin == end and an empty key.
    while (end > begin && IsAsciiWhitespace(label[end - 1]))
        --end;
    QByteArray key = label.mid(begin, end - begin);
    // Only 'A' to 'Z' are folded. Bytes at or above 0x80 are left as they are, and since no label
    // contains such bytes, they can never match.
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    // The view points into key's buffer, which lives until the function returns, so it stays valid
    // for the search.
    const std::string_view wanted(key.constData(), std::size_t(key.size()));
    // The comparator takes a table row on the left and the wanted label on the right, as
    // std::lower_bound needs for a heterogeneous search. The result is the first row whose label
    // is not less than wanted.
    const auto it = std::lower_bound(std::begin(kLabels), std::end(kLabels), wanted,
                                     [](const Label& l, std::string_view w) { return l.label < w; });
    // lower_bound only finds where wanted would go, so equality is checked separately. An empty
    // key lands on "866", the first row, and is rejected here.
    if (it == std::end(kLabels) || it->label != wanted)
        return false;
    *charset = it->charset;
    return true;
}

// Maps a charset to the name of the ICU converter that decodes it. It returns nullptr for the
// three charsets DecodeCharset decodes without ICU (Iso8859_16, Replacement, UserDefined). A name
// that is returned may still be missing from a given ICU build, which DecodeCharset checks.
const char* IcuName(Charset charset)
{
    switch (charset) {
    case Charset::Utf8:
        return "UTF-8";
    case Charset::Ibm866:
        return "ibm-866";
    case Charset::Iso8859_2:
        return "ISO-8859-2";
    case Charset::Iso8859_3:
        return "ISO-8859-3";
    case Charset::Iso8859_4:
        return "ISO-8859-4";
    case Charset::Iso8859_5:
        return "ISO-8859-5";
    case Charset::Iso8859_6:
        return "ISO-8859-6";
    case Charset::Iso8859_7:
        return "ISO-8859-7";
    case Charset::Iso8859_8:
    case Charset::Iso8859_8I:
        return "ISO-8859-8"; // visual and logical order share the bytes
    case Charset::Iso8859_10:
        return "ISO-8859-10";
    case Charset::Iso8859_13:
        return "ISO-8859-13";
    case Charset::Iso8859_14:
        return "ISO-8859-14";
    case Charset::Iso8859_15:
        return "ISO-8859-15";
    case Charset::Koi8R:
        return "KOI8-R";
    case Charset::Koi8U:
        return "KOI8-U";
    case Charset::Macintosh:
        return "macintosh";
    case Charset::Windows874:
        return "windows-874";
    case Charset::Windows1250:
        return "windows-1250";
    case Charset::Windows1251:
        return "windows-1251";
    case Charset::Windows1252:
        return "windows-1252";
    case Charset::Windows1253:
        return "windows-1253";
    case Charset::Windows1254:
        return "windows-1254";
    case Charset::Windows1255:
        return "windows-1255";
    case Charset::Windows1256:
        return "windows-1256";
    case Charset::Windows1257:
        return "windows-1257";
    case Charset::Windows1258:
        return "windows-1258";
    case Charset::MacCyrillic:
        return "x-mac-cyrillic";
    // Browsers read GBK with the GB 18030 decoder, so four-byte sequences decode too.
    case Charset::Gbk:
    case Charset::Gb18030:
        return "gb18030";
    // Browsers' Big5 is Big5 with the Hong Kong supplement.
    case Charset::Big5:
        return "ibm-1375";
    case Charset::EucJp:
        return "EUC-JP";
    case Charset::Iso2022Jp:
        return "ISO-2022-JP";
    // Browsers' Shift_JIS is Windows' cp932 and their EUC-KR Windows' cp949.
    case Charset::ShiftJis:
        return "windows-932";
    case Charset::EucKr:
        return "windows-949";
    case Charset::Utf16Be:
        return "UTF-16BE";
    case Charset::Utf16Le:
        return "UTF-16LE";
    case Charset::Iso8859_16:
    case Charset::Replacement:
    case Charset::UserDefined:
        return nullptr;
    }
    // Every enumerator has a case above, so this is reached only by a value outside the
    // enumeration. It gives every path a return value.
    return nullptr;
}

// ISO-8859-16 (Latin-10), which ICU builds may lack: Latin-1 but for these bytes.
QString DecodeIso8859_16(QByteArrayView bytes)
{
    // Only the bytes whose character differs from the Latin-1 reading are listed. Every byte not
    // listed decodes to the code point equal to its value.
    static constexpr struct {
        unsigned char byte;
        char16_t ch;
    } kDiffers[] = {
        {0xA1, 0x0104}, {0xA2, 0x0105}, {0xA3, 0x0141}, {0xA4, 0x20AC}, {0xA5, 0x201E}, {0xA6, 0x0160}, {0xA8, 0x0161},
        {0xAA, 0x0218}, {0xAC, 0x0179}, {0xAE, 0x017A}, {0xAF, 0x017B}, {0xB2, 0x010C}, {0xB3, 0x0142}, {0xB4, 0x017D},
        {0xB5, 0x201D}, {0xB8, 0x017E}, {0xB9, 0x010D}, {0xBA, 0x0219}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178},
        {0xBF, 0x017C}, {0xC3, 0x0102}, {0xC5, 0x0106}, {0xD0, 0x0110}, {0xD1, 0x0143}, {0xD5, 0x0150}, {0xD7, 0x015A},
        {0xD8, 0x0170}, {0xDD, 0x0118}, {0xDE, 0x021A}, {0xE3, 0x0103}, {0xE5, 0x0107}, {0xF0, 0x0111}, {0xF1, 0x0144},
        {0xF5, 0x0151}, {0xF7, 0x015B}, {0xF8, 0x0171}, {0xFD, 0x0119}, {0xFE, 0x021B},
    };
    // Built once, on the first call (a static local is initialised once, even with several
    // threads). It starts from the identity mapping for all 256 bytes and then writes the listed
    // differences over it, so any later row for the same byte wins.
    static const auto table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[b] = char16_t(b);
        for (const auto& d : kDiffers)
            t[d.byte] = d.ch;
        return t;
    }();
    // Each byte gives exactly one UTF-16 unit, so the output has as many units as the input has
    // bytes. The loop writes every unit, which is why the string can start uninitialised.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (char c : bytes)
        *dst++ = QChar(table[static_cast<unsigned char>(c)]);
    return out;
}

// x-user-defined keeps ASCII and puts the upper half in the private use area.
QString DecodeUserDefined(QByteArrayView bytes)
{
    // Like DecodeIso8859_16, this writes one unit per byte into a string of the input's length, so
    // the decoder never fails and never changes the length.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *dst++ = QChar(b < 0x80 ? char16_t(b) : char16_t(0xF780 + b - 0x80));
    }
    return out;
}

} // namespace

// Looks up the label first, then sends the bytes to one of three decoders: a hand-written one
// (Iso8859_16, UserDefined), a fixed single replacement character (Replacement), or an ICU
// converter. When ICU lacks the converter, it falls back to a Windows code page.
QString DecodeCharset(const QByteArray& bytes, const QByteArray& label, bool* known)
{
    Charset charset;
    const bool found = FindCharset(label, &charset);
    // *known is set before anything is decoded, so a caller can tell a recognised label with empty
    // input (true, empty result) from an unrecognised label (false, empty result).
    if (known)
        *known = found;
    // An empty input gives an empty string for every charset, Replacement included: the single
    // U+FFFD below appears only when there are bytes.
    if (!found || bytes.isEmpty())
        return {};

    // These three cases return before IcuName is called, so the name used below is never null.
    switch (charset) {
    case Charset::Iso8859_16:
        return DecodeIso8859_16(bytes);
    case Charset::UserDefined:
        return DecodeUserDefined(bytes);
    case Charset::Replacement:
        // Labels of encodings that browsers refuse to decode (a way to smuggle
        // markup past filters): the whole input is one replacement character.
        return QString(QChar(0xFFFD));
    default:
        break;
    }
    const char* name = IcuName(charset);
    if (auto* c = detail::ConverterFor(name)) {
        // GBK and GB18030 share one ICU table but are decoded with LoneByteRule::EuroAt80. Every
        // other charset uses LoneByteRule::Replace.
        const bool gb = charset == Charset::Gbk || charset == Charset::Gb18030;
        // A null result from ConverterFor means this ICU build lacks the table, and control falls
        // through to the code page fallback below.
        return detail::Decode(*c, bytes, gb ? detail::LoneByteRule::EuroAt80 : detail::LoneByteRule::Replace);
    }
    // ICU without this table: the nearest code page ICU always has.
    return DecodeCodePage(bytes, charset == Charset::Big5 ? 950 : 1252);
}

} // namespace tarvel
