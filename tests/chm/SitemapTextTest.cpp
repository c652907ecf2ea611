// Character references and percent escapes as they occur in sitemap names and targets.

#include "chm/SitemapText.h"
#include "support/CostGrowth.h"

#include <gtest/gtest.h>

using namespace tarvel;
using tarvel::test::GrowsLinearly;

namespace {

struct EntityCase {
    const char16_t* input;
    const char16_t* expected;
};

void PrintTo(const EntityCase& c, std::ostream* os)
{
    *os << QString::fromUtf16(c.input).toUtf8().toPercentEncoding(" &;#$").toStdString();
}

class Entities : public ::testing::TestWithParam<EntityCase> {};

TEST_P(Entities, Decode)
{
    const EntityCase& c = GetParam();
    EXPECT_EQ(DecodeEntities(QString::fromUtf16(c.input)), QString::fromUtf16(c.expected))
        << QString::fromUtf16(c.input).toStdString();
}

const EntityCase kEntityCases[] = {
    {u"Fish &amp; Chips", u"Fish & Chips"},
    {u"&lt;a&gt; &quot;q&quot; &apos;", u"<a> \"q\" '"},
    // Typographic names that become plain ASCII look-alikes.
    {u"a&nbsp;b", u"a b"},
    {u"it&rsquo;s", u"it's"},
    {u"1&ndash;2", u"1-2"},
    {u"wait&hellip;", u"wait..."},
    {u"wait&HELLIP;", u"wait..."},
    {u"&trade;&euro;&mdash;&Dagger;&permil;&thinsp;", u"\u2122\u20ac\u2014\u2021\u2030\u2009"},
    {u"&OElig;&Scaron;&Yuml;&circ;&tilde;", u"\u0152\u0160\u0178\u02c6\u02dc"},
    // The Latin-1 set from 161 to 255, names compared with case.
    {u"&iexcl;&cent;&shy;&frac34;&Agrave;&ETH;&times;&szlig;&eacute;&divide;&thorn;&yuml;",
     u"\u00a1\u00a2\u00ad\u00be\u00c0\u00d0\u00d7\u00df\u00e9\u00f7\u00fe\u00ff"},
    {u"&Eacute;&eacute;&EACUTE;", u"\u00c9\u00e9&EACUTE;"},
    {u"&AMP;", u"&AMP;"},
    // Names not decoded: unknown, too long, empty, without ";".
    {u"x &notanentity; y", u"x &notanentity; y"},
    {u"&bogus;", u"&bogus;"},
    {u"&;", u"&;"},
    {u"a & b", u"a & b"},
    {u"&amp", u"&amp"},
    {u"&&amp;", u"&&"},
    // Numeric references, decimal and hexadecimal.
    {u"&#65;&#x42;&#X43;&#$44;&#0x45;", u"ABCDE"},
    {u"&#233;&#xe9;", u"\u00e9\u00e9"},
    {u"&#8364;", u"\u20ac"},
    {u"&#65536;", u"\U00010000"},
    {u"&#x;&#12a;&#;&#-1;", u"&#x;&#12a;&#;&#-1;"},
    {u"&#123456;", u"&#123456;"},
    {u"&#0;&#xD800;", u"\ufffd\ufffd"},
    // Line breaks: CR LF and LF LF give one blank, CR CR two.
    {u"a\r\nb", u"a b"},
    {u"a\n\nb", u"a b"},
    {u"a\r\rb", u"a  b"},
    {u"a\n\rb", u"a  b"},
    {u"a\rb\nc", u"a b c"},
    {u"\u65e5\u672c &amp; \u00e9", u"\u65e5\u672c & \u00e9"},
};

INSTANTIATE_TEST_SUITE_P(Table, Entities, ::testing::ValuesIn(kEntityCases));

struct PercentCase {
    QByteArray input;
    QByteArray expected;
};

void PrintTo(const PercentCase& c, std::ostream* os)
{
    for (char ch : c.input) {
        if (ch > ' ' && ch < 0x7f)
            *os << ch;
        else
            *os << "\\x" << QByteArray(1, ch).toHex().toStdString();
    }
}

class PercentEscapes : public ::testing::TestWithParam<PercentCase> {};

TEST_P(PercentEscapes, Decode)
{
    const PercentCase& c = GetParam();
    EXPECT_EQ(DecodePercentEscapes(c.input), c.expected) << c.input.toStdString();
}

const PercentCase kPercentCases[] = {
    {"html/a%20b.htm", "html/a b.htm"},
    {"%41%62%7e", "Ab~"},
    {"%2520", "%20"},
    {"100%", "100%"},
    {"a%4", QByteArray("a\x04")},
    {"%4g", "%4g"},
    {"%zz%", "%zz%"},
    {"%00x", "%00x"},
    {"%-1", "%-1"},
    // Every escape is a byte of its own: the two bytes of a double-byte or UTF-8
    // character come out intact, and bytes no code page defines are kept.
    {"%C3%A9", "\xC3\xA9"},
    {"%82%A0.htm", "\x82\xA0.htm"},
    {"%81", "\x81"},
    {"%ff%FF", "\xFF\xFF"},
    {"\xE6\x97\xA5%20", "\xE6\x97\xA5 "},
};

INSTANTIATE_TEST_SUITE_P(Table, PercentEscapes, ::testing::ValuesIn(kPercentCases));

// An "&" looking ahead for a ";" far away, or a "%" copying what follows it, would
// make the walk quadratic.
TEST(SitemapText, LongInputsStayLinear)
{
    const auto ampersands = [](qsizetype n) { return QString(n, u'&') + u';'; };
    EXPECT_EQ(DecodeEntities(ampersands(1000)), ampersands(1000));
    EXPECT_TRUE(GrowsLinearly(20000, ampersands, DecodeEntities)) << "entities";
    const auto percents = [](qsizetype n) { return QByteArray(n, '%'); };
    EXPECT_EQ(DecodePercentEscapes(percents(1000)), percents(1000));
    EXPECT_TRUE(GrowsLinearly(20000, percents, DecodePercentEscapes)) << "percent escapes";
}

} // namespace
