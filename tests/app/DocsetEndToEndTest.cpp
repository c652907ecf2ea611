// A help converted end to end into a Zeal docset by the tarvel program and read
// back as Zeal reads it: Info.plist, meta.json, the search index and the pages
// it leads to, every page in UTF-8 that says so; an existing docset replaced
// whole, or left as it was when the run cannot make the new one.

#include "qthelp/pages/PageEncoding.h"
#include "support/ChmWriter.h"
#include "support/DocsetFiles.h"
#include "support/Chmcmd.h"
#include "support/HelpSets.h"
#include "support/OddHelps.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"
#include "util/CodePages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

QByteArray sjis(const QString& text)
{
    return EncodeCodePage(text, 932);
}

QByteArray entry(const QString& name, const QString& local)
{
    return sjis(QStringLiteral("<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"%1\">"
                               "<param name=\"Local\" value=\"%2\"></object>\n")
                    .arg(name, local));
}

// A Japanese help in code page 932: pages with and without a declaration, a
// sheet, contents whose titles repeat, keywords with a second level, a link
// into a help that is not converted with it.
QString japaneseHelp()
{
    ChmcmdProject p;
    p.title = QStringLiteral("日本語ヘルプ");
    p.titleCodePage = 932;
    p.lcid = 0x0411;
    p.defaultTopic = QStringLiteral("index.htm");
    p.contentsFile = QStringLiteral("toc.hhc");
    p.indexFile = QStringLiteral("index.hhk");
    p.files = {
        {QStringLiteral("index.htm"),
         sjis(QStringLiteral("<html><head><title>はじめに</title><link rel=stylesheet href=\"style.css\"></head>"
                             "<body><p class=x>ようこそ</p><a href=\"ms-its:other.chm::/x.htm\">other</a>"
                             "</body></html>"))},
        {QStringLiteral("a/one.htm"),
         sjis(QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                             "charset=shift_jis\"><title>一</title></head><body><p>第一章</p></body></html>"))},
        {QStringLiteral("b/one.htm"), sjis(QStringLiteral("<p>第二章</p>"))},
        {QStringLiteral("style.css"), sjis(QStringLiteral("/* 見出し */ p.x { font-size: 10pt }"))},
        {QStringLiteral("toc.hhc"), "<html><body><ul>\n" + entry(QStringLiteral("はじめに"), "index.htm")
                                        + entry(QStringLiteral("Chapter A"), "a/one.htm") + "<ul>\n"
                                        + entry(QStringLiteral("Overview"), "a/one.htm") + "</ul>\n"
                                        + entry(QStringLiteral("Chapter B"), "b/one.htm") + "<ul>\n"
                                        + entry(QStringLiteral("Overview"), "b/one.htm") + "</ul>\n"
                                        + "</ul></body></html>\n"},
        {QStringLiteral("index.hhk"), "<html><body><ul>\n" + entry(QStringLiteral("設定"), "index.htm") + "<ul>\n"
                                          + entry(QStringLiteral("ログ"), "a/one.htm#log") + "</ul>\n"
                                          + "</ul></body></html>\n"},
    };
    return BuildChm(p);
}

QString documentsOf(const QString& docset)
{
    return docset + QStringLiteral("/Contents/Resources/Documents");
}

struct IndexRow {
    QString name;
    QString type;
    QString path;
};

std::vector<IndexRow> readIndex(const QString& path)
{
    std::vector<IndexRow> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("docset"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(QStringLiteral("SELECT name, type, path FROM searchIndex ORDER BY id"), db);
            while (q.next())
                rows.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("docset"));
    return rows;
}

// The file a path of the index or a link names, below the documents.
QString fileOf(const QString& documents, const QString& path)
{
    const QString file = path.left(path.indexOf(u'#') < 0 ? path.size() : path.indexOf(u'#'));
    return documents + u'/' + QUrl::fromPercentEncoding(file.toUtf8());
}

} // namespace

TEST(DocsetEndToEnd, AJapaneseHelpReadsBackAsZealReadsIt)
{
    TARVEL_NEED_TOOL("chmcmd");
    QTemporaryDir dir;
    const QString chm = japaneseHelp();
    ASSERT_FALSE(chm.isEmpty());
    const QString docset = dir.filePath(QStringLiteral("help.docset"));
    TarvelRunner batch;
    const TarvelRunner::Result r = batch.run({chm, QStringLiteral("-o"), docset});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_TRUE(r.log().contains(QStringLiteral("Docset written: ")));
    // The link into a help not converted with it stays, and is counted.
    EXPECT_TRUE(r.log().contains(QStringLiteral("other.chm"))) << r.describe();
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{"help.docset"}) << "nothing beside it";
    EXPECT_TRUE(batch.tmpLeftovers().isEmpty());
    const QString documents = documentsOf(docset);

    QString error;
    const QMap<QString, QString> plist =
        ReadInfoPlist(readFile(docset + QStringLiteral("/Contents/Info.plist")), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(plist.value(QStringLiteral("CFBundleName")), QStringLiteral("日本語ヘルプ"));
    EXPECT_EQ(plist.value(QStringLiteral("isJavaScriptEnabled")), QStringLiteral("false"));
    const QString indexPage = plist.value(QStringLiteral("dashIndexFilePath"));
    ASSERT_FALSE(indexPage.isEmpty());
    ASSERT_TRUE(QFileInfo(documents + u'/' + indexPage).isFile()) << indexPage.toStdString();
    const QString contents = QString::fromUtf8(readFile(documents + u'/' + indexPage));
    EXPECT_LT(contents.indexOf(QStringLiteral("href=\"index.htm\"")), contents.indexOf(QStringLiteral("<ul>")))
        << "the default topic is the first link";
    // Every link of the contents page leads to a page.
    for (qsizetype at = contents.indexOf(QStringLiteral("href=\"")); at >= 0;
         at = contents.indexOf(QStringLiteral("href=\""), at + 1)) {
        const qsizetype from = at + 6;
        const QString href = contents.mid(from, contents.indexOf(u'"', from) - from);
        EXPECT_TRUE(QFileInfo(fileOf(documents, href)).isFile()) << href.toStdString();
    }

    const QJsonObject meta = QJsonDocument::fromJson(readFile(docset + QStringLiteral("/meta.json"))).object();
    EXPECT_FALSE(meta.value(QStringLiteral("name")).toString().isEmpty());
    EXPECT_EQ(meta.value(QStringLiteral("title")).toString(), QStringLiteral("日本語ヘルプ"));

    const std::vector<IndexRow> rows = readIndex(docset + QStringLiteral("/Contents/Resources/docSet.dsidx"));
    QStringList names;
    for (const IndexRow& row : rows) {
        names << row.type + u'|' + row.name;
        EXPECT_TRUE(QFileInfo(fileOf(documents, row.path)).isFile()) << row.path.toStdString();
    }
    for (const char* expected : {"Guide|Chapter A › Overview", "Guide|Chapter B › Overview", "Guide|はじめに",
                                 "Keyword|設定", "Keyword|設定; ログ"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(expected))) << expected << "\n" << names.join(u'\n').toStdString();

    // Every page and sheet is UTF-8 and says so; the pages keep their styles
    // in their sheet.
    int pages = 0;
    for (QDirIterator it(documents, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        const QByteArray bytes = readFile(file);
        const QString text = QString::fromUtf8(bytes);
        EXPECT_EQ(text.toUtf8(), bytes) << file.toStdString() << " is not UTF-8";
        if (file.endsWith(QStringLiteral(".css"))) {
            EXPECT_TRUE(bytes.startsWith("@charset \"utf-8\";")) << file.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("見出し")));
            continue;
        }
        ++pages;
        const CharsetDeclaration declared = FindCharsetDeclaration(text);
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF") || declared.label.compare(u"utf-8", Qt::CaseInsensitive) == 0)
            << file.toStdString() << "\n"
            << bytes.left(300).toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("style=\""))) << file.toStdString() << ": no inline styles";
    }
    EXPECT_EQ(pages, 4);
    EXPECT_TRUE(
        QString::fromUtf8(readFile(documents + QStringLiteral("/index.htm"))).contains(QStringLiteral("ようこそ")));
    EXPECT_TRUE(
        QString::fromUtf8(readFile(documents + QStringLiteral("/b/one.htm"))).contains(QStringLiteral("第二章")));
}

// A new docset replaces the old one whole; a run that cannot make it leaves
// the old one as it was, and what is in the way of a docset is no docset.
TEST(DocsetEndToEnd, TheOldDocsetGoesWholeOrStays)
{
    TARVEL_NEED_TOOL("chmcmd");
    QTemporaryDir dir;
    const QString chm = japaneseHelp();
    ASSERT_FALSE(chm.isEmpty());
    const QString docset = dir.filePath(QStringLiteral("help.docset"));
    QDir().mkpath(documentsOf(docset));
    writeFile(documentsOf(docset) + QStringLiteral("/stale.htm"), "old page");
    TarvelRunner batch;

    // Refused before anything is written: the old docset stays.
    TarvelRunner::Result r =
        batch.run({chm, QStringLiteral("-o"), docset, QStringLiteral("-namespace"), QStringLiteral("bad/namespace")});
    EXPECT_NE(r.exitCode, 0) << r.describe();
    EXPECT_EQ(readFile(documentsOf(docset) + QStringLiteral("/stale.htm")), "old page");

    r = batch.run({chm, QStringLiteral("-o"), docset});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_FALSE(QFileInfo::exists(documentsOf(docset) + QStringLiteral("/stale.htm"))) << "replaced whole";
    EXPECT_TRUE(QFileInfo(documentsOf(docset) + QStringLiteral("/index.htm")).isFile());
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{"help.docset"});

    // A file where the docset should go is not replaced by a folder.
    const QString file = dir.filePath(QStringLiteral("file.docset"));
    writeFile(file, "a file of the user");
    r = batch.run({chm, QStringLiteral("-o"), file});
    EXPECT_NE(r.exitCode, 0) << r.describe();
    EXPECT_TRUE(r.log().contains(QStringLiteral("Cannot create/overwrite output file"))) << r.describe();
    EXPECT_EQ(readFile(file), "a file of the user");
    EXPECT_EQ(FolderEntries(dir.path()), QStringList({"file.docset", "help.docset"}));
}

// Helps whose names are odd or hostile, and a help that merges others: every
// file lands below the docset's documents (nothing outside the docset), and
// every row of the index leads to a page there.
TEST(DocsetEndToEnd, OddNamesAndMergedHelpsStayInsideAndEveryRowLeadsToAPage)
{
    TARVEL_NEED_TOOL("chmcmd");
    QTemporaryDir dir;
    const QString helps = dir.filePath(QStringLiteral("helps"));
    QDir().mkpath(helps);
    const QString dotted = helps + QStringLiteral("/dotted.chm");
    writeFile(dotted, DottedNamesChm());
    const QString cased = helps + QStringLiteral("/cased.chm");
    writeFile(cased, CaseKeywordsChm());
    const QString master = BuildMergedHelpSet(helps);
    ASSERT_FALSE(master.isEmpty());
    struct Case {
        QString help;
        QStringList files; // below the documents, besides the contents page
    } cases[] = {
        {dotted, {"b.htm", "c.htm", "dot.htm"}},
        {cased, {"options.htm", "plain.htm"}},
        {master,
         {"intro.htm", "lessons/lesson1.htm", "reference/api/func.htm", "tutorial-2/start.htm", "tutorial/notes.htm"}},
    };
    TarvelRunner batch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.help.toStdString());
        const QString out = dir.filePath(QStringLiteral("out"));
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        const QString docset = out + QStringLiteral("/help.docset");
        const TarvelRunner::Result r = batch.run({c.help, QStringLiteral("-o"), docset});
        ASSERT_EQ(r.exitCode, 0) << r.describe();
        EXPECT_EQ(FolderEntries(out), QStringList{"help.docset"});
        const QString documents = documentsOf(docset);
        QStringList files;
        for (QDirIterator it(documents, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString file = it.next().mid(documents.size() + 1);
            if (!file.startsWith(QStringLiteral("tarvel-contents")))
                files << file;
        }
        files.sort();
        EXPECT_EQ(files, c.files);
        const std::vector<IndexRow> rows = readIndex(docset + QStringLiteral("/Contents/Resources/docSet.dsidx"));
        EXPECT_FALSE(rows.empty());
        for (const IndexRow& row : rows)
            EXPECT_TRUE(QFileInfo(fileOf(documents, row.path)).isFile()) << row.path.toStdString();
    }
}
