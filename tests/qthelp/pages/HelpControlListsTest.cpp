// The lists of help controls stay bounded however many pages and topics a help
// has: a list shows at most a bound of topics, controls with the same list share
// one page of it, and the list pages together stay within a bound of bytes.

#include "chm/CHMReader.h"
#include "qthelp/pages/PageStep.h"
#include "support/ChmWriter.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

QByteArray klinkPage(const char* keyword)
{
    return QByteArray("<a href=\"javascript:k.Click()\">see also</a><object id=k "
                      "classid=\"clsid:ADB880A6-D8FF-11CF-9377-00AA003B7A11\"><param name=Command value=KLink>"
                      "<param name=Item2 value=\"")
           + keyword + "\"></object>";
}

} // namespace

TEST(HelpControlLists, ListsAreCutSharedAndBounded)
{
    QList<ChmWriterFile> files = {{"#SYSTEM", "s"}};
    QStringList all;
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("t/topic%1.htm").arg(i, 2, 10, QLatin1Char('0'));
        files.append({name, QStringLiteral("<title>T%1</title>").arg(i).toUtf8()});
        all << name;
    }
    QTemporaryDir dir;
    const QString chm = dir.filePath(QStringLiteral("help.chm"));
    writeFile(chm, WriteChm(files));
    TCHMReader reader;
    ASSERT_TRUE(reader.OpenFile(chm));
    HelpNames names(false);
    names.setFileList(reader.Files());

    PageStepOptions options;
    options.controlLimits.maxTopics = 10;
    options.controlLimits.maxListPageBytes = 1000;
    options.indexKeywords = {
        {QStringLiteral("all"), all}, {QStringLiteral("few"), all.mid(0, 3)}, {QStringLiteral("other"), all.mid(5, 3)}};
    PageStep step(reader, names, 1252, options);

    // Every page names the keyword of all topics: one list page of the first ten.
    std::vector<AddedPage> added;
    QByteArray firstPage;
    for (int p = 0; p < 50; ++p) {
        const PageStepResult r = step.rewritePage(QStringLiteral("p\\page%1.htm").arg(p), klinkPage("all"));
        if (p == 0)
            firstPage = r.bytes;
        EXPECT_EQ(r.bytes, firstPage);
        added.insert(added.end(), r.addedPages.begin(), r.addedPages.end());
    }
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(firstPage.startsWith("<a href=\"../" + added[0].chmPath.toUtf8() + "\">see also</a>"))
        << firstPage.constData();
    EXPECT_EQ(added[0].bytes.count("<li>"), 10);
    EXPECT_TRUE(added[0].bytes.contains("<li><a href=\"t/topic09.htm\">T9</a></li>\n</ul>"));
    EXPECT_EQ(step.summaryLines(),
              QStringList{QStringLiteral("Help controls that list more than 10 topics, shown with the first 10: 50")});

    // Another list still fits; the next one is past the bound of bytes, and its
    // links lose their address.
    const PageStepResult few = step.rewritePage(QStringLiteral("q.htm"), klinkPage("few"));
    ASSERT_EQ(few.addedPages.size(), 1u);
    const PageStepResult other = step.rewritePage(QStringLiteral("r.htm"), klinkPage("other"));
    EXPECT_TRUE(other.addedPages.empty());
    EXPECT_TRUE(other.bytes.startsWith("<a>see also</a>")) << other.bytes.constData();
    EXPECT_EQ(step.summaryLines().value(1), QStringLiteral("Help controls left without a page of their topics, "
                                                           "beyond 0.000954 MiB of such pages: 1"));
    EXPECT_EQ(step.controlsWithoutTopic(), 0);

    // Controls shown as buttons become lists in place up to a bound per page.
    PageStepOptions inPlace = options;
    inPlace.controlLimits.maxListCharsPerPage = 300;
    PageStep buttons(reader, names, 1252, inPlace);
    QByteArray page;
    for (int c = 0; c < 3; ++c)
        page += "<object classid=\"clsid:ADB880A6-D8FF-11CF-9377-00AA003B7A11\"><param name=Command value=KLink>"
                "<param name=Button value=\"Text:See also\"><param name=Item2 value=\"few\"></object>";
    const QByteArray written = buttons.rewritePage(QStringLiteral("q.htm"), page).bytes;
    EXPECT_EQ(written.count("<ul class=\"topics\">"), 1) << written.constData();
    EXPECT_EQ(written.count("<object"), 2);
    EXPECT_EQ(buttons.summaryLines(),
              QStringList{QStringLiteral("Help controls left as they are, beyond 300 characters of topic lists on "
                                         "a page: 2")});
}
