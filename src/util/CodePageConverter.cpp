#include "util/CodePageConverter.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace tarvel::detail {

class CodePageConverter {
public:
    explicit CodePageConverter(UConverter* cnv);
    ~CodePageConverter() { ucnv_close(m_cnv); }
    CodePageConverter(const CodePageConverter&) = delete;
    CodePageConverter& operator=(const CodePageConverter&) = delete;

    UConverter* m_cnv;
    // Bytes 0x00 to 0x7F stand for ASCII and no shift state exists, so text of
    // those bytes alone converts one to one.
    bool m_asciiTransparent = false;
    // ICU's IBM-derived tables (cp932 among them) swap the controls 0x1A, 0x1C
    // and 0x7F, which Windows maps to themselves; these undo the swap.
    bool m_controlsSwapped = false;
    std::array<char16_t, 128> m_fixDecoded{};
    std::array<char16_t, 128> m_fixEncoding{};
};

namespace {

void ReplaceInvalidBytes(const void* context, UConverterToUnicodeArgs* args, const char* codeUnits, int32_t length,
                         UConverterCallbackReason reason, UErrorCode* err)
{
    if (reason > UCNV_IRREGULAR)
        return; // reset, close, clone: nothing to substitute
    const auto rule = *static_cast<const LoneByteRule*>(context);
    const UChar euro = 0x20AC;
    const UChar replacement = 0xFFFD;
    const bool euroByte = rule == LoneByteRule::EuroAt80 && length == 1 && codeUnits[0] == char(0x80);
    *err = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, euroByte ? &euro : &replacement, 1, 0, err);
}

void WriteQuestionMark(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32,
                       UConverterCallbackReason reason, UErrorCode* err)
{
    if (reason > UCNV_IRREGULAR)
        return;
    // Written as text, so that the converter encodes "?" in its own form (two
    // bytes in UTF-16, after a shift back to ASCII in ISO-2022-JP).
    static const UChar question = u'?';
    const UChar* source = &question;
    *err = U_ZERO_ERROR;
    ucnv_cbFromUWriteUChars(args, &source, source + 1, 0, err);
}

bool IsAscii(QByteArrayView bytes)
{
    unsigned char any = 0;
    for (char c : bytes)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

bool IsAscii(QStringView text)
{
    char16_t any = 0;
    for (QChar c : text)
        any |= c.unicode();
    return any < 0x80;
}

// Per thread: a converter's state must not be shared, and opening one costs far
// more than a short conversion.
struct ThreadConverters {
    struct Entry {
        const char* name;
        std::unique_ptr<CodePageConverter> converter; // null when ICU lacks the name
    };
    std::vector<Entry> entries;
};

thread_local ThreadConverters t_converters;

} // namespace

CodePageConverter::CodePageConverter(UConverter* cnv) : m_cnv(cnv)
{
    UErrorCode err = U_ZERO_ERROR;
    // Only mappings that round-trip: a character the code page lacks is "?", not
    // a look-alike.
    ucnv_setFallback(m_cnv, false);
    ucnv_setFromUCallBack(m_cnv, WriteQuestionMark, nullptr, nullptr, nullptr, &err);

    switch (ucnv_getType(m_cnv)) {
    case UCNV_SBCS:
    case UCNV_DBCS:
    case UCNV_MBCS:
    case UCNV_LATIN_1:
    case UCNV_UTF8:
    case UCNV_US_ASCII:
        break;
    default:
        return; // stateful or not byte-oriented: no shortcut, no fix
    }
    // Decode each ASCII byte alone to see whether the table maps ASCII to itself,
    // possibly after undoing a permutation of controls.
    std::array<char16_t, 128> decoded{};
    std::array<bool, 128> seen{};
    static const LoneByteRule kStop = LoneByteRule::Replace;
    ucnv_setToUCallBack(m_cnv, ReplaceInvalidBytes, &kStop, nullptr, nullptr, &err);
    for (int b = 0; b < 128; ++b) {
        const char byte = char(b);
        UChar out[4];
        err = U_ZERO_ERROR;
        ucnv_resetToUnicode(m_cnv);
        const int32_t n = ucnv_toUChars(m_cnv, out, 4, &byte, 1, &err);
        if (U_FAILURE(err) || n != 1 || out[0] >= 0x80 || seen[out[0]])
            return;
        decoded[b] = out[0];
        seen[out[0]] = true;
    }
    m_asciiTransparent = true;
    for (int b = 0; b < 128; ++b) {
        m_fixDecoded[decoded[b]] = char16_t(b);
        m_fixEncoding[b] = decoded[b];
        if (decoded[b] != b)
            m_controlsSwapped = true;
    }
}

CodePageConverter* ConverterFor(const char* icuName)
{
    for (const auto& e : t_converters.entries) {
        if (e.name == icuName || std::strcmp(e.name, icuName) == 0)
            return e.converter.get();
    }
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(icuName, &err);
    std::unique_ptr<CodePageConverter> converter;
    if (cnv && U_SUCCESS(err))
        converter = std::make_unique<CodePageConverter>(cnv);
    else if (cnv)
        ucnv_close(cnv);
    t_converters.entries.push_back({icuName, std::move(converter)});
    return t_converters.entries.back().converter.get();
}

QString Decode(CodePageConverter& c, QByteArrayView bytes, LoneByteRule rule)
{
    if (bytes.isEmpty())
        return {};
    if (c.m_asciiTransparent && IsAscii(bytes))
        return QString::fromLatin1(bytes);

    UErrorCode err = U_ZERO_ERROR;
    static const LoneByteRule kRules[] = {LoneByteRule::Replace, LoneByteRule::EuroAt80};
    ucnv_setToUCallBack(c.m_cnv, ReplaceInvalidBytes, &kRules[rule == LoneByteRule::EuroAt80 ? 1 : 0], nullptr, nullptr,
                        &err);
    ucnv_resetToUnicode(c.m_cnv);

    // One UTF-16 unit per byte is enough for every code page here; more room is
    // made when a conversion needs it.
    QString out(bytes.size() + 8, Qt::Uninitialized);
    const char* source = bytes.data();
    const char* const sourceEnd = source + bytes.size();
    qsizetype written = 0;
    for (;;) {
        UChar* const base = reinterpret_cast<UChar*>(out.data());
        UChar* target = base + written;
        err = U_ZERO_ERROR;
        ucnv_toUnicode(c.m_cnv, &target, base + out.size(), &source, sourceEnd, nullptr, true, &err);
        written = target - base;
        if (err != U_BUFFER_OVERFLOW_ERROR)
            break;
        out.resize(out.size() * 2);
    }
    // A failure other than overflow cannot come from the data (the callback
    // absorbs every invalid byte); whatever was converted is kept.
    out.resize(written);
    if (c.m_controlsSwapped) {
        for (QChar& ch : out) {
            if (ch.unicode() < 0x80)
                ch = QChar(c.m_fixDecoded[ch.unicode()]);
        }
    }
    return out;
}

QByteArray Encode(CodePageConverter& c, QStringView text)
{
    if (text.isEmpty())
        return {};
    if (c.m_asciiTransparent && IsAscii(text))
        return text.toLatin1();

    QString swapped;
    if (c.m_controlsSwapped) {
        swapped = text.toString();
        for (QChar& ch : swapped) {
            if (ch.unicode() < 0x80)
                ch = QChar(c.m_fixEncoding[ch.unicode()]);
        }
        text = swapped;
    }

    ucnv_resetFromUnicode(c.m_cnv);
    QByteArray out(text.size() * ucnv_getMaxCharSize(c.m_cnv) + 16, Qt::Uninitialized);
    const UChar* source = reinterpret_cast<const UChar*>(text.utf16());
    const UChar* const sourceEnd = source + text.size();
    qsizetype written = 0;
    for (;;) {
        char* const base = out.data();
        char* target = base + written;
        UErrorCode err = U_ZERO_ERROR;
        ucnv_fromUnicode(c.m_cnv, &target, base + out.size(), &source, sourceEnd, nullptr, true, &err);
        written = target - base;
        if (err != U_BUFFER_OVERFLOW_ERROR)
            break;
        out.resize(out.size() * 2);
    }
    out.resize(written);
    return out;
}

} // namespace tarvel::detail
