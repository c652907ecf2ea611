/*
 * Checks how the locale set through LocaleEnvironment turns into a default LCID and ANSI code
 * page, and how LCIDs that match no entry fall back to that code page. It also covers the order in
 * which LC_ALL, LC_CTYPE and LANG are read, and the charset number of each code page. The last
 * test requires a converter for every code page in the LcidEntries table.
 */
#include "util/CodePages.h"
#include "util/LcidTable.h"

#include "support/LocaleEnvironment.h"

#include <gtest/gtest.h>

using namespace tarvel;
using tarvel::test::LocaleEnvironment;

TEST(CodePageLocale, UnknownLcidsFollowTheUsersLocale)
{
    for (const char* locale : {"ru_RU.UTF-8", "ja_JP.UTF-8"}) {
        const LocaleEnvironment env(locale);
        // The expected code page comes from SystemAnsiCodePage itself. Requiring it to differ from
        // 1252 makes sure the locale really changed it, so the fallback below is not confused with
        // the default.
        const int expected = SystemAnsiCodePage();
        EXPECT_NE(expected, 1252) << locale;
        // Neutral, system-default, custom and nonexistent sublanguages, reserved bits.
        for (quint32 lcid : {0x0000u, 0x0400u, 0x0800u, 0x1000u, 0x0C11u, 0x7777u, 0x00FFu, 0x100409u})
            EXPECT_EQ(CodePageFromLCID(lcid), expected) << locale << " " << std::hex << lcid;
    }
}

// The territory picks the sublanguage (zh_CN gives 0x0804, zh_TW 0x0404), and an @ modifier can
// pick the script (sr_RS@latin gives 1250, sr_RS 1251). The charset in the name does not decide
// the code page: ru_RU.KOI8-R gives 1251. A territory with no entry of its own, like de_BE, takes
// the language's LCID, and C, POSIX, empty and unknown locales give 0x0409 with 1252.
TEST(CodePageLocale, UsersLocaleGivesLcidAndAnsiCodePage)
{
    const struct {
        const char* lcAll;
        quint32 lcid;
        int codePage;
    } cases[] = {
        {"ja_JP.UTF-8", 0x0411, 932},
        {"zh_CN.UTF-8", 0x0804, 936},
        {"zh_SG.GBK", 0x1004, 936},
        {"zh_TW.Big5", 0x0404, 950},
        {"zh_HK.UTF-8", 0x0C04, 950},
        {"zh", 0x0804, 936},
        {"ko_KR.EUC-KR", 0x0412, 949},
        {"th_TH.UTF-8", 0x041E, 874},
        {"vi_VN", 0x042A, 1258},
        {"de_DE@euro", 0x0407, 1252},
        {"de", 0x0407, 1252},
        {"de_BE.UTF-8", 0x0407, 1252},
        {"en_GB.UTF-8", 0x0809, 1252},
        {"pt_PT.UTF-8", 0x0816, 1252},
        {"es_ES.UTF-8", 0x0C0A, 1252},
        {"ca_ES.UTF-8@valencia", 0x0803, 1252},
        {"nb_NO.UTF-8", 0x0414, 1252},
        {"no_NO", 0x0414, 1252},
        {"ru_RU.KOI8-R", 0x0419, 1251},
        {"uk_UA.UTF-8", 0x0422, 1251},
        {"bg_BG", 0x0402, 1251},
        {"sr_RS", 0x281A, 1251},
        {"sr_RS@latin", 0x241A, 1250},
        {"sr_ME.UTF-8", 0x301A, 1251},
        {"uz_UZ.UTF-8", 0x0443, 1254},
        {"uz_UZ@cyrillic", 0x0843, 1251},
        {"az_AZ", 0x042C, 1254},
        {"pl_PL.UTF-8", 0x0415, 1250},
        {"hr_HR", 0x041A, 1250},
        {"el_GR.UTF-8", 0x0408, 1253},
        {"tr_TR.UTF-8", 0x041F, 1254},
        {"he_IL.UTF-8", 0x040D, 1255},
        {"ar_EG.UTF-8", 0x0C01, 1256},
        {"fa_IR", 0x0429, 1256},
        {"lt_LT.UTF-8", 0x0427, 1257},
        {"et_EE", 0x0425, 1257},
        // Unicode-only languages cannot be the system locale; Windows then keeps 1252.
        {"hi_IN.UTF-8", 0x0439, 1252},
        {"hy_AM", 0x042B, 1252},
        {"C", 0x0409, 1252},
        {"C.UTF-8", 0x0409, 1252},
        {"POSIX", 0x0409, 1252},
        {"", 0x0409, 1252},
        {"xx_YY.UTF-8", 0x0409, 1252},
        {"en_US.UTF-8", 0x0409, 1252},
    };
    for (const auto& c : cases) {
        const LocaleEnvironment env(c.lcAll);
        EXPECT_EQ(SystemDefaultLCID(), c.lcid) << c.lcAll;
        EXPECT_EQ(SystemAnsiCodePage(), c.codePage) << c.lcAll;
    }
}

// The arguments are LC_ALL, LC_CTYPE and LANG in that order. An empty value is passed over, so the
// first non-empty one decides.
TEST(CodePageLocale, LocaleVariablesTakeTurns)
{
    {
        const LocaleEnvironment env("", "ko_KR.UTF-8", "ja_JP.UTF-8");
        EXPECT_EQ(SystemAnsiCodePage(), 949) << "LC_CTYPE before LANG";
    }
    {
        const LocaleEnvironment env("", "", "ja_JP.UTF-8");
        EXPECT_EQ(SystemAnsiCodePage(), 932) << "LANG last";
    }
    {
        const LocaleEnvironment env("ru_RU.UTF-8", "ko_KR.UTF-8", "ja_JP.UTF-8");
        EXPECT_EQ(SystemAnsiCodePage(), 1251) << "LC_ALL first";
    }
}

// Code pages without a charset of their own, here 65001, 0 and 437, give 0, the same as 1252.
TEST(CodePageLocale, CharsetOfCodePage)
{
    const struct {
        int codePage;
        int charset;
    } cases[] = {
        {1252, 0},   {1250, 238}, {1251, 204}, {1253, 161}, {1254, 162}, {1255, 177},
        {1256, 178}, {1257, 186}, {1258, 163}, {874, 222},  {932, 128},  {936, 134},
        {949, 129},  {950, 136},  {65001, 0},  {0, 0},      {437, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CharsetFromCodePage(c.codePage), c.charset) << c.codePage;
    // 0x0411 has code page 932 in the locale table above, and 128 agrees with
    // CharsetFromCodePage(932).
    EXPECT_EQ(CharsetFromLCID(0x0411), 128);
    EXPECT_EQ(CharsetFromLCID(0x0804), 134);
}

TEST(CodePageLocale, EveryAnsiCodePageOfTheTableConverts)
{
    for (const LcidEntry& e : LcidEntries()) {
        // Entries with code page 0 have nothing to convert and are skipped.
        if (e.codePage != 0) {
            EXPECT_TRUE(CodePageAvailable(e.codePage)) << std::hex << e.lcid << std::dec << " " << e.codePage;
        }
    }
    // The size check keeps an empty or cut-short table from passing the loop.
    EXPECT_GT(LcidEntries().size(), 400u);
}
