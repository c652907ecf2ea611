// The manual pages against the programs' own usage texts: every option that
// "tarvel --help" or "chminfo --help" prints has an entry under OPTIONS in its
// page, so that an option added to a program without its page fails here.
// (InstallTest renders the installed pages.)

#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace tarvel::test;

namespace {

// The options a text names: words that begin with "-" or "--" after a blank, a
// bracket, a bar or the start of a line.
QSet<QString> optionsIn(const QString& text)
{
    static const QRegularExpression option(QStringLiteral(R"((?:^|[\s\[|(,])(--?[A-Za-z][A-Za-z-]*))"),
                                           QRegularExpression::MultilineOption);
    QSet<QString> found;
    for (auto it = option.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured(1));
    return found;
}

// The options of a manual page's entries under OPTIONS: the tag lines that
// follow .TP or .TQ, with roff's "\-" read as "-" and its font changes dropped.
QSet<QString> pageOptions(const QString& page)
{
    static const QRegularExpression font(QStringLiteral(R"(\\f[BIRP])"));
    const QStringList lines = page.split(u'\n');
    QString tags;
    bool inOptions = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String(".SH ")))
            inOptions = lines[i].trimmed() == u".SH OPTIONS";
        const bool tag = lines[i].startsWith(QLatin1String(".TP")) || lines[i].startsWith(QLatin1String(".TQ"));
        if (inOptions && tag && i + 1 < lines.size())
            tags += QString(lines[i + 1]).replace(QLatin1String("\\-"), QLatin1String("-")).remove(font) + u'\n';
    }
    return optionsIn(tags);
}

TEST(ManualPagesTest, EveryOptionOfTheUsageTextsHasAnEntryInItsPage)
{
    const struct {
        const char* page;
        QString program;
    } cases[] = {
        {"docs/man/tarvel.1.in", tarvelExe()},
        {"docs/man/chminfo.1.in", chminfoExe()},
    };
    for (const auto& c : cases) {
        const TarvelRunner::Result help = TarvelRunner().runProgram(c.program, {QStringLiteral("--help")});
        ASSERT_EQ(help.exitCode, 0) << c.program.toStdString() << ": " << help.err.toStdString();
        const QSet<QString> usage = optionsIn(QString::fromUtf8(help.out));
        const QSet<QString> documented = pageOptions(QString::fromUtf8(readFile(sourceDir() + u'/' + c.page)));
        // The usage text names at least the options seen here today.
        ASSERT_GE(usage.size(), 10) << help.out.toStdString();
        for (const QString& option : usage)
            EXPECT_TRUE(documented.contains(option))
                << c.program.toStdString() << " --help names " << option.toStdString() << ", which " << c.page
                << " does not describe under OPTIONS (add a .TP entry)";
    }
}

} // namespace
