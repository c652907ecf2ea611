// Help projects written on Linux keep "Local" paths as UTF-8 bytes inside sitemaps
// that are otherwise in the help's code page (GBK here). Read in the code page such
// a reference names no file; its UTF-8 reading does, and the project takes it.

#include "chm/CHMReader.h"
#include "qthelp/project/ContentsLoader.h"
#include "qthelp/project/HelpProject.h"
#include "qthelp/output/QtHelpProjectWriter.h"
#include "support/ChmWriter.h"
#include "util/CodePages.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// Builds one record as a 16-bit code and a 16-bit data length, each low byte first, followed by
// the data; code 2 with 5 bytes of data gives 02 00 05 00 and then the data.
QByteArray record(quint16 code, const QByteArray& data)
{
    QByteArray r;
    r.append(char(code & 0xFF)).append(char(code >> 8));
    r.append(char(data.size() & 0xFF)).append(char(data.size() >> 8));
    return r + data;
}

// "#SYSTEM" of a Chinese (0x0804, GBK) help with a default topic.
QByteArray gbkSystem(const QByteArray& defaultTopic)
{
    QByteArray s("\x03\0\0\0", 4);
    // The default topic is the UTF-8 page path, so it too names its file only in its UTF-8
    // reading.
    s += record(2, defaultTopic + '\0');
    QByteArray locale("\x04\x08\0\0", 4);
    s += record(4, locale + QByteArray(32, '\0'));
    return s;
}

QByteArray sitemapEntry(const QByteArray& name, const QByteArray& local)
{
    return "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"" + name
           + "\"><param name=\"Local\" value=\"" + local + "\"></OBJECT>\n";
}

} // namespace

TEST(Utf8References, Utf8PathsInAGbkHelpNameTheirFiles)
{
    const QByteArray utf8Page = QStringLiteral(u"数据/页面.html").toUtf8();
    const QByteArray gbkName("\xCA\xFD\xBE\xDD", 4); // 数据 in GBK
    // One GBK title over a UTF-8 reference with an anchor, one ASCII entry that reads the same
    // either way, and one percent-escaped reference that the test expects to lead to the same
    // page.
    const QByteArray hhc = "<UL>" + sitemapEntry(gbkName, utf8Page + "#top") + sitemapEntry("GBK", "a.html")
                           + sitemapEntry("Escaped", "%E6%95%B0%E6%8D%AE/%E9%A1%B5%E9%9D%A2.html") + "</UL>";
    const QByteArray hhk = "<UL>" + sitemapEntry("Key", utf8Page) + "</UL>";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("help.chm"));
    writeFile(path, WriteChm({{"#SYSTEM", gbkSystem(utf8Page)},
                              {"toc.hhc", hhc},
                              {"index.hhk", hhk},
                              {QStringLiteral(u"数据/页面.html"), "<p>page</p>"},
                              {"a.html", "a"}}));
    TCHMReader chm;
    ASSERT_TRUE(chm.OpenFile(path)) << chm.ErrorMessage().toStdString();
    // Without this code page the sitemaps would not be read as GBK, and the test would prove
    // nothing about the UTF-8 readings.
    ASSERT_EQ(chm.CodePage(), 936);

    HelpNames names(false);
    // The stored file list is what the project checks a reference's readings against.
    names.setFileList(chm.Files());
    HelpProject project(QtHelpProjectHead{QStringLiteral("a.b"), QStringLiteral("doc"), QString(), {}}, names);
    TZvVTree tree;
    LoadTOCTree(tree, chm);
    // The default topic is passed both as the reader gives it and as the UTF-8 reading of its raw
    // bytes; the test expects the Title section to lead to the page.
    project.addContents(tree, QStringLiteral("Title"), chm.DefaultTopic(), Utf8Reading(chm.DefaultTopicBytes()));
    project.addIndexKeywords(chm.GetHHK(chm.BaseHHK()), chm.Codec());

    // Decoded as UTF-8 so the Chinese paths in the expectations compare as text.
    const QString xml = QString::fromUtf8(QtHelpProjectBytes(project));
    const QString page = QStringLiteral(u"数据/页面.html");
    EXPECT_TRUE(xml.contains(QStringLiteral(u"<section ref=\"%1\" title=\"Title\">").arg(page))) << qPrintable(xml);
    // The anchor survives the switch to the UTF-8 reading, while the GBK title is decoded in the
    // code page.
    EXPECT_TRUE(xml.contains(QStringLiteral(u"<section ref=\"%1#top\" title=\"数据\"/>").arg(page))) << qPrintable(xml);
    EXPECT_TRUE(xml.contains(u"<section ref=\"a.html\" title=\"GBK\"/>")) << qPrintable(xml);
    EXPECT_TRUE(xml.contains(QStringLiteral(u"<section ref=\"%1\" title=\"Escaped\"/>").arg(page))) << qPrintable(xml);
    EXPECT_TRUE(xml.contains(QStringLiteral(u"<keyword name=\"Key\" ref=\"%1\"/>").arg(page))) << qPrintable(xml);
}
