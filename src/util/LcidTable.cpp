/*
 * Holds Windows' locale identifiers in one constant array sorted by LCID, each with its default
 * ANSI code page and language tag, and answers lookups against it. A compile-time check keeps the
 * array strictly ascending, and FindLcid's binary search relies on that order. CodePageFromLCID
 * drops the sort-order bits and looks up the language identifier. It falls back to
 * SystemAnsiCodePage when reserved bits are set or the identifier is unknown. CharsetFromLCID
 * feeds that result into CharsetFromCodePage's fixed pairs of code page and character set.
 * LcidEntries hands the whole array to LcidForLocale, which scores every tag, while FindLcid
 * serves single lookups, CurrentLocale's among them.
 */
#include "util/LcidTable.h"

#include "util/CodePages.h"

#include <algorithm>
#include <array>

namespace tarvel {

namespace {

// Windows' locale identifiers and their LOCALE_IDEFAULTANSICODEPAGE, neutral
// (language or language-script only) and specific locales alike. The code page
// follows language and script: Cyrillic-script variants of Serbian, Bosnian,
// Azeri, Uzbek and Mongolian use 1251, their Latin-script variants 1250 or 1254.
// Kazakh is listed with 1251, the value of the Windows versions that help files
// were compiled on; later versions call it Unicode-only, which would decode a
// Kazakh help file's Cyrillic bytes with the wrong code page.
constexpr LcidEntry kLcids[] = {
    {0x0001, 1256, "ar"}, {0x0002, 1251, "bg"}, {0x0003, 1252, "ca"}, {0x0004, 936, "zh-Hans"},
    {0x0005, 1250, "cs"}, {0x0006, 1252, "da"}, {0x0007, 1252, "de"}, {0x0008, 1253, "el"},
    {0x0009, 1252, "en"}, {0x000A, 1252, "es"}, {0x000B, 1252, "fi"}, {0x000C, 1252, "fr"},
    {0x000D, 1255, "he"}, {0x000E, 1250, "hu"}, {0x000F, 1252, "is"}, {0x0010, 1252, "it"},
    {0x0011, 932, "ja"}, {0x0012, 949, "ko"}, {0x0013, 1252, "nl"}, {0x0014, 1252, "no"},
    {0x0015, 1250, "pl"}, {0x0016, 1252, "pt"}, {0x0017, 1252, "rm"}, {0x0018, 1250, "ro"},
    {0x0019, 1251, "ru"}, {0x001A, 1250, "hr"}, {0x001B, 1250, "sk"}, {0x001C, 1250, "sq"},
    {0x001D, 1252, "sv"}, {0x001E, 874, "th"}, {0x001F, 1254, "tr"}, {0x0020, 1256, "ur"},
    {0x0021, 1252, "id"}, {0x0022, 1251, "uk"}, {0x0023, 1251, "be"}, {0x0024, 1250, "sl"},
    {0x0025, 1257, "et"}, {0x0026, 1257, "lv"}, {0x0027, 1257, "lt"}, {0x0028, 1251, "tg"},
    {0x0029, 1256, "fa"}, {0x002A, 1258, "vi"}, {0x002B, 0, "hy"}, {0x002C, 1254, "az"},
    {0x002D, 1252, "eu"}, {0x002E, 1252, "hsb"}, {0x002F, 1251, "mk"}, {0x0030, 0, "st"},
    {0x0031, 0, "ts"}, {0x0032, 1252, "tn"}, {0x0033, 0, "ve"}, {0x0034, 1252, "xh"}, {0x0035, 1252, "zu"},
    {0x0036, 1252, "af"}, {0x0037, 0, "ka"}, {0x0038, 1252, "fo"}, {0x0039, 0, "hi"}, {0x003A, 0, "mt"},
    {0x003B, 1252, "se"}, {0x003C, 1252, "ga"}, {0x003D, 0, "yi"}, {0x003E, 1252, "ms"},
    {0x003F, 1251, "kk"}, {0x0040, 1251, "ky"}, {0x0041, 1252, "sw"}, {0x0042, 1250, "tk"},
    {0x0043, 1254, "uz"}, {0x0044, 1251, "tt"}, {0x0045, 0, "bn"}, {0x0046, 0, "pa"}, {0x0047, 0, "gu"},
    {0x0048, 0, "or"}, {0x0049, 0, "ta"}, {0x004A, 0, "te"}, {0x004B, 0, "kn"}, {0x004C, 0, "ml"},
    {0x004D, 0, "as"}, {0x004E, 0, "mr"}, {0x004F, 0, "sa"}, {0x0050, 1251, "mn"}, {0x0051, 0, "bo"},
    {0x0052, 1252, "cy"}, {0x0053, 0, "km"}, {0x0054, 0, "lo"}, {0x0055, 0, "my"}, {0x0056, 1252, "gl"},
    {0x0057, 0, "kok"}, {0x0058, 0, "mni"}, {0x0059, 1256, "sd"}, {0x005A, 0, "syr"}, {0x005B, 0, "si"},
    {0x005C, 0, "chr"}, {0x005D, 1252, "iu"}, {0x005E, 0, "am"}, {0x005F, 1252, "tzm"}, {0x0060, 0, "ks"},
    {0x0061, 0, "ne"}, {0x0062, 1252, "fy"}, {0x0063, 0, "ps"}, {0x0064, 1252, "fil"}, {0x0065, 0, "dv"},
    {0x0066, 1252, "bin"}, {0x0067, 1252, "ff"}, {0x0068, 1252, "ha"}, {0x0069, 1252, "ibb"},
    {0x006A, 1252, "yo"}, {0x006B, 1252, "quz"}, {0x006C, 1252, "nso"}, {0x006D, 1251, "ba"},
    {0x006E, 1252, "lb"}, {0x006F, 1252, "kl"}, {0x0070, 1252, "ig"}, {0x0071, 1252, "kr"},
    {0x0072, 0, "om"}, {0x0073, 0, "ti"}, {0x0074, 1252, "gn"}, {0x0075, 1252, "haw"},
    {0x0076, 1252, "la"}, {0x0077, 0, "so"}, {0x0078, 0, "ii"}, {0x0079, 1252, "pap"},
    {0x007A, 1252, "arn"}, {0x007C, 1252, "moh"}, {0x007E, 1252, "br"}, {0x007F, 1252, ""},
    {0x0080, 1256, "ug"}, {0x0081, 0, "mi"}, {0x0082, 1252, "oc"}, {0x0083, 1252, "co"},
    {0x0084, 1252, "gsw"}, {0x0085, 1251, "sah"}, {0x0086, 1252, "quc"}, {0x0087, 1252, "rw"},
    {0x0088, 1252, "wo"}, {0x008C, 1256, "prs"}, {0x0091, 1252, "gd"}, {0x0092, 1256, "ku"},
    {0x0401, 1256, "ar-SA"}, {0x0402, 1251, "bg-BG"}, {0x0403, 1252, "ca-ES"}, {0x0404, 950, "zh-TW"},
    {0x0405, 1250, "cs-CZ"}, {0x0406, 1252, "da-DK"}, {0x0407, 1252, "de-DE"}, {0x0408, 1253, "el-GR"},
    {0x0409, 1252, "en-US"}, {0x040A, 1252, "es-ES_tradnl"}, {0x040B, 1252, "fi-FI"},
    {0x040C, 1252, "fr-FR"}, {0x040D, 1255, "he-IL"}, {0x040E, 1250, "hu-HU"}, {0x040F, 1252, "is-IS"},
    {0x0410, 1252, "it-IT"}, {0x0411, 932, "ja-JP"}, {0x0412, 949, "ko-KR"}, {0x0413, 1252, "nl-NL"},
    {0x0414, 1252, "nb-NO"}, {0x0415, 1250, "pl-PL"}, {0x0416, 1252, "pt-BR"}, {0x0417, 1252, "rm-CH"},
    {0x0418, 1250, "ro-RO"}, {0x0419, 1251, "ru-RU"}, {0x041A, 1250, "hr-HR"}, {0x041B, 1250, "sk-SK"},
    {0x041C, 1250, "sq-AL"}, {0x041D, 1252, "sv-SE"}, {0x041E, 874, "th-TH"}, {0x041F, 1254, "tr-TR"},
    {0x0420, 1256, "ur-PK"}, {0x0421, 1252, "id-ID"}, {0x0422, 1251, "uk-UA"}, {0x0423, 1251, "be-BY"},
    {0x0424, 1250, "sl-SI"}, {0x0425, 1257, "et-EE"}, {0x0426, 1257, "lv-LV"}, {0x0427, 1257, "lt-LT"},
    {0x0428, 1251, "tg-Cyrl-TJ"}, {0x0429, 1256, "fa-IR"}, {0x042A, 1258, "vi-VN"}, {0x042B, 0, "hy-AM"},
    {0x042C, 1254, "az-Latn-AZ"}, {0x042D, 1252, "eu-ES"}, {0x042E, 1252, "hsb-DE"},
    {0x042F, 1251, "mk-MK"}, {0x0430, 0, "st-ZA"}, {0x0431, 0, "ts-ZA"}, {0x0432, 1252, "tn-ZA"},
    {0x0433, 0, "ve-ZA"}, {0x0434, 1252, "xh-ZA"}, {0x0435, 1252, "zu-ZA"}, {0x0436, 1252, "af-ZA"},
    {0x0437, 0, "ka-GE"}, {0x0438, 1252, "fo-FO"}, {0x0439, 0, "hi-IN"}, {0x043A, 0, "mt-MT"},
    {0x043B, 1252, "se-NO"}, {0x043C, 1252, "gd-GB_legacy"}, {0x043D, 0, "yi-001"},
    {0x043E, 1252, "ms-MY"}, {0x043F, 1251, "kk-KZ"}, {0x0440, 1251, "ky-KG"}, {0x0441, 1252, "sw-KE"},
    {0x0442, 1250, "tk-TM"}, {0x0443, 1254, "uz-Latn-UZ"}, {0x0444, 1251, "tt-RU"}, {0x0445, 0, "bn-IN"},
    {0x0446, 0, "pa-IN"}, {0x0447, 0, "gu-IN"}, {0x0448, 0, "or-IN"}, {0x0449, 0, "ta-IN"},
    {0x044A, 0, "te-IN"}, {0x044B, 0, "kn-IN"}, {0x044C, 0, "ml-IN"}, {0x044D, 0, "as-IN"},
    {0x044E, 0, "mr-IN"}, {0x044F, 0, "sa-IN"}, {0x0450, 1251, "mn-MN"}, {0x0451, 0, "bo-CN"},
    {0x0452, 1252, "cy-GB"}, {0x0453, 0, "km-KH"}, {0x0454, 0, "lo-LA"}, {0x0455, 0, "my-MM"},
    {0x0456, 1252, "gl-ES"}, {0x0457, 0, "kok-IN"}, {0x0458, 0, "mni-IN"}, {0x0459, 0, "sd-Deva-IN"},
    {0x045A, 0, "syr-SY"}, {0x045B, 0, "si-LK"}, {0x045C, 0, "chr-Cher-US"}, {0x045D, 0, "iu-Cans-CA"},
    {0x045E, 0, "am-ET"}, {0x045F, 1256, "tzm-Arab-MA"}, {0x0460, 0, "ks-Arab"}, {0x0461, 0, "ne-NP"},
    {0x0462, 1252, "fy-NL"}, {0x0463, 0, "ps-AF"}, {0x0464, 1252, "fil-PH"}, {0x0465, 0, "dv-MV"},
    {0x0466, 1252, "bin-NG"}, {0x0467, 1252, "ff-NG"}, {0x0468, 1252, "ha-Latn-NG"},
    {0x0469, 1252, "ibb-NG"}, {0x046A, 1252, "yo-NG"}, {0x046B, 1252, "quz-BO"}, {0x046C, 1252, "nso-ZA"},
    {0x046D, 1251, "ba-RU"}, {0x046E, 1252, "lb-LU"}, {0x046F, 1252, "kl-GL"}, {0x0470, 1252, "ig-NG"},
    {0x0471, 1252, "kr-NG"}, {0x0472, 0, "om-ET"}, {0x0473, 0, "ti-ET"}, {0x0474, 1252, "gn-PY"},
    {0x0475, 1252, "haw-US"}, {0x0476, 1252, "la-001"}, {0x0477, 0, "so-SO"}, {0x0478, 0, "ii-CN"},
    {0x0479, 1252, "pap-029"}, {0x047A, 1252, "arn-CL"}, {0x047C, 1252, "moh-CA"}, {0x047E, 1252, "br-FR"},
    {0x0480, 1256, "ug-CN"}, {0x0481, 0, "mi-NZ"}, {0x0482, 1252, "oc-FR"}, {0x0483, 1252, "co-FR"},
    {0x0484, 1252, "gsw-FR"}, {0x0485, 1251, "sah-RU"}, {0x0486, 1252, "quc-Latn-GT"},
    {0x0487, 1252, "rw-RW"}, {0x0488, 1252, "wo-SN"}, {0x048C, 1256, "prs-AF"}, {0x0491, 1252, "gd-GB"},
    {0x0492, 1256, "ku-Arab-IQ"}, {0x0501, 1250, "qps-ploc"}, {0x05FE, 932, "qps-ploca"},
    {0x0801, 1256, "ar-IQ"}, {0x0803, 1252, "ca-ES-valencia"}, {0x0804, 936, "zh-CN"},
    {0x0807, 1252, "de-CH"}, {0x0809, 1252, "en-GB"}, {0x080A, 1252, "es-MX"}, {0x080C, 1252, "fr-BE"},
    {0x0810, 1252, "it-CH"}, {0x0812, 949, "ko-KR_johab"}, {0x0813, 1252, "nl-BE"},
    {0x0814, 1252, "nn-NO"}, {0x0816, 1252, "pt-PT"}, {0x0818, 1250, "ro-MD"}, {0x0819, 1251, "ru-MD"},
    {0x081A, 1250, "sr-Latn-CS"}, {0x081D, 1252, "sv-FI"}, {0x0820, 1256, "ur-IN"},
    {0x0827, 1257, "lt-LT_classic"}, {0x082C, 1251, "az-Cyrl-AZ"}, {0x082E, 1252, "dsb-DE"},
    {0x0832, 1252, "tn-BW"}, {0x083B, 1252, "se-SE"}, {0x083C, 1252, "ga-IE"}, {0x083E, 1252, "ms-BN"},
    {0x0843, 1251, "uz-Cyrl-UZ"}, {0x0845, 0, "bn-BD"}, {0x0846, 1256, "pa-Arab-PK"}, {0x0849, 0, "ta-LK"},
    {0x0850, 0, "mn-Mong-CN"}, {0x0851, 0, "bo-BT"}, {0x0859, 1256, "sd-Arab-PK"},
    {0x085D, 1252, "iu-Latn-CA"}, {0x085F, 1252, "tzm-Latn-DZ"}, {0x0860, 0, "ks-Deva-IN"},
    {0x0861, 0, "ne-IN"}, {0x0867, 1252, "ff-Latn-SN"}, {0x086B, 1252, "quz-EC"}, {0x0873, 0, "ti-ER"},
    {0x0901, 1252, "qps-Latn-x-sh"}, {0x09FF, 1256, "qps-plocm"}, {0x0C01, 1256, "ar-EG"},
    {0x0C04, 950, "zh-HK"}, {0x0C07, 1252, "de-AT"}, {0x0C09, 1252, "en-AU"}, {0x0C0A, 1252, "es-ES"},
    {0x0C0C, 1252, "fr-CA"}, {0x0C1A, 1251, "sr-Cyrl-CS"}, {0x0C3B, 1252, "se-FI"},
    {0x0C50, 0, "mn-Mong-MN"}, {0x0C51, 0, "dz-BT"}, {0x0C6B, 1252, "quz-PE"}, {0x1001, 1256, "ar-LY"},
    {0x1004, 936, "zh-SG"}, {0x1007, 1252, "de-LU"}, {0x1009, 1252, "en-CA"}, {0x100A, 1252, "es-GT"},
    {0x100C, 1252, "fr-CH"}, {0x101A, 1250, "hr-BA"}, {0x103B, 1252, "smj-NO"}, {0x105F, 0, "tzm-Tfng-MA"},
    {0x1401, 1256, "ar-DZ"}, {0x1404, 950, "zh-MO"}, {0x1407, 1252, "de-LI"}, {0x1409, 1252, "en-NZ"},
    {0x140A, 1252, "es-CR"}, {0x140C, 1252, "fr-LU"}, {0x141A, 1250, "bs-Latn-BA"},
    {0x143B, 1252, "smj-SE"}, {0x1801, 1256, "ar-MA"}, {0x1809, 1252, "en-IE"}, {0x180A, 1252, "es-PA"},
    {0x180C, 1252, "fr-MC"}, {0x181A, 1250, "sr-Latn-BA"}, {0x183B, 1252, "sma-NO"},
    {0x1C01, 1256, "ar-TN"}, {0x1C09, 1252, "en-ZA"}, {0x1C0A, 1252, "es-DO"}, {0x1C0C, 1252, "fr-029"},
    {0x1C1A, 1251, "sr-Cyrl-BA"}, {0x1C3B, 1252, "sma-SE"}, {0x2001, 1256, "ar-OM"},
    {0x2009, 1252, "en-JM"}, {0x200A, 1252, "es-VE"}, {0x200C, 1252, "fr-RE"},
    {0x201A, 1251, "bs-Cyrl-BA"}, {0x203B, 1252, "sms-FI"}, {0x2401, 1256, "ar-YE"},
    {0x2409, 1252, "en-029"}, {0x240A, 1252, "es-CO"}, {0x240C, 1252, "fr-CD"},
    {0x241A, 1250, "sr-Latn-RS"}, {0x243B, 1252, "smn-FI"}, {0x2801, 1256, "ar-SY"},
    {0x2809, 1252, "en-BZ"}, {0x280A, 1252, "es-PE"}, {0x280C, 1252, "fr-SN"},
    {0x281A, 1251, "sr-Cyrl-RS"}, {0x2C01, 1256, "ar-JO"}, {0x2C09, 1252, "en-TT"},
    {0x2C0A, 1252, "es-AR"}, {0x2C0C, 1252, "fr-CM"}, {0x2C1A, 1250, "sr-Latn-ME"},
    {0x3001, 1256, "ar-LB"}, {0x3009, 1252, "en-ZW"}, {0x300A, 1252, "es-EC"}, {0x300C, 1252, "fr-CI"},
    {0x301A, 1251, "sr-Cyrl-ME"}, {0x3401, 1256, "ar-KW"}, {0x3409, 1252, "en-PH"},
    {0x340A, 1252, "es-CL"}, {0x340C, 1252, "fr-ML"}, {0x3801, 1256, "ar-AE"}, {0x3809, 1252, "en-ID"},
    {0x380A, 1252, "es-UY"}, {0x380C, 1252, "fr-MA"}, {0x3C01, 1256, "ar-BH"}, {0x3C09, 1252, "en-HK"},
    {0x3C0A, 1252, "es-PY"}, {0x3C0C, 1252, "fr-HT"}, {0x4001, 1256, "ar-QA"}, {0x4009, 1252, "en-IN"},
    {0x400A, 1252, "es-BO"}, {0x4409, 1252, "en-MY"}, {0x440A, 1252, "es-SV"}, {0x4809, 1252, "en-SG"},
    {0x480A, 1252, "es-HN"}, {0x4C09, 1252, "en-AE"}, {0x4C0A, 1252, "es-NI"}, {0x5009, 1252, "en-BH"},
    {0x500A, 1252, "es-PR"}, {0x5409, 1252, "en-EG"}, {0x540A, 1252, "es-US"}, {0x5809, 1252, "en-JO"},
    {0x580A, 1252, "es-419"}, {0x5C09, 1252, "en-KW"}, {0x5C0A, 1252, "es-CU"}, {0x6009, 1252, "en-TR"},
    {0x6409, 1252, "en-YE"}, {0x641A, 1251, "bs-Cyrl"}, {0x681A, 1250, "bs-Latn"},
    {0x6C1A, 1251, "sr-Cyrl"}, {0x701A, 1250, "sr-Latn"}, {0x703B, 1252, "smn"}, {0x742C, 1251, "az-Cyrl"},
    {0x743B, 1252, "sms"}, {0x7804, 936, "zh"}, {0x7814, 1252, "nn"}, {0x781A, 1250, "bs"},
    {0x782C, 1254, "az-Latn"}, {0x783B, 1252, "sma"}, {0x7843, 1251, "uz-Cyrl"}, {0x7850, 1251, "mn-Cyrl"},
    {0x785D, 0, "iu-Cans"}, {0x785F, 0, "tzm-Tfng"}, {0x7C04, 950, "zh-Hant"}, {0x7C14, 1252, "nb"},
    {0x7C1A, 1250, "sr"}, {0x7C28, 1251, "tg-Cyrl"}, {0x7C2E, 1252, "dsb"}, {0x7C3B, 1252, "smj"},
    {0x7C43, 1254, "uz-Latn"}, {0x7C46, 1256, "pa-Arab"}, {0x7C50, 0, "mn-Mong"},
    {0x7C59, 1256, "sd-Arab"}, {0x7C5C, 0, "chr-Cher"}, {0x7C5D, 1252, "iu-Latn"},
    {0x7C5F, 1252, "tzm-Latn"}, {0x7C67, 1252, "ff-Latn"}, {0x7C68, 1252, "ha-Latn"},
    {0x7C86, 1252, "quc-Latn"}, {0x7C92, 1256, "ku-Arab"}, {0xE40C, 1252, "fr-015"},
};

// True only when each LCID is strictly greater than the one before it, which rules out both
// disorder and duplicates in one pass; being constexpr, it runs while compiling.
constexpr bool SortedAndUnique()
{
    // Starts at 1 so that each step compares an entry with the one before it.
    for (std::size_t i = 1; i < std::size(kLcids); ++i) {
        // Using >= rather than > also fails on two rows with the same LCID, such as a second
        // 0x0409, which lower_bound would otherwise hide behind the first.
        if (kLcids[i - 1].lcid >= kLcids[i].lcid)
            return false;
    }
    return true;
}
// An entry added out of order, such as 0x0410 placed before 0x0409, stops the build here instead
// of making FindLcid miss entries at run time.
static_assert(SortedAndUnique(), "FindLcid searches kLcids by halving");

} // namespace

// The span views the static array itself, so it stays valid for the whole program; LcidForLocale
// walks it in table order and keeps the first entry on equal scores, so ties go to the lower LCID.
std::span<const LcidEntry> LcidEntries()
{
    // The span's size follows std::size(kLcids), so rows added to the table show up in every scan
    // without further change.
    return kLcids;
}

const LcidEntry* FindLcid(quint16 lcid)
{
    // lower_bound halves the sorted array down to the first entry whose lcid is not below the
    // wanted one: for 0x0409 that is the en-US row, and for 0x007B, which the table lacks, it
    // lands on 0x007C.
    const auto it = std::lower_bound(std::begin(kLcids), std::end(kLcids), lcid,
                                     [](const LcidEntry& e, quint16 id) { return e.lcid < id; });
    // A hit needs both an iterator in range and an exact match, so 0x007B yields nullptr, and so
    // does any identifier above 0xE40C, where the iterator is end.
    return it != std::end(kLcids) && it->lcid == lcid ? &*it : nullptr;
}

// Gives the ANSI code page an LCID names, or the user's locale's code page when the identifier
// cannot be used; a listed Unicode-only language such as 0x042B (hy-AM) returns its 0 as it
// stands, not the fallback.
int CodePageFromLCID(quint32 lcid)
{
    // Bits 16 to 19 select a sort order; bits above them are reserved.
    if (lcid > 0xFFFFF)
        return SystemAnsiCodePage();
    // Only the low 16 bits, the language identifier, take part: 0x00010407 looks up 0x0407 (de-DE)
    // and returns 1252, whatever sort order bits 16 to 19 chose.
    const LcidEntry* entry = FindLcid(quint16(lcid & 0xFFFF));
    // Identifiers missing from the table, such as 0x007B, take SystemAnsiCodePage, which reads the
    // locale variables again on each call, so the result can change while the program runs.
    return entry ? entry->codePage : SystemAnsiCodePage();
}

// Maps a code page to its character set by a linear scan of 16 pairs; any code page not listed,
// including 0 for Unicode-only languages and 65001, gets kAnsiCharset.
int CharsetFromCodePage(int codePage)
{
    // The character sets Windows pairs with its ANSI code pages.
    struct Pair {
        int codePage;
        int charset;
    };
    // The count 16 must match the pairs given: one pair too many fails to compile, but if a pair
    // is removed without lowering 16, a trailing {0, 0} is value-initialised and maps code page 0
    // to charset 0 instead of kAnsiCharset.
    static constexpr std::array<Pair, 16> kCharsets{{
        {1252, kAnsiCharset}, {1250, 238}, {1251, 204}, {1253, 161}, {1254, 162}, {1255, 177},
        {1256, 178}, {1257, 186}, {1258, 163}, {874, 222}, {932, 128}, {936, 134}, {949, 129},
        {950, 136}, {1361, 130}, {42, 2},
    }};
    // The first match wins; no code page appears twice in the list, so the order of the pairs does
    // not change any result.
    for (const Pair& p : kCharsets) {
        if (p.codePage == codePage)
            return p.charset;
    }
    // 1252 is listed with kAnsiCharset too, so it gives the same character set as an unknown page;
    // only the other 15 pairs change anything.
    return kAnsiCharset;
}

// Chains the two lookups: 0x0419 (ru-RU) gives code page 1251 and then charset 204, while 0x042B
// (hy-AM) gives code page 0, which no pair lists, so it gets kAnsiCharset.
int CharsetFromLCID(quint32 lcid)
{
    // An unknown LCID's character set follows the locale variables through the fallback: with
    // LANG=ru_RU, 0x007B maps to ru-RU's 1251 and so to 204.
    return CharsetFromCodePage(CodePageFromLCID(lcid));
}

} // namespace tarvel
