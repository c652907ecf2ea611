// Help files written in the code page of their language, as help compilers
// write them, with no charset named anywhere: the language's identifier alone
// says how to read the title, the contents, the index and the pages, and their
// text arrives in the Qt help file as the author wrote it.

#include "support/Chmcmd.h"
#include "support/QchFile.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"
#include "util/CodePages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

struct Language {
    const char* name;
    quint16 lcid;
    int codePage;
    QString title, first, second, keyword, page;
};

QByteArray sitemapItem(const QString& name, const char* local)
{
    return "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"" + name.toUtf8()
           + "\"><param name=\"Local\" value=\"" + local + "\"></OBJECT>\r\n";
}

// Two top-level entries (so the title heads the contents), one keyword, and a
// page of text, all in the language's code page.
QString helpIn(const Language& l)
{
    ChmcmdProject p;
    p.title = l.title;
    p.titleCodePage = l.codePage;
    p.lcid = l.lcid;
    p.defaultTopic = QStringLiteral("a.htm");
    p.contentsFile = QStringLiteral("toc.hhc");
    p.indexFile = QStringLiteral("index.hhk");
    // chmcmd reads the index file as UTF-8 for its binary index, which would then
    // hold a keyword of question marks; Microsoft's compiler reads it right.
    p.extraOptions = {QStringLiteral("Binary Index=No")};
    const auto encoded = [&](const QByteArray& utf8) { return EncodeCodePage(QString::fromUtf8(utf8), l.codePage); };
    p.files = {
        {QStringLiteral("toc.hhc"),
         encoded("<UL>\r\n" + sitemapItem(l.first, "a.htm") + sitemapItem(l.second, "b.htm") + "</UL>\r\n")},
        {QStringLiteral("index.hhk"), encoded("<UL>\r\n" + sitemapItem(l.keyword, "b.htm") + "</UL>\r\n")},
        {QStringLiteral("a.htm"), encoded("<html><body><p>" + l.page.toUtf8() + "</p></body></html>")},
        {QStringLiteral("b.htm"), encoded("<html><body><p>b</p></body></html>")},
    };
    return BuildChm(p);
}

} // namespace

TEST(CodePagesEndToEnd, TextOfAHelpInItsLanguagesCodePageArrivesAsWritten)
{
    TARVEL_NEED_GENERATOR();
    TARVEL_NEED_TOOL("chmcmd");
    const Language languages[] = {
        {"Japanese", 0x0411, 932, u8("ヘルプの例"), u8("はじめに"), u8("詳しい説明"), u8("索引の語"),
         u8("日本語のページ")},
        {"Chinese, simplified", 0x0804, 936, u8("帮助示例"), u8("开始"), u8("详细说明"), u8("关键词"), u8("中文页面")},
        {"Russian", 0x0419, 1251, u8("Справка"), u8("Введение"), u8("Подробности"), u8("Ключевое слово"),
         u8("Русская страница")},
        {"Greek", 0x0408, 1253, u8("Βοήθεια"), u8("Εισαγωγή"), u8("Λεπτομέρειες"), u8("Λέξη κλειδί"),
         u8("Ελληνική σελίδα")},
    };
    QTemporaryDir out;
    TarvelRunner tarvel(qhelpgeneratorPath());
    // A Western locale: text read in the user's code page instead of the help's shows.
    tarvel.setEnv(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    for (const Language& l : languages) {
        SCOPED_TRACE(l.name);
        const QString chm = helpIn(l);
        ASSERT_FALSE(chm.isEmpty());
        const QString qchPath = out.filePath(QString::number(l.codePage) + QStringLiteral(".qch"));
        const TarvelRunner::Result r =
            tarvel.run({chm, "-o", qchPath, "-namespace", QStringLiteral("org.example.cp%1").arg(l.codePage)});
        ASSERT_EQ(r.exitCode, 0) << r.describe();

        QchFile qch;
        ASSERT_TRUE(qch.read(qchPath)) << qch.error().toStdString();
        ASSERT_EQ(qch.contents.size(), 3u);
        EXPECT_EQ(qch.contents[0].title, l.title);
        EXPECT_EQ(qch.contents[1].title, l.first);
        EXPECT_EQ(qch.contents[2].title, l.second);
        ASSERT_EQ(qch.keywords.size(), 1u);
        EXPECT_EQ(qch.keywords[0].name, l.keyword);
        const QchFile::File* page = qch.findFile(QStringLiteral("a.htm"));
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(QString::fromUtf8(page->data).contains(l.page)) << page->data.toStdString();
    }
}
