// The render fixture (tests/support/render-fixture, compiled by the build into
// tests/render-fixture.chm): one page per construct that Qt Assistant draws
// differently from a browser, and pages of each kind that it draws alike, all
// with the same twenty lines of text. tools/render-compare.sh measures how
// Assistant draws them; here both modes must convert the fixture, and every file
// of it must arrive in the .qch, each page as UTF-8 with all of its text (the
// Shift_JIS page's decoded) and a contents entry.

#include "support/QchFile.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel::test;

namespace {

QString fixtureFolder()
{
    return sourceDir() + QStringLiteral("/tests/support/render-fixture");
}

// The files of the fixture's project, as the [FILES] section of its project file
// lists them.
QStringList projectFiles()
{
    QFile hhp(fixtureFolder() + QStringLiteral("/render.hhp"));
    if (!hhp.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    bool inFiles = false;
    for (const QByteArray& raw : hhp.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw.trimmed());
        if (line.startsWith(u'['))
            inFiles = line == u"[FILES]";
        else if (inFiles && !line.isEmpty())
            files << line;
    }
    return files;
}

// The first and last of the twenty lines that every page carries.
struct PageText {
    QString first;
    QString last;
};
const PageText kEnglish{QStringLiteral("A help file holds pages, pictures, style sheets and two trees:"),
                        QStringLiteral("so that what differs between their figures is the construct.")};
const PageText kJapanese{QStringLiteral(u"ヘルプファイルには、ページ、画像、スタイルシート、目次と索引が"),
                         QStringLiteral(u"以上が、この組のページに共通する文章です。")};

} // namespace

TEST(RenderFixture, BothModesCarryEveryFileAndEveryPageKeepsItsText)
{
    TARVEL_NEED_TOOL("chmcmd");
    const QString chm = binaryDir() + QStringLiteral("/tests/render-fixture.chm");
    ASSERT_TRUE(QFileInfo::exists(chm)) << chm.toStdString() << " was not built (target render_fixture)";
    const QStringList files = projectFiles();
    QStringList pages;
    for (const QString& f : files)
        if (f.endsWith(u".htm"))
            pages << f;
    // One page per construct and its twins, the Japanese pages among them.
    ASSERT_GE(pages.size(), 15) << files.join(u' ').toStdString();
    ASSERT_TRUE(pages.contains(u"sjis.htm") && pages.contains(u"plain.htm"));

    for (const bool rewrite : {true, false}) {
        SCOPED_TRACE(rewrite ? "default mode" : "-norewrite");
        QTemporaryDir out;
        const QString qchPath = out.filePath(QStringLiteral("render.qch"));
        QStringList args{chm, QStringLiteral("-o"), qchPath};
        if (!rewrite)
            args << QStringLiteral("-norewrite");
        TarvelRunner user;
        const TarvelRunner::Result r = user.run(args);
        ASSERT_EQ(r.exitCode, 0) << r.describe();
        QchFile qch;
        ASSERT_TRUE(qch.read(qchPath)) << qch.error().toStdString();

        for (const QString& name : files) {
            SCOPED_TRACE(name.toStdString());
            const QchFile::File* stored = qch.findFile(name);
            ASSERT_NE(stored, nullptr) << "missing";
            if (!pages.contains(name))
                continue;
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString text = utf8.decode(stored->data);
            EXPECT_FALSE(utf8.hasError()) << "not UTF-8";
            const PageText& expected = name == u"sjis.htm" || name == u"utf8.htm" ? kJapanese : kEnglish;
            EXPECT_TRUE(text.contains(expected.first)) << stored->data.toStdString();
            EXPECT_TRUE(text.contains(expected.last)) << stored->data.toStdString();
            EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
            bool listed = false;
            for (const QchFile::ContentsEntry& entry : qch.contents)
                listed = listed || entry.ref == name;
            EXPECT_TRUE(listed) << "no contents entry";
        }
    }
}
