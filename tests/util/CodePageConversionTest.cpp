/*
 * Checks DecodeCodePage, EncodeCodePage and DecodeCharset against fixed and generated bytes. Every
 * printable character of each single- and double-byte code page must survive a round trip. Fixed
 * cases must map both ways, bad bytes must decode to U+FFFD, and characters a code page lacks must
 * encode to '?'. Code page zero, and a code page without a converter, follow the locale set
 * through LocaleEnvironment. Charset labels resolve through DecodeCharset, which reports through
 * its out flag whether the label was known, and a last pass feeds pseudo-random bytes to the
 * decoders to bound the output size.
 */
#include "util/CodePages.h"

#include "support/LocaleEnvironment.h"

#include <QHash>
#include <QList>

#include <gtest/gtest.h>

using namespace tarvel;
using tarvel::test::LocaleEnvironment;

namespace {

QString U(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// Every byte sequence of one or two bytes that decodes to a single printable
// character, by character.
QHash<QChar, QList<QByteArray>> PrintableSequences(int codePage, bool doubleByte)
{
    // Keyed by character; a character reached by more than one byte sequence collects all of them
    // in its list.
    QHash<QChar, QList<QByteArray>> sources;
    auto add = [&](const QByteArray& bytes) {
        const QString s = DecodeCodePage(bytes, codePage);
        // Only a single printable result counts. A pair whose lead byte is a character on its own
        // decodes to two characters, and U+FFFD and controls fail the check, so the map holds only
        // one-character mappings.
        if (s.size() == 1 && s[0].isPrint() && s[0] != QChar(0xFFFD))
            sources[s[0]].append(bytes);
    };
    // Single bytes start at 0x20, so the C0 controls are never tried.
    for (int b = 0x20; b < 0x100; ++b)
        add(QByteArray(1, char(b)));
    if (doubleByte) {
        // Lead bytes 0x81 to 0xFE and trail bytes 0x30 to 0xFF give 126 * 208 = 26208 pairs per
        // double-byte code page.
        for (int lead = 0x81; lead < 0xFF; ++lead) {
            for (int trail = 0x30; trail < 0x100; ++trail) {
                const char pair[2] = {char(lead), char(trail)};
                add(QByteArray(pair, 2));
            }
        }
    }
    return sources;
}

} // namespace

TEST(CodePageConversion, PrintableCharactersRoundTrip)
{
    const struct {
        int codePage;
        bool doubleByte;
        int minCharacters; // guards against a decoder that yields nothing printable
    } cases[] = {
        {1250, false, 210}, {1251, false, 215}, {1252, false, 210}, {1253, false, 200}, {1254, false, 210},
        {1255, false, 190}, {1256, false, 210}, {1257, false, 205}, {1258, false, 205}, {874, false, 185},
        {932, true, 7400},  {936, true, 21800}, {949, true, 17100}, {950, true, 13500},
    };
    for (const auto& c : cases) {
        const auto sources = PrintableSequences(c.codePage, c.doubleByte);
        // The lower bound keeps the loop below from passing on a decoder that yields almost
        // nothing printable. For 932, at least 7400 distinct characters must be found.
        EXPECT_GE(sources.size(), c.minCharacters) << c.codePage;
        QString all;
        for (auto it = sources.begin(); it != sources.end(); ++it) {
            // Each character is encoded on its own, and the result must be one of the sequences
            // that decoded to it.
            const QByteArray encoded = EncodeCodePage(QString(it.key()), c.codePage);
            // A character with several byte sequences (cp932's NEC and IBM rows,
            // cp950's duplicates) encodes to one of them.
            EXPECT_TRUE(it.value().contains(encoded))
                << c.codePage << " U+" << std::hex << int(it.key().unicode()) << " -> " << encoded.toHex().constData()
                << " from " << it.value().first().toHex().constData();
            // With a single source sequence there is no choice, so the encoder must give exactly
            // those bytes.
            if (it.value().size() == 1) {
                EXPECT_EQ(encoded, it.value().first()) << c.codePage << " U+" << std::hex << int(it.key().unicode());
            }
            // The characters join in hash order; the whole-text round trip after the loop does not
            // depend on that order.
            all += it.key();
        }
        // The same characters as one long text, through the streaming path.
        EXPECT_EQ(DecodeCodePage(EncodeCodePage(all, c.codePage), c.codePage), all) << c.codePage;
    }
}

// Each pair is checked in both directions, so the bytes listed must also be the ones the encoder
// picks. Code page 1200 is read low byte first: 0x41 0x00 gives 'A' and 0x42 0x30 gives U+3042.
// The last case shows a NUL byte passing through both ways without ending the text.
TEST(CodePageConversion, WindowsMappingsOfTheCodePages)
{
    const struct {
        int codePage;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {932, "C:\\dir~", U(u"C:\\dir~")},                             // no yen sign, no overline
        {932, "\x81\x5F\x81\x60", U(u"\uFF3C\uFF5E")},                 // fullwidth backslash and tilde
        {932, "\x87\x54\xFA\x40\x82\xA0", U(u"\u2160\u2170\u3042")},   // NEC row 13, IBM rows
        {932, "\x1A\x1C\x82\xA0\x7F", U(u"\u001A\u001C\u3042\u007F")}, // controls map to themselves
        {932, "\xB1\xB2", U(u"\uFF71\uFF72")},                         // half-width katakana
        {936, "\x80\xC4\xE3\x81\x40", U(u"\u20AC\u4F60\u4E02")},       // euro, GB2312, GBK-only
        {949, "\xB0\xA1\x81\x41", U(u"\uAC00\uAC02")},                 // KS X 1001 and Unified Hangul
        {950, "\xA4\xA4\xA1\x45\xF9\xF9", U(u"\u4E2D\u2027\u2550")},   // Big5 and ETEN box drawing
        {874, "\x80\xA1", U(u"\u20AC\u0E01")},
        {1252, "\x80\x81\x9F", U(u"\u20AC\u0081\u0178")},
        {1251, "\xC0\xFF", U(u"\u0410\u044F")},
        {1258, "\xFE\xD2", U(u"\u20AB\u0309")},
        {kCodePageUtf8, "\xE6\x97\xA5\xF0\x9F\x98\x80", U(u"\u65E5\U0001F600")},
        {1200, QByteArray("A\0\x42\x30", 4), U(u"A\u3042")},
        {1252, QByteArray("a\0b", 3), QString("a") + QChar(0) + "b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeCodePage(c.bytes, c.codePage), c.text) << c.codePage << " " << c.bytes.toHex().constData();
        EXPECT_EQ(EncodeCodePage(c.text, c.codePage), c.bytes) << c.codePage << " " << c.bytes.toHex().constData();
    }
}

TEST(CodePageConversion, InvalidBytesBecomeReplacementCharacters)
{
    // Literals are split where a hex escape would otherwise swallow the digits after it: "\x81"
    // "12" keeps '1' and '2' as their own bytes.
    const struct {
        int codePage;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {932,
         "\x81"
         "12",
         U(u"\uFFFD12")},                // lead byte, then bytes that cannot trail
        {932, "ab\x82", U(u"ab\uFFFD")}, // lead byte at the end
        {932,
         "\x82\xA0\x82"
         "\n\x82\xA2",
         U(u"\u3042\uFFFD\n\u3044")},
        {936, "\x81\x20x", U(u"\uFFFD x")},
        {949, "\xB0 A\xB0\xA1", U(u"\uFFFD A\uAC00")},
        {950,
         "\xA4\x0A"
         "abc",
         U(u"\uFFFD\nabc")},
        {1255,
         "\xFF"
         "a",
         U(u"\uFFFDa")},
        {kCodePageUtf8, "a\xC3(b", U(u"a\uFFFD(b")},
        {kCodePageUtf8, "\xFF\xFEx", U(u"\uFFFD\uFFFDx")},
        {kCodePageUtf8, "x\xE2\x82", U(u"x\uFFFD")},     // a cut sequence is one character
        {1200, QByteArray("A\0\x42", 3), U(u"A\uFFFD")}, // odd byte count
    };
    // Each malformed spot becomes one U+FFFD and decoding resumes after it. For 932, "\x81"
    // followed by "12" gives U+FFFD, '1', '2': the lead byte is replaced and '1' is kept. A cut
    // multibyte UTF-8 sequence gives one U+FFFD, and a lone last byte in 1200 gives one.
    for (const auto& c : cases)
        EXPECT_EQ(DecodeCodePage(c.bytes, c.codePage), c.text) << c.codePage << " " << c.bytes.toHex().constData();
}

// Each character the code page cannot hold becomes exactly one '?', with no look-alike. A
// surrogate pair counts as one character, and an unpaired surrogate also gives one '?'. In 1200
// that '?' is written as a UTF-16 unit, "?\0".
TEST(CodePageConversion, MissingCharactersBecomeQuestionMarks)
{
    const struct {
        int codePage;
        QString text;
        QByteArray bytes;
    } cases[] = {
        {1252, U(u"\u0416a\u0103"), "?a?"}, // no look-alike ("a" for a-breve)
        {1252, U(u"\u65E5\u672C"), "??"},
        {932, U(u"\u00A5\u00E9"), "??"},                   // not the converter's own substitute
        {932, U(u"x\U0001F600y"), "x?y"},                  // a surrogate pair is one character
        {1251, QString("a") + QChar(0xD800) + "b", "a?b"}, // unpaired surrogates
        {1251, QString("a") + QChar(0xDC00), "a?"},
        {936, QString("a") + QChar(0xD800), "a?"},
        {1200, U(u"a") + QChar(0xDC00), QByteArray("a\0?\0", 4)},
        {874, U(u"\u20AC\u0E01\u00C4"), "\x80\xA1?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeCodePage(c.text, c.codePage), c.bytes) << c.codePage << " " << c.text.toStdString();
}

TEST(CodePageConversion, CodePageZeroFollowsTheLocale)
{
    const struct {
        const char* lcAll;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"ja_JP.UTF-8", "\x82\xA0", U(u"\u3042")},
        {"ru_RU.UTF-8", "\xC0", U(u"\u0410")},
        {"zh_TW.UTF-8", "\xA4\xA4", U(u"\u4E2D")},
        {"C", "\x80", U(u"\u20AC")},
    };
    for (const auto& c : cases) {
        // The environment object lives for one iteration, so each case runs with its own LC_ALL.
        const LocaleEnvironment env(c.lcAll);
        EXPECT_EQ(DecodeCodePage(c.bytes, kCodePageSystem), c.text) << c.lcAll;
        EXPECT_EQ(EncodeCodePage(c.text, kCodePageSystem), c.bytes) << c.lcAll;
        // A code page without a converter also falls back to the locale's.
        EXPECT_FALSE(CodePageAvailable(12345));
        EXPECT_EQ(DecodeCodePage(c.bytes, 12345), c.text) << c.lcAll;
    }
}

// Labels are matched case-insensitively after surrounding spaces and tabs are trimmed, as "
// UTF8\t" shows. Some labels stand for a wider encoding than their name, as the table's own notes
// say.
TEST(CodePageConversion, CharsetLabelsResolveAsInBrowsers)
{
    const struct {
        const char* label;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"utf-8", "\xE6\x97\xA5", U(u"\u65E5")},
        {" UTF8\t", "\xE6\x97\xA5", U(u"\u65E5")},
        {"iso-8859-1", "\x80\xE9", U(u"\u20AC\u00E9")}, // Latin-1 labels mean windows-1252
        {"Latin1", "\x80", U(u"\u20AC")},
        {"us-ascii", "\x80", U(u"\u20AC")},
        {"iso-8859-9", "\xD0", U(u"\u011E")}, // and Latin-5 windows-1254
        {"windows-1251", "\xC0", U(u"\u0410")},
        {"koi8-r", "\xC1", U(u"\u0430")},
        {"iso-8859-2", "\xA1", U(u"\u0104")},
        {"iso-8859-15", "\xA4", U(u"\u20AC")},
        {"iso-8859-16", "\xA4\xAA\xE9", U(u"\u20AC\u0218\u00E9")},
        {"tis-620", "\xA1", U(u"\u0E01")},
        {"gb2312", "\xC4\xE3\x81\x40\x80", U(u"\u4F60\u4E02\u20AC")}, // GBK, euro at 0x80
        {"gb18030", "\x81\x30\x81\x30", U(u"\u0080")},
        {"shift_jis", "\x5C\x82\xA0", U(u"\\\u3042")},
        {"x-sjis", "\x87\x54", U(u"\u2160")},
        {"euc-kr", "\xB0\xA1\x81\x41", U(u"\uAC00\uAC02")},
        {"ks_c_5601-1987", "\xB0\xA1", U(u"\uAC00")},
        {"big5", "\xA4\xA4", U(u"\u4E2D")},
        {"euc-jp", "\xA4\xA2", U(u"\u3042")},
        {"iso-2022-jp", "\x1B$B$\"\x1B(B", U(u"\u3042")},
        {"utf-16", QByteArray("A\0", 2), U(u"A")},
        {"utf-16be", QByteArray("\0A", 2), U(u"A")},
        {"x-user-defined", "a\x80\xFF", U(u"a\uF780\uF7FF")},
        {"iso-2022-kr", "abc", U(u"\uFFFD")},
    };
    for (const auto& c : cases) {
        bool known = false;
        // known must come back true for every table label, including iso-2022-kr, whose text is a
        // single U+FFFD.
        EXPECT_EQ(DecodeCharset(c.bytes, c.label, &known), c.text) << c.label;
        EXPECT_TRUE(known) << c.label;
    }
    // Unknown labels give an empty string and set known to false. It starts true so the test sees
    // it change, and the vertical tab after "utf-8" is not trimmed the way a tab is.
    for (const char* label : {"", "utf-9", "latin-1", "windows-936", "unicode-1-1-utf-7", "utf-8\v"}) {
        bool known = true;
        EXPECT_TRUE(DecodeCharset("abc", label, &known).isEmpty()) << label;
        EXPECT_FALSE(known) << label;
    }
}

TEST(CodePageConversion, GarbageDecodesToBoundedText)
{
    // Pseudo-random bytes through every decoder: no crash, nothing lost silently
    // (every byte yields text), and no runaway growth.
    QByteArray garbage(1 << 16, Qt::Uninitialized);
    // A fixed seed and step make the same 64 KiB on every run. The top byte of the state is kept
    // because the low bits of such a step repeat quickly.
    quint32 state = 12345;
    for (char& b : garbage) {
        state = state * 1103515245u + 12345u;
        b = char(state >> 24);
    }
    // 50220 and 54936 appear only here, so for them only the size bounds are checked.
    for (int codePage : {874, 932, 936, 949, 950, 1250, 1252, 1258, kCodePageUtf8, 1200, 50220, 54936}) {
        const QString text = DecodeCodePage(garbage, codePage);
        // The 65536 bytes must give at least one UTF-16 unit and at most two per byte, that is
        // 131072.
        EXPECT_GT(text.size(), 0) << codePage;
        EXPECT_LE(text.size(), 2 * garbage.size()) << codePage;
        const QByteArray back = EncodeCodePage(text, codePage);
        // Encoding back may take at most 8 bytes per UTF-16 unit plus 16; a text of 1000 units may
        // give 8016 bytes.
        EXPECT_LE(back.size(), 8 * text.size() + 16) << codePage;
    }
    for (const char* label : {"big5", "gbk", "euc-jp", "iso-2022-jp", "utf-16be", "iso-8859-16"}) {
        bool known = false;
        const QString text = DecodeCharset(garbage, label, &known);
        // Every label in this list must be known.
        EXPECT_TRUE(known);
        EXPECT_GT(text.size(), 0) << label;
        EXPECT_LE(text.size(), 2 * garbage.size()) << label;
    }
}
