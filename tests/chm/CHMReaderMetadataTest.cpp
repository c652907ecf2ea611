// The reader's metadata, keyword and popup readings on whole help files.

#include "chm/CHMReader.h"
#include "support/ChmWriter.h"
#include "support/Chmcmd.h"
#include "support/LocaleEnvironment.h"
#include "support/TestSupport.h"
#include "util/CodePages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// Builds the bytes of a #SYSTEM file: a fixed 8-byte prefix, then the 4 bytes of lcid in host byte
// order, then 32 zero bytes, 44 bytes in all.
QByteArray localeSystem(quint32 lcid)
{
    // The explicit length of 8 is needed because the literal holds zero bytes; without it the
    // QByteArray would end at the first "\0" and keep a single byte.
    QByteArray s("\x03\0\0\0\x04\0\x24\0", 8);
    s += QByteArray(reinterpret_cast<const char*>(&lcid), 4) + QByteArray(32, '\0');
    return s;
}

// Each test writes one help file into its own temporary folder and reads it through the fixture's
// single reader.
class ReaderMetadata : public ::testing::Test {
protected:
    // Writes the files with WriteChm as help.chm and opens them. A failed open is recorded with
    // EXPECT, not ASSERT, so the caller still gets the reader back. The reference stays valid for
    // the fixture's life.
    TCHMReader& open(const QList<ChmWriterFile>& files, const ChmWriterOptions& options = {})
    {
        const QString path = m_dir.filePath(QStringLiteral("help.chm"));
        writeFile(path, WriteChm(files, options));
        EXPECT_TRUE(m_reader.OpenFile(path)) << m_reader.ErrorMessage().toStdString();
        return m_reader;
    }

    QTemporaryDir m_dir;
    TCHMReader m_reader;
};

} // namespace

TEST_F(ReaderMetadata, LcidZeroTakesTheUsersLocale)
{
    // Sets the user's locale to Japanese for this scope. With LCID 0 in #SYSTEM the reader takes
    // the locale's values: 0x0411, code page 932, charset 128.
    LocaleEnvironment japanese("ja_JP.UTF-8");
    TCHMReader& r = open({{"#SYSTEM", localeSystem(0)}});
    EXPECT_EQ(r.LCID(), 0x0411u);
    EXPECT_EQ(r.Language(), 0x0411);
    EXPECT_EQ(r.CodePage(), 932);
    EXPECT_EQ(r.Charset(), 128);
}

TEST_F(ReaderMetadata, SitemapsFoundByExtensionInListOrderAndDefaults)
{
    // With the given order kept, "found first" means first in the list: a.hhk is the only .hhk,
    // and b.hhc comes before c.hhc.
    ChmWriterOptions unsorted;
    unsorted.sortDirectory = false;
    TCHMReader& r = open({{"a.hhk", "k"}, {"b.hhc", "c"}, {"c.hhc", "c"}}, unsorted);
    EXPECT_EQ(r.BaseHHK(), "a.hhk");
    EXPECT_EQ(r.BaseHHC(), "b.hhc");
    // There is no #SYSTEM file here, so font and language fall back to the reader's defaults.
    EXPECT_EQ(r.DisplayFont(), "MS Sans Serif,8,0");
    EXPECT_EQ(r.Language(), 1033);
    EXPECT_EQ(r.CodePage(), 0) << "no locale record: the locale's code page decodes";
    EXPECT_TRUE(r.Windows().isEmpty());
}

TEST_F(ReaderMetadata, PopupIdentifiersAndTextsUseTheHelpFilesCodePage)
{
    // A Russian help file: identifiers and text in windows-1251.
    TCHMReader& r = open({{"#SYSTEM", localeSystem(0x0419)},
                          {"popups\\text.txt", EncodeCodePage(QStringLiteral(".topic Справка\r\nТекст\r\n"), 1251)},
                          {"readme.txt", "no topics here"}});
    // Only text.txt has a ".topic" line, so readme.txt adds no popup and the count is exactly 1.
    ASSERT_EQ(r.TextPopups().Count(), 1);
    EXPECT_EQ(r.TextPopups()[0], QStringLiteral("Справка"));
    // The popup's object holds a value that WideValue turns into text. The line after ".topic"
    // comes back decoded from windows-1251.
    EXPECT_EQ(r.WideValue(r.TextPopups().Objects(0)[0]), QStringLiteral("Текст"));
}

TEST(ReaderContextMap, ChmcmdWritesTheMapOfItsProject)
{
    TARVEL_NEED_TOOL("chmcmd");
    ChmcmdProject p;
    p.defaultTopic = QStringLiteral("a.htm");
    p.files = {{QStringLiteral("a.htm"), "<html><body>a</body></html>"},
               {QStringLiteral("b.htm"), "<html><body>b</body></html>"},
               {QStringLiteral("ids.h"), "#define IDH_A 100\r\n#define IDH_B 200\r\n"}};
    // [ALIAS] maps the names to pages, and [MAP] takes their numbers from ids.h. Together they
    // give each page a number: a.htm 100, b.htm 200.
    p.extraSections = QStringLiteral("[ALIAS]\r\nIDH_A=a.htm\r\nIDH_B=b.htm\r\n\r\n[MAP]\r\n#include ids.h\r\n");
    const QString chm = BuildChm(p);
    ASSERT_FALSE(chm.isEmpty());
    TCHMReader r;
    ASSERT_TRUE(r.OpenFile(chm));
    TStringList map;
    r.GetContextMap(map);
    // GetContextMap fills the list with one entry per mapped page, the path as text and the number
    // as object.
    ASSERT_EQ(map.Count(), 2);
    // chmcmd stores the pages' paths as they lay on its disk; the names are what count.
    EXPECT_TRUE(map[0].endsWith(QStringLiteral("a.htm"))) << map[0].toStdString();
    EXPECT_EQ(map.Objects(0), 100);
    EXPECT_TRUE(map[1].endsWith(QStringLiteral("b.htm")));
    EXPECT_EQ(map.Objects(1), 200);
}
