// The conversion run with help files that list more than they hold: entries that
// overlap or run past their section write nothing, large files are copied as they
// are decoded, a page too large to re-encode is written as it is, and decoded
// frames that wait on disk stay in the run's own folder.

#include "chm/CHMReader.h"
#include "qthelp/run/ConversionRun.h"
#include "support/CraftedChm.h"
#include "support/FakeGenerator.h"
#include "support/QchFile.h"
#include "support/RecordingHost.h"
#include "support/TestSupport.h"
#include "util/FreeSpace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

constexpr qint64 kFrame = 32768;
constexpr qint64 kMiB = 1024 * 1024;

// The files of decoded frames the run has open, by path: where they lie.
void noteFrameFiles(QStringList& frameFiles)
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
        const QString path = n > 0 ? QString::fromLocal8Bit(target, n) : QString();
        if (path.contains(QLatin1String("tarvel-frames-")) && !frameFiles.contains(path))
            frameFiles << path;
    }
}

// TMPDIR names a folder of the test while it lives.
class TemporaryTmpDir {
public:
    TemporaryTmpDir() : m_old(qgetenv("TMPDIR")) { qputenv("TMPDIR", QFile::encodeName(m_dir.path())); }
    ~TemporaryTmpDir()
    {
        if (m_old.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_old);
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

struct Outcome {
    int result = -1;
    QString tempFolder;
    bool generatorRan = false;
    RecordingHost log;
    QStringList frameFiles; // where the files of decoded frames lay, seen before each file
};

// Converts chmBytes with a stand-in generator, keeping the temporary folder for a
// look at what was extracted; with Tarvel's writer (generator false) the .qch
// is written too, as help.qch in the folder outputFolder (when given).
void convert(const QByteArray& chmBytes, Outcome& r, bool rewrite = false, bool generator = kGeneratorRunsInProcess,
             const QString& outputFolder = QString())
{
    QTemporaryDir work;
    const QString chm = work.filePath(QStringLiteral("help.chm"));
    writeFile(chm, chmBytes);
    const QString marker = work.filePath(QStringLiteral("generator-ran"));
    const QString fakeGenerator = WriteFakeGenerator(work.filePath(QStringLiteral("qhelpgenerator")),
                                                     ": > \"$3\"\n: > '" + QFile::encodeName(marker) + "'\nexit 0\n");

    ConversionSettings s;
    s.edCHM = chm;
    s.EdQCH = (outputFolder.isEmpty() ? work.path() : outputFolder) + QStringLiteral("/help.qch");
    s.EdQtHelpGenerator = fakeGenerator;
    s.cbUseQhelpgenerator = generator;
    s.edNamespace = QStringLiteral("org.tarvel.test");
    s.edVirtualFolder = QStringLiteral("doc");
    s.cbCreateInlineCSS = rewrite;
    s.cbKeepTemp = true;
    r.log.onQuestion = [&r](RunStage) { noteFrameFiles(r.frameFiles); };
    ConversionRun run(s, r.log);
    run.run();
    r.result = run.resultCode();
    r.tempFolder = run.tempFolder();
    r.generatorRan = QFile::exists(marker);
}

} // namespace

TEST(ConversionRunLimits, OverlappingAndOverlongEntriesWriteNothing)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    TemporaryTmpDir tmp;
    // A thousand entries of 100 MiB sharing 110 KB of compressed data: 100 GB from
    // one range, which the help does not open with. Four entries whose lengths run
    // past the end of their section (and add up past the largest 64-bit number):
    // each is refused by that length before it is read.
    const qint64 entry = 100 * kMiB;
    QList<ChmWriterFile> huge;
    for (int i = 0; i < 4; ++i)
        huge.append({QStringLiteral("h%1.bin").arg(i), {}, true, 0, qint64(1) << 62});
    struct Case {
        QByteArray bytes;
        QStringList lines; // expected at the start of lines of the log, in order
        QString error;     // the error line's start
    } cases[] = {
        {OverlappingEntriesBomb(1000, entry / kFrame), {}, QStringLiteral("Cannot open CHM file ")},
        {WriteRepeatedByteChm(huge, 16, 16),
         {QStringLiteral("Cannot extract \"h0.bin\": "), QStringLiteral("Cannot extract \"h3.bin\": ")},
         QStringLiteral("Cannot extract any file of the help file ")},
    };
    for (const Case& c : cases) {
        Outcome r;
        convert(c.bytes, r);
        const std::string log = r.log.transcript();
        EXPECT_EQ(r.result, 1);
        ASSERT_EQ(r.log.errorLines().size(), 1) << log;
        EXPECT_TRUE(r.log.errorLines().first().startsWith(c.error)) << log;
        for (const QString& line : c.lines) {
            const auto found = std::find_if(r.log.lines.cbegin(), r.log.lines.cend(),
                                            [&](const RecordingHost::Line& l) { return l.text.startsWith(line); });
            ASSERT_NE(found, r.log.lines.cend()) << line.toStdString() << "\n" << log;
            EXPECT_TRUE(found->text.endsWith(QStringLiteral(": its entry states a length of 4611686018427387904 bytes: "
                                                            "a Qt help file holds files of less than 4 GiB")))
                << found->text.toStdString();
        }
        EXPECT_FALSE(r.generatorRan);
        if (!r.tempFolder.isEmpty()) {
            EXPECT_TRUE(QDir(r.tempFolder).isEmpty()) << "nothing was extracted";
            QDir(QFileInfo(r.tempFolder).path()).removeRecursively();
        }
    }
}

TEST(ConversionRunLimits, LargeFilesAreCopiedAndAnOversizedPageIsWrittenAsItIs)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    TemporaryTmpDir tmp;
    // 70 MiB of one byte: two files over all of it, a page of 17 MiB and a small page.
    const qint64 frames = 70 * kMiB / kFrame;
    const QByteArray help = WriteRepeatedByteChm({{QStringLiteral("big1.bin"), {}, true, 0, frames * kFrame},
                                                  {QStringLiteral("big2.bin"), {}, true, 0, frames * kFrame},
                                                  {QStringLiteral("huge.htm"), {}, true, kFrame, 17 * kMiB},
                                                  {QStringLiteral("small.htm"), {}, true, 100, 2000}},
                                                 frames, 64);

    // Tarvel's writer stores them whole, compressed as they are copied.
    {
        QTemporaryDir output;
        Outcome w;
        convert(help, w, false, false, output.path());
        EXPECT_EQ(w.result, 0) << w.log.transcript();
        QchFile qch;
        ASSERT_TRUE(qch.read(output.filePath(QStringLiteral("help.qch")))) << qch.error().toStdString();
        for (const auto& [name, size] : {std::pair<QString, qint64>(QStringLiteral("big2.bin"), frames * kFrame),
                                         {QStringLiteral("huge.htm"), 17 * kMiB},
                                         {QStringLiteral("small.htm"), 2000}}) {
            const QchFile::File* file = qch.findFile(name);
            ASSERT_NE(file, nullptr) << name.toStdString();
            EXPECT_EQ(file->data.size(), size);
            EXPECT_EQ(file->data.count('a'), size) << name.toStdString();
        }
        QDir(QFileInfo(w.tempFolder).path()).removeRecursively();
    }

    Outcome r;
    convert(help, r);
    EXPECT_EQ(r.result, 0) << r.log.transcript();
    EXPECT_TRUE(r.log.errorLines().isEmpty());
    EXPECT_TRUE(r.log.hasLine(
        QStringLiteral("Page \"huge.htm\" is larger than 16 MiB: written as it is, not converted to UTF-8")))
        << r.log.transcript();
    EXPECT_EQ(r.generatorRan, kGeneratorRunsInProcess);
    const QDir out(r.tempFolder);
    EXPECT_EQ(QFileInfo(out.filePath(QStringLiteral("big1.bin"))).size(), frames * kFrame);
    EXPECT_EQ(QFileInfo(out.filePath(QStringLiteral("big2.bin"))).size(), frames * kFrame);
    EXPECT_EQ(QFileInfo(out.filePath(QStringLiteral("huge.htm"))).size(), 17 * kMiB);
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("small.htm"))), QByteArray(2000, 'a'));
    QFile big(out.filePath(QStringLiteral("big2.bin")));
    ASSERT_TRUE(big.open(QIODevice::ReadOnly));
    bool allA = true;
    while (!big.atEnd()) {
        const QByteArray piece = big.read(4 * kMiB);
        allA = allA && piece.count('a') == piece.size();
    }
    EXPECT_TRUE(allA);

    // Frames of big1.bin that big2.bin still needed waited on disk, in the run's folder.
    ASSERT_FALSE(r.frameFiles.isEmpty());
    const QString runFolder = QFileInfo(r.tempFolder).path();
    for (const QString& f : std::as_const(r.frameFiles))
        EXPECT_TRUE(f.startsWith(runFolder + QStringLiteral("/tarvel-frames-"))) << f.toStdString();
    QDir(runFolder).removeRecursively();
}

TEST(ConversionRunLimits, FilesAreExtractedInTheOrderOfTheirBytes)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    TemporaryTmpDir tmp;
    // One reset interval over 60 MiB: every file is decoded from the section's
    // start. The file listed first lies at the end; read first, it would decode
    // 40 MiB that the other one needs, more than memory keeps, and push them to disk.
    const qint64 frames = 60 * kMiB / kFrame;
    Outcome r;
    convert(WriteRepeatedByteChm({{QStringLiteral("a.bin"), {}, true, 40 * kMiB, 20 * kMiB},
                                  {QStringLiteral("z.bin"), {}, true, 0, 40 * kMiB}},
                                 frames, static_cast<int>(frames)),
            r);
    EXPECT_EQ(r.result, 0) << r.log.transcript();
    const QDir out(r.tempFolder);
    EXPECT_EQ(QFileInfo(out.filePath(QStringLiteral("a.bin"))).size(), 20 * kMiB);
    EXPECT_EQ(QFileInfo(out.filePath(QStringLiteral("z.bin"))).size(), 40 * kMiB);
    EXPECT_TRUE(r.frameFiles.isEmpty()) << r.frameFiles.join(u' ').toStdString();
    // The project lists them in the order they were read.
    const QByteArray project = readFile(out.filePath(QStringLiteral("help.qhp")));
    EXPECT_LT(project.indexOf("<file>z.bin</file>"), project.indexOf("<file>a.bin</file>"));
    EXPECT_GE(project.indexOf("<file>z.bin</file>"), 0);
    QDir(QFileInfo(r.tempFolder).path()).removeRecursively();
}

TEST(ConversionRunLimits, OfTwoFilesOnOneNameTheFirstListedWinsWhateverTheirBytesOrder)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    TemporaryTmpDir tmp;
    // Lower-cased, "Same.bin" and "same.bin" land on one name.
    const auto build = [](qint64 firstOffset, qint64 secondOffset) {
        return WriteRepeatedByteChm({{QStringLiteral("Same.bin"), {}, true, firstOffset, 1000},
                                     {QStringLiteral("same.bin"), {}, true, secondOffset, 3000}},
                                    4, 4);
    };
    QTemporaryDir work;
    const QString probe = work.filePath(QStringLiteral("probe.chm"));
    writeFile(probe, build(0, kFrame));
    TCHMReader reader;
    ASSERT_TRUE(reader.OpenFile(probe));
    qint64 firstListedSize = -1;
    for (const auto& entry : reader.Files().entries())
        if (entry.text.endsWith(QLatin1String(".bin")) && firstListedSize < 0)
            firstListedSize = entry.object;
    reader.CloseFile();
    ASSERT_GT(firstListedSize, 0);
    // Both ways round: the file listed first lies first, then last, in the section.
    for (const bool firstListedLiesLast : {false, true}) {
        const qint64 sameAt = (firstListedSize == 1000) == firstListedLiesLast ? 2 * kFrame : 0;
        const qint64 otherAt = sameAt == 0 ? 2 * kFrame : 0;
        Outcome r;
        convert(build(sameAt, otherAt), r, true);
        EXPECT_EQ(r.result, 0) << r.log.transcript();
        EXPECT_EQ(QFileInfo(QDir(r.tempFolder).filePath(QStringLiteral("same.bin"))).size(), firstListedSize)
            << firstListedLiesLast;
        EXPECT_EQ(r.log.texts().filter(QLatin1String("another file or folder of the help has that name")).size(), 1);
        QDir(QFileInfo(r.tempFolder).path()).removeRecursively();
    }
}

// A help and the two it merges bring 70,000 index keywords each: the bound of
// 200,000 holds for the three together, the third help's index is cut there
// with a line, and the rest of the conversion goes on.
TEST(ConversionRunLimits, MergedIndexesShareOneBoundOnKeywords)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    TemporaryTmpDir tmp;
    QTemporaryDir work;
    const auto help = [](const QByteArray& name, const QByteArray& merges) {
        QByteArray index = "<html><body><ul>\n";
        for (int i = 0; i < 70000; ++i)
            index += "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" + name + " keyword "
                     + QByteArray::number(i) + "\"><param name=\"Local\" value=\"p.htm\"></object>\n";
        const QByteArray contents = "<html><body><ul>\n<li><object type=\"text/sitemap\"><param name=\"Name\" value=\""
                                    + name + "\"><param name=\"Local\" value=\"p.htm\"></object>\n" + merges
                                    + "</ul></body></html>\n";
        return WriteChm({{QStringLiteral("c.hhc"), contents},
                         {QStringLiteral("i.hhk"), index + "</ul></body></html>\n"},
                         {QStringLiteral("p.htm"), "<html><body><p>" + name + "</p></body></html>"}});
    };
    const QByteArray merges = "<li><object type=\"text/sitemap\"><param name=\"Merge\" value=\"a.chm::/c.hhc\">"
                              "</object>\n<li><object type=\"text/sitemap\"><param name=\"Merge\" "
                              "value=\"b.chm::/c.hhc\"></object>\n";
    writeFile(work.filePath(QStringLiteral("m.chm")), help("m", merges));
    writeFile(work.filePath(QStringLiteral("a.chm")), help("a", QByteArray()));
    writeFile(work.filePath(QStringLiteral("b.chm")), help("b", QByteArray()));
    for (const bool generator : {false, kGeneratorRunsInProcess}) {
        ConversionSettings s;
        s.edCHM = work.filePath(QStringLiteral("m.chm"));
        s.EdQCH = work.filePath(QStringLiteral("m.qch"));
        s.EdQtHelpGenerator =
            WriteFakeGenerator(work.filePath(QStringLiteral("qhelpgenerator")), ": > \"$3\"\nexit 0\n");
        s.cbUseQhelpgenerator = generator;
        s.edNamespace = QStringLiteral("org.tarvel.test");
        s.edVirtualFolder = QStringLiteral("doc");
        RecordingHost log;
        ConversionRun run(s, log);
        run.run();
        EXPECT_EQ(run.resultCode(), 0) << log.transcript();
        EXPECT_EQ(run.keywordsWritten(), 200000) << generator;
        EXPECT_EQ(log.texts().filter(QLatin1String("keywords are left out")),
                  QStringList{QStringLiteral("The index is cut where the help files converted together reach 200000 "
                                             "keywords: 10000 keywords are left out")})
            << log.transcript();
        QFile::remove(s.EdQCH);
    }
}
