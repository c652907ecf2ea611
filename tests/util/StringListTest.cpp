/*
 * Tests the two string lists: text split at CR LF, CR or LF alone and joined again with CR LF;
 * lookup of strings and name=value pairs without regard to case; objects stored beside strings; a
 * tab used as the name-value separator; and sorting.
 */
#include "util/StringList.h"

#include <gtest/gtest.h>

using namespace tarvel;

TEST(StringList, TextJoinsWithCrLfAndSplitsAtEveryLineBreak)
{
    TAnsiStringList list;
    // The text mixes CR LF, lone CR and lone LF, holds one empty line and ends in a break. It
    // yields six lines, with no empty seventh after the final LF.
    list.setText("a\r\nb\rc\nd\r\n\r\ne\n");
    ASSERT_EQ(list.Count(), 6);
    EXPECT_EQ(list[3], "d");
    EXPECT_EQ(list[4], "");
    EXPECT_EQ(list[5], "e");
    EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
    list.setText("");
    EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, IndexOfAndValuesIgnoreCase)
{
    TAnsiStringList list;
    list.Add("Alpha");
    list.AddObject("#SYSTEM", 42);
    EXPECT_EQ(list.IndexOf("#system"), 1);
    EXPECT_EQ(list.Objects(1), 42);
    EXPECT_EQ(list.IndexOf("beta"), -1);

    TAnsiStringList items;
    items.setValue("Caption", "Main=Window");
    items.setValue("Left", "10");
    EXPECT_EQ(items.Values("caption"), "Main=Window");
    items.setValue("CAPTION", "Other");
    EXPECT_EQ(items.Text(), "CAPTION=Other\r\nLeft=10\r\n") << "the line is replaced in place, with the name as given";
    items.setValue("caption", "");
    EXPECT_EQ(items.Text(), "Left=10\r\n") << "an empty value deletes the line";
    EXPECT_EQ(items.Values("Missing"), "");
}

TEST(StringList, TabSeparatorAndCaseInsensitiveStableSort)
{
    TStringList lines;
    lines.setNameValueSeparator(u'\t');
    lines.Add(QStringLiteral("beta\tb.htm"));
    lines.Add(QStringLiteral("Alpha\tz.htm"));
    lines.Add(QStringLiteral("alpha\ta.htm"));
    // Whole lines are compared without regard to case, so "alpha\ta" sorts before "Alpha\tz" on
    // the value's first letter.
    lines.Sort();
    EXPECT_EQ(lines[0], u"alpha\ta.htm");
    EXPECT_EQ(lines[1], u"Alpha\tz.htm");
    EXPECT_EQ(lines[2], u"beta\tb.htm");
    EXPECT_EQ(lines.Values(QStringLiteral("BETA")), u"b.htm");
}
