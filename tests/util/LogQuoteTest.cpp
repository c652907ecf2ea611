// Names in log lines: control characters shown, long names cut around an ellipsis.

#include "util/LogQuote.h"

#include <gtest/gtest.h>

using namespace tarvel;

TEST(LogQuote, ControlCharactersAreShownAndLongNamesCut)
{
    const QString head = QString(200, u'h');
    const QString tail = QString(200, u't');
    struct Case {
        QString name;
        QString quoted;
    } cases[] = {
        {QStringLiteral("html\\page one.htm"), QStringLiteral("html\\page one.htm")},
        {QStringLiteral("a\rb\nc\td\x01\x7f") + QChar(0x85), QStringLiteral("a\\x0Db\\x0Ac\\x09d\\x01\\x7F\\x85")},
        {QStringLiteral("Gr\u00fc\u00dfe \u65e5\u672c"), QStringLiteral("Gr\u00fc\u00dfe \u65e5\u672c")},
        {QString(kMaxLogNameChars, u'x'), QString(kMaxLogNameChars, u'x')},
        {head + tail, QString(159, u'h') + u'\u2026' + QString(96, u't')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuoteForLog(c.name), c.quoted) << c.name.toStdString();
        EXPECT_LE(QuoteForLog(c.name).size(), kMaxLogNameChars);
    }
    // A name of 60 MB gives a line of a few hundred characters.
    const QString huge(60 * 1000 * 1000, u'n');
    EXPECT_EQ(QuoteForLog(huge).size(), kMaxLogNameChars);
    // A character outside the basic plane is never split.
    const QString wide = QString(158, u'a') + QString::fromUcs4(U"\U0001F600").repeated(100);
    const QString cut = QuoteForLog(wide);
    EXPECT_FALSE(cut.at(cut.indexOf(u'\u2026') - 1).isHighSurrogate());
    EXPECT_FALSE(cut.at(cut.indexOf(u'\u2026') + 1).isLowSurrogate());
}
