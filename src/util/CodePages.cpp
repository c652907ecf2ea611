#include "util/CodePages.h"

#include "util/CodePageConverter.h"

#include <QStringDecoder>

#include <algorithm>

namespace tarvel {

namespace {

// ICU's converter for a Windows code page number, or nullptr. The East Asian
// ANSI code pages use ICU's Windows tables: cp932 with the NEC and IBM rows and
// 0x5C as the backslash (not JIS X 0208 with a yen sign), cp936 as GBK with the
// euro at 0x80, cp949 as Unified Hangul, cp950 as Microsoft's Big5 (not HKSCS).
const char* IcuName(int codePage)
{
    switch (codePage) {
    case 437:
        return "ibm-437";
    case 737:
        return "ibm-737";
    case 775:
        return "ibm-775";
    case 850:
        return "ibm-850";
    case 852:
        return "ibm-852";
    case 855:
        return "ibm-855";
    case 857:
        return "ibm-857";
    case 858:
        return "ibm-858";
    case 860:
        return "ibm-860";
    case 861:
        return "ibm-861";
    case 862:
        return "ibm-862";
    case 863:
        return "ibm-863";
    case 864:
        return "ibm-864";
    case 865:
        return "ibm-865";
    case 866:
        return "ibm-866";
    case 869:
        return "ibm-869";
    case 874:
        return "windows-874";
    case 932:
        return "windows-932";
    case 936:
        return "windows-936";
    case 949:
        return "windows-949";
    case 950:
        return "windows-950";
    case 1200:
        return "UTF-16LE";
    case 1201:
        return "UTF-16BE";
    case 1250:
        return "windows-1250";
    case 1251:
        return "windows-1251";
    case 1252:
        return "windows-1252";
    case 1253:
        return "windows-1253";
    case 1254:
        return "windows-1254";
    case 1255:
        return "windows-1255";
    case 1256:
        return "windows-1256";
    case 1257:
        return "windows-1257";
    case 1258:
        return "windows-1258";
    case 1361:
        return "windows-1361"; // Johab; not in every ICU build
    case 10000:
        return "macintosh";
    case 10006:
        return "x-mac-greek";
    case 10007:
        return "x-mac-cyrillic";
    case 10029:
        return "x-mac-centraleurroman";
    case 10081:
        return "x-mac-turkish";
    case 12000:
        return "UTF-32LE";
    case 12001:
        return "UTF-32BE";
    case 20127:
        return "US-ASCII";
    case 20866:
        return "KOI8-R";
    case 20932:
        return "EUC-JP";
    case 21866:
        return "KOI8-U";
    case 28591:
        return "ISO-8859-1";
    case 28592:
        return "ISO-8859-2";
    case 28593:
        return "ISO-8859-3";
    case 28594:
        return "ISO-8859-4";
    case 28595:
        return "ISO-8859-5";
    case 28596:
        return "ISO-8859-6";
    case 28597:
        return "ISO-8859-7";
    case 28598:
        return "ISO-8859-8";
    case 28599:
        return "ISO-8859-9";
    case 28603:
        return "ISO-8859-13";
    case 28605:
        return "ISO-8859-15";
    case 38598:
        return "ISO-8859-8";
    case 50220:
        return "ISO-2022-JP";
    case 51932:
        return "EUC-JP";
    case 51949:
        return "EUC-KR";
    case 52936:
        return "HZ";
    case 54936:
        return "gb18030";
    case 65000:
        return "UTF-7";
    case kCodePageUtf8:
        return "UTF-8";
    default:
        return nullptr;
    }
}

// CP_THREAD_ACP means the same as CP_ACP here: a thread has no locale of its own.
constexpr int kCodePageThreadAnsi = 3;

detail::CodePageConverter* ConverterForCodePage(int codePage)
{
    if (codePage == kCodePageSystem || codePage == kCodePageThreadAnsi)
        codePage = SystemAnsiCodePage();
    if (const char* name = IcuName(codePage)) {
        if (auto* c = detail::ConverterFor(name))
            return c;
    }
    if (auto* c = detail::ConverterFor(IcuName(SystemAnsiCodePage())))
        return c;
    return detail::ConverterFor("windows-1252");
}

} // namespace

bool CodePageAvailable(int codePage)
{
    if (codePage == kCodePageSystem || codePage == kCodePageThreadAnsi)
        return true;
    const char* name = IcuName(codePage);
    return name && detail::ConverterFor(name);
}

QString DecodeCodePage(const QByteArray& bytes, int codePage)
{
    if (bytes.isEmpty())
        return {};
    if (auto* c = ConverterForCodePage(codePage))
        return detail::Decode(*c, bytes);
    return QString::fromLatin1(bytes); // no ICU data at all
}

QByteArray EncodeCodePage(const QString& text, int codePage)
{
    if (text.isEmpty())
        return {};
    if (auto* c = ConverterForCodePage(codePage))
        return detail::Encode(*c, text);
    return text.toLatin1(); // no ICU data at all; toLatin1 writes "?" too
}

QString Utf8Reading(const QByteArray& bytes)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString();
    return text;
}

} // namespace tarvel
