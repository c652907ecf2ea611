// TCHMReader on containers written by the test: the file list (order, path form,
// sizes), reading files by path, lookups without regard to case, FilterFiles,
// and the reader's life cycle and errors.

#include "chm/CHMReader.h"
#include "chm/container/Container.h"
#include "support/ChmWriter.h"
#include "support/Chmcmd.h"
#include "support/CraftedChm.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using tarvel::test::ChmWriterFile;
using tarvel::test::ChmWriterOptions;
using tarvel::test::WriteChm;

namespace {

// Helpers for writing a container into a temporary folder and reading back its list of file names
// in order.
class CHMReaderTest : public ::testing::Test {
protected:
    // The default name is help.chm, so two writes without a name replace each other. Tests that
    // need two files pass their own names.
    QString write(const QList<ChmWriterFile>& files, const ChmWriterOptions& options = {},
                  const QString& name = QStringLiteral("help.chm"))
    {
        const QString path = m_dir.filePath(name);
        test::writeFile(path, WriteChm(files, options));
        return path;
    }
    QStringList fileList(const TCHMReader& r) const
    {
        // Copies the names in list order, so a whole list can be compared with one EXPECT_EQ.
        QStringList out;
        for (int i = 0; i < r.Files().Count(); ++i)
            out << r.Files()[i];
        return out;
    }
    QTemporaryDir m_dir;
};

// Fills the buffer with 'A'..'W' repeating every 23 bytes; for example byte 23 is 'A' again and
// byte 1023 is 'L'.
QByteArray bytesOfSize(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>('A' + i % 23);
    return b;
}

} // namespace

TEST_F(CHMReaderTest, FilesAreListedDepthFirstInDirectoryOrder)
{
    // Directory order as given: a folder's files are inserted where the folder is
    // first met, even when more of them come later in the directory.
    ChmWriterOptions unsorted;
    // Keeps the directory in the order given here instead of the writer's default sorted order.
    unsorted.sortDirectory = false;
    const QString path = write({{"x.htm", "1"},
                                {"sub/a.htm", "22", true},
                                {"y.htm", "333"},
                                {"sub/deeper/b.htm", "4444", true},
                                {"sub/c.htm", "55555"},
                                {"empty folder/", ""},
                                {"#SYSTEM", "s"}},
                               unsorted);
    TCHMReader r;
    ASSERT_TRUE(r.OpenFile(path)) << r.ErrorMessage().toStdString();
    // A trace of the rule: x.htm comes first. sub is first met at sub/a.htm, so a.htm,
    // deeper\b.htm and c.htm all go there. Then y.htm and #SYSTEM follow. "empty folder/" gives no
    // entry. Paths come back with "\" in place of "/".
    EXPECT_EQ(fileList(r),
              QStringList({"x.htm", "sub\\a.htm", "sub\\deeper\\b.htm", "sub\\c.htm", "y.htm", "#SYSTEM"}));
    // The container's own "::" entries and the folders are not files.
    const int b = r.Files().IndexOf(QStringLiteral("sub\\deeper\\b.htm"));
    ASSERT_GE(b, 0);
    // The object of each entry is the file's size in bytes: "4444" is 4.
    EXPECT_EQ(r.Files().Objects(b), 4);
    // Filename returns the path exactly as it was given to OpenFile.
    EXPECT_EQ(r.Filename(), path);
}

TEST_F(CHMReaderTest, SortedDirectoryAsCompilersWriteIt)
{
    // The writer sorts the directory by default and the reader keeps that order. "a.htm" sorts
    // before "A\z.htm" because case is ignored and '.' (0x2E) comes before '\' (0x5C).
    const QString path = write({{"b.htm", ""}, {"A\\z.htm", ""}, {"a.htm", ""}, {"#STRINGS", ""}});
    TCHMReader r;
    ASSERT_TRUE(r.OpenFile(path));
    EXPECT_EQ(fileList(r), QStringList({"#STRINGS", "a.htm", "A\\z.htm", "b.htm"}));
}

TEST_F(CHMReaderTest, GetFileReturnsExactBytes)
{
    // The sizes sit at and next to 1024 and 4096, and include an empty file and one of 200000
    // bytes.
    const QList<ChmWriterFile> files = {
        {"empty.htm", QByteArray()},    {"k1.htm", bytesOfSize(1024)},          {"k4.htm", bytesOfSize(4096), true},
        {"odd.htm", bytesOfSize(1023)}, {"big.bin", bytesOfSize(200000), true}, {"html/page.htm", "<p>page</p>", true},
    };
    const QString path = write(files);
    TCHMReader r;
    ASSERT_TRUE(r.OpenFile(path));
    for (const ChmWriterFile& f : files) {
        // The writer takes "/" paths, while the reader names files with "\".
        const QString internal = QString(f.path).replace(u'/', u'\\');
        EXPECT_EQ(r.GetFile(internal), f.bytes) << internal.toStdString();
        // An empty file is listed and reads as empty, yet FileExists gives false for it. Only
        // listed files with bytes count as existing.
        EXPECT_EQ(r.FileExists(internal), !f.bytes.isEmpty()) << internal.toStdString();
        // The listed size is the number of bytes written.
        EXPECT_EQ(r.Files().Objects(r.Files().IndexOf(internal)), f.bytes.size());
    }
}

TEST_F(CHMReaderTest, PathFormsAndCase)
{
    const QString path = write({{"html/Page.htm", "exact"},
                                {"html/page.htm", "lower"},
                                {"Readme.txt", "first"},
                                {"README.TXT", "upper"},
                                {"html/sub/x.htm", "x"},
                                {"a:b.htm", "colon", true},
                                {"b.htm", "plain"},
                                {"dir:1/c.htm", "colon folder"}});
    TCHMReader r;
    ASSERT_TRUE(r.OpenFile(path));
    // Every listed name opens as it is listed, ":" and all.
    for (const auto& e : r.Files().entries())
        EXPECT_EQ(r.GetFile(e.text).size(), e.object) << e.text.toStdString();
    struct Case {
        const char* path;
        const char* bytes; // null: the read fails
    };
    const Case cases[] = {
        {"html\\Page.htm", "exact"},
        {"html\\page.htm", "lower"},
        {"HTML\\PAGE.HTM", "exact"}, // no exact match: the first match ignoring case
        {"README.TXT", "upper"},
        {"readme.txt", "first"},
        {"Html\\Sub\\X.HTM", "x"},
        {"a:b.htm", "colon"}, // inside the container ":" is part of the name
        {"A:B.HTM", "colon"},
        {"dir:1\\c.htm", "colon folder"},
        {"b.htm", "plain"},
        {"C:html\\page.htm", "lower"}, // not listed: ":" ends a component as a drive would
        {"\\html\\page.htm", nullptr}, // empty first component
        {"html/page.htm", nullptr},    // "/" is no separator: one name
        {"html\\", nullptr},
        {"html", nullptr},             // a folder is no file
        {"html\\page.htm:x", nullptr}, // ":" in a later component leaves an empty one
        {"", nullptr},
        {"nothere.htm", nullptr},
    };
    // A readable case is checked by its bytes. A failing case must both throw from GetFile and
    // give false from FileExists.
    for (const Case& c : cases) {
        const QString p = QString::fromUtf8(c.path);
        if (c.bytes) {
            EXPECT_EQ(r.GetFile(p), QByteArray(c.bytes)) << c.path;
        } else {
            EXPECT_THROW(r.GetFile(p), ECHMFileError) << c.path;
            EXPECT_FALSE(r.FileExists(p)) << c.path;
        }
    }
}

TEST_F(CHMReaderTest, ErrorsNameTheFile)
{
    ChmWriterOptions options;
    QByteArray bytes = WriteChm({{"good.htm", "fine", true}, {"other.htm", "also", true}}, options);
    // Damage the compression parameters: listed files exist but cannot be read.
    const qsizetype lzxc = bytes.indexOf("LZXC");
    // indexOf gives -1 when the marker is absent, and the marker cannot sit at offset 0. So a
    // positive index both proves the marker is there and gives an offset that can be patched.
    ASSERT_GT(lzxc, 0);
    bytes[lzxc + 4] = 9; // parameters version 9
    const QString path = m_dir.filePath(QStringLiteral("damaged.chm"));
    test::writeFile(path, bytes);
    TCHMReader r;
    ASSERT_TRUE(r.OpenFile(path));
    // The directory still reads, so both files are listed even though neither can be decoded.
    ASSERT_EQ(r.Files().Count(), 2);
    // A listed file that cannot be decoded and a name that is not listed both raise. Each message
    // names the file and the container's path.
    for (const char* name : {"good.htm", "missing.htm"}) {
        try {
            r.GetFile(QString::fromLatin1(name));
            ADD_FAILURE() << name << " was read";
        } catch (const ECHMFileError& e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.contains(QLatin1String(name))) << message.toStdString();
            EXPECT_TRUE(message.contains(path)) << message.toStdString();
        }
    }
    // FileExists is false for a listed file that cannot be read, not only for unlisted names.
    EXPECT_FALSE(r.FileExists(QStringLiteral("good.htm")));

    // ReadIfListed says why instead of throwing.
    QString why;
    // Returns false and writes the reason into why. Here the reason names the file and the
    // container.
    EXPECT_FALSE(r.ReadIfListed(QStringLiteral("good.htm"), &why));
    EXPECT_TRUE(why.contains(u"good.htm") && why.contains(path)) << why.toStdString();
    EXPECT_FALSE(r.ReadIfListed(QStringLiteral("missing.htm"), &why));
    // An unlisted name gives its own reason, "not listed", rather than a read error.
    EXPECT_TRUE(why.contains(u"not listed")) << why.toStdString();

    // The sink is open for writing and works. The throw therefore comes from the unreadable
    // source. Compare the read-only target further down, which gives false instead.
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    EXPECT_THROW(r.CopyFileTo(QStringLiteral("good.htm"), sink), ECHMFileError);
}

TEST_F(CHMReaderTest, LargeFilesAreCopiedNotHeldInMemory)
{
    // 65 MiB of one byte in 70 KB of compressed data: too large for GetFile, copied
    // to a file piece by piece by CopyFileTo.
    const qint64 frames = 2080;
    test::writeFile(m_dir.filePath(QStringLiteral("big.chm")),
                    test::WriteRepeatedByteChm(
                        {{"big.bin", {}, true, 0, frames * 32768}, {"small.bin", {}, true, 100, 5000}}, frames, 64));
    TCHMReader r;
    ASSERT_TRUE(r.OpenFile(m_dir.filePath(QStringLiteral("big.chm")))) << r.ErrorMessage().toStdString();
    try {
        r.GetFile(QStringLiteral("big.bin"));
        ADD_FAILURE() << "a file of 65 MiB was read into memory";
    } catch (const ECHMFileError& e) {
        // GetFile refuses by raising ECHMFileError with "too large" in the message, not by
        // returning a short array.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("too large"))) << e.what();
    }
    // Refusing the big file leaves the reader usable for the small one.
    EXPECT_EQ(r.GetFile(QStringLiteral("small.bin")), QByteArray(5000, 'a'));

    QFile out(m_dir.filePath(QStringLiteral("big.out")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // CopyFileTo gives true once every byte has been written to the target.
    ASSERT_TRUE(r.CopyFileTo(QStringLiteral("big.bin"), out));
    out.close();
    EXPECT_EQ(out.size(), frames * 32768);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    bool allA = true;
    // Reads back in 1 MiB pieces, so the check itself never holds all 65 MiB. A piece passes only
    // when its count of 'a' equals its size.
    while (!out.atEnd()) {
        const QByteArray piece = out.read(1 << 20);
        allA = allA && piece.count('a') == piece.size();
    }
    EXPECT_TRUE(allA);
    out.close();
    EXPECT_EQ(r.GetFile(QStringLiteral("small.bin")), QByteArray(5000, 'a')) << "the current stream is kept";

    // A target that takes nothing gives false; a file that is not there raises.
    QFile readOnly(m_dir.filePath(QStringLiteral("big.out")));
    // The same file opened read-only takes no writes, so CopyFileTo gets nowhere with it.
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    EXPECT_FALSE(r.CopyFileTo(QStringLiteral("small.bin"), readOnly));
    // An unlisted name still raises, even with a target that would take nothing.
    EXPECT_THROW(r.CopyFileTo(QStringLiteral("nothere.bin"), readOnly), ECHMFileError);
}

TEST_F(CHMReaderTest, FilterFilesBySubstringOfExtensions)
{
    // The names cover upper-case extensions, no extension, a folder with an extension, and
    // ".xhtml", which contains ".htm" without being contained in the filter.
    const QString path = write({{"a.htm", ""},
                                {"b.HTML", ""},
                                {"c.css", ""},
                                {"d.h", ""},
                                {"noext", ""},
                                {"dir.htm/e.txt", ""},
                                {"f.xhtml", ""}});
    TCHMReader r;
    ASSERT_TRUE(r.OpenFile(path));
    struct Case {
        const char* filter;
        QStringList expected;
    };
    // The file's lower-cased extension must occur in the filter. "noext" has none and never
    // matches. For "dir.htm\e.txt" only ".txt" counts, not the folder's ".htm".
    const Case cases[] = {
        // ".h" occurs inside ".htm.html" too: the rule is a plain substring test.
        {".htm.html", {"a.htm", "b.HTML", "d.h"}},
        {".css", {"c.css"}},
        {".txt", {"dir.htm\\e.txt"}},
        {".HTM", {}}, // extensions are lower-cased, the filter is not
        {"", {}},
    };
    for (const Case& c : cases) {
        TStringList list;
        // A prior entry shows that FilterFiles appends without clearing the list.
        list.Add(QStringLiteral("kept"));
        const int added = r.FilterFiles(QString::fromLatin1(c.filter), list);
        // The return value is the number of names appended, which is the list's growth.
        EXPECT_EQ(added, c.expected.size()) << c.filter;
        QStringList got;
        for (int i = 1; i < list.Count(); ++i)
            got << list[i];
        EXPECT_EQ(got, c.expected) << c.filter;
        EXPECT_EQ(list[0], u"kept");
    }
}

TEST_F(CHMReaderTest, OpenCloseAndReopen)
{
    const QString first = write({{"one.htm", "1"}}, {}, QStringLiteral("first.chm"));
    const QString second = write({{"two.htm", "2"}, {"three.htm", "3"}}, {}, QStringLiteral("second.chm"));
    TCHMReader r;
    // With nothing open, every read raises.
    EXPECT_THROW(r.GetFile(QStringLiteral("one.htm")), ECHMFileError) << "nothing open yet";
    ASSERT_TRUE(r.OpenFile(first));
    // Keeps a copy of the bytes to check after the reader moves on to another file.
    const QByteArray kept = r.GetFile(QStringLiteral("one.htm"));
    // Opening a second file without closing the first replaces the name, the list and the
    // contents.
    ASSERT_TRUE(r.OpenFile(second));
    EXPECT_EQ(r.Files().Count(), 2) << "opening again replaces the list";
    EXPECT_EQ(r.GetFile(QStringLiteral("two.htm")), QByteArray("2"));
    EXPECT_EQ(kept, QByteArray("1")) << "bytes handed out earlier stay valid";
    EXPECT_THROW(r.GetFile(QStringLiteral("one.htm")), ECHMFileError);

    // CloseFile clears the name and the list. Later reads raise, as before the first open.
    r.CloseFile();
    EXPECT_TRUE(r.Filename().isEmpty());
    EXPECT_EQ(r.Files().Count(), 0);
    EXPECT_THROW(r.GetFile(QStringLiteral("two.htm")), ECHMFileError) << "the container is closed";

    struct Bad {
        QString path;
        const char* message;
    };
    const QString notChm = m_dir.filePath(QStringLiteral("notes.txt"));
    test::writeFile(notChm, "just text, no container");
    // Each failed open sets ErrorMessage. A missing file gives the system's "No such file or
    // directory", plain text is rejected as not a compiled help file, and a folder is named as
    // one.
    const Bad bad[] = {
        {m_dir.filePath(QStringLiteral("missing.chm")), "No such file or directory"},
        {notChm, "not a compiled help file"},
        {m_dir.path(), "folder"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(r.OpenFile(b.path)) << b.path.toStdString();
        EXPECT_TRUE(r.ErrorMessage().contains(QLatin1String(b.message))) << r.ErrorMessage().toStdString();
    }
}

TEST(Chmcmd, ProjectReachesTheHelpFile)
{
    // Needs the chmcmd tool. BuildChm returns the built file's path, or an empty string when the
    // build fails.
    TARVEL_NEED_TOOL("chmcmd");
    test::ChmcmdProject p;
    p.title = QStringLiteral("German help");
    p.lcid = 0x0407;
    p.defaultTopic = QStringLiteral("start.htm");
    p.files << qMakePair(QStringLiteral("start.htm"), QByteArray("<html><body>Anfang</body></html>"))
            << qMakePair(QStringLiteral("folder/more.htm"), QByteArray("<p>mehr</p>"));
    const QString chm = test::BuildChm(p);
    ASSERT_FALSE(chm.isEmpty());
    // The same project gives the same path again without a second build.
    EXPECT_EQ(test::BuildChm(p), chm) << "a second build comes from the cache";

    TCHMReader r;
    ASSERT_TRUE(r.OpenFile(chm)) << r.ErrorMessage().toStdString();
    EXPECT_EQ(r.GetFile(QStringLiteral("folder\\more.htm")), QByteArray("<p>mehr</p>"));
    EXPECT_GE(r.Files().IndexOf(QStringLiteral("#SYSTEM")), 0);
    QString error;
    // The source is moved into the container, which owns it from then on.
    auto source = std::make_unique<chm::FileSource>();
    ASSERT_TRUE(source->open(chm, &error));
    const auto container = chm::Container::open(std::move(source), &error);
    ASSERT_NE(container, nullptr);
    // The raw container header carries the project's LCID, 0x0407, so the setting reaches the
    // built file.
    EXPECT_EQ(container->header().lcid, 0x0407u);
}
