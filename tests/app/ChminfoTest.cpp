// chminfo against reference readers: for real help files (Microsoft-compiled ones
// from the corpus, ones built with Free Pascal's chmcmd, ones written by the test
// with several reset intervals and windows) "--files" lists the paths and sizes
// that 7-Zip and chmlib list, and "--extract" writes the bytes that "7z x" writes.
// Broken containers end with a clean status. Also the command line itself.

#include "support/ChmWriter.h"
#include "support/Chmcmd.h"
#include "support/CraftedChm.h"
#include "support/OddHelps.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel::test;

namespace {

using Listing = QMap<QString, qint64>; // internal path with "\" -> size

// Runs "--files" and splits each non-empty line at its last tab into path and size. Splitting at
// the last tab keeps a path that itself holds a tab whole.
Listing chminfoList(const QString& chm)
{
    const TarvelRunner::Result r = TarvelRunner().runChminfo({chm, QStringLiteral("--files")});
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    Listing out;
    for (const QByteArray& line : r.out.split('\n')) {
        if (line.isEmpty())
            continue;
        const qsizetype tab = line.lastIndexOf('\t');
        out.insert(QString::fromUtf8(line.left(tab)), line.mid(tab + 1).toLongLong());
    }
    return out;
}

// "7z l -slt": blocks of "Key = value" lines; folders have no method.
Listing sevenZipList(const QString& chm)
{
    const TarvelRunner::Result r =
        TarvelRunner().runProgram(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), chm});
    Listing out;
    // The dashed line ends 7-Zip's archive header. Without it nothing is parsed, and the empty
    // listing then fails the comparison.
    const qsizetype start = r.out.indexOf("\n----------\n");
    if (start < 0)
        return out;
    QString path;
    qint64 size = 0;
    QString method;
    bool inEntry = false;
    // Records the current block only when it had both a Path and a Method line. Slashes become
    // backslashes so the keys match chminfo's paths.
    auto flush = [&] {
        if (inEntry && !method.isEmpty())
            out.insert(QString(path).replace(u'/', u'\\'), size);
        inEntry = false;
        method.clear();
    };
    // 12 skips the separator itself: newline, ten dashes, newline.
    for (const QByteArray& raw : r.out.mid(start + 12).split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty()) {
            flush();
        } else if (line.startsWith(u"Path = ")) {
            // 7 is the length of "Path = ", and 9 below the length of "Method = ".
            path = line.mid(7);
            inEntry = true;
        } else if (line.startsWith(u"Size = ")) {
            size = line.mid(7).toLongLong();
        } else if (line.startsWith(u"Method = ")) {
            method = line.mid(9);
        }
    }
    // The last block is recorded even when the output does not end with a blank line.
    flush();
    return out;
}

// "enum_chmLib": a table whose last column is the name; files under "/" only.
Listing chmlibList(const QString& chm)
{
    const TarvelRunner::Result r = TarvelRunner().runProgram(QStringLiteral("enum_chmLib"), {chm});
    Listing out;
    for (const QByteArray& raw : r.out.split('\n')) {
        const QList<QByteArray> parts = raw.split('\t');
        // Only rows whose first column, with whitespace collapsed, ends in " file" are kept. The
        // size is read as that column's third space-separated word.
        const QByteArray head = parts.first().simplified();
        if (parts.size() < 2 || !head.endsWith(" file"))
            continue;
        const QString name = QString::fromUtf8(parts.last());
        if (!name.startsWith(u'/'))
            continue;
        // The leading "/" is dropped and slashes become backslashes, giving keys in chminfo's
        // form.
        out.insert(name.mid(1).replace(u'/', u'\\'), head.split(' ').at(2).toLongLong());
    }
    return out;
}

// Every file below dir, relative path -> bytes.
QMap<QString, QByteArray> tree(const QString& dir)
{
    QMap<QString, QByteArray> out;
    // Hidden files are included, so extracted names beginning with a dot are compared too.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to the root, so two trees extracted to different folders can be
        // compared directly.
        out.insert(QDir(dir).relativeFilePath(path), readFile(path));
    }
    return out;
}

// chminfo --extract and 7z x write the same files with the same bytes.
void expectSameExtraction(const QString& chm)
{
    QTemporaryDir work;
    const QString ours = work.filePath(QStringLiteral("ours"));
    const QString theirs = work.filePath(QStringLiteral("7z"));
    const TarvelRunner::Result r = TarvelRunner().runChminfo({chm, QStringLiteral("--extract"), ours});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // The 7z exit status is not checked. A failed or partial extraction shows up in the tree
    // comparison. "-y" answers yes to any prompt.
    TarvelRunner().runProgram(QStringLiteral("7z"),
                              {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + theirs, chm});
    const auto a = tree(ours);
    const auto b = tree(theirs);
    // Comparing the keys first reports extra or missing files. Then every file 7z wrote is
    // compared byte for byte.
    EXPECT_EQ(a.keys(), b.keys()) << chm.toStdString();
    for (auto it = b.begin(); it != b.end(); ++it)
        EXPECT_TRUE(a.value(it.key()) == it.value()) << chm.toStdString() << ": " << it.key().toStdString();
}

// Builds deterministic text from a seeded generator, so a given seed gives the same bytes in every
// run. The words include CRLF, markup and a two-byte UTF-8 letter. Truncating to the exact size
// can cut through a word or a character; prose(4096, 3), for example, is exactly 4096 bytes.
QByteArray prose(int size, quint32 seed)
{
    static const char* words[] = {"help", "topic",       "window", "index", "the",      "of",      "a",  "compiled",
                                  "page", "<b>bold</b>", "\r\n",   "<p>",   "contents", "keyword", "Qt", "ümlaut"};
    QRandomGenerator g(seed);
    QByteArray b;
    while (b.size() < size) {
        // bounded(16) picks one of the 16 words, from index 0 to 15.
        b += words[g.bounded(16)];
        b += ' ';
    }
    b.truncate(size);
    return b;
}

QStringList corpusFiles()
{
    const QString dir = corpusDir();
    QStringList out;
    // Sorted by name, so files are checked in the same order on every run.
    for (const QString& name : QDir(dir + QStringLiteral("/valid")).entryList(QDir::Files, QDir::Name))
        out << dir + QStringLiteral("/valid/") + name;
    return out;
}

// A project with what a reader must get right: folders, a non-ASCII name, an
// empty file, sizes of exact multiples of 1024, files longer than a reset
// interval, and enough files for several directory chunks.
ChmcmdProject featureProject()
{
    ChmcmdProject p;
    p.title = QStringLiteral("Reader features");
    p.defaultTopic = QStringLiteral("index.html");
    p.contentsFile = QStringLiteral("toc.hhc");
    p.indexFile = QStringLiteral("index.hhk");
    // Passed through to chmcmd unchanged, next to the named contents and index files.
    p.extraOptions << QStringLiteral("Binary Index=No");
    const QByteArray sitemap =
        "<HTML><BODY><UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" "
        "value=\"Start\"><param name=\"Local\" value=\"index.html\"></OBJECT></UL></BODY></HTML>";
    p.files << qMakePair(QStringLiteral("toc.hhc"), sitemap) << qMakePair(QStringLiteral("index.hhk"), sitemap)
            << qMakePair(QStringLiteral("index.html"), QByteArray("<html><body>start</body></html>"))
            << qMakePair(QStringLiteral("sub/deeper/page.html"), prose(3000, 1))
            << qMakePair(QStringLiteral("Übersicht ß.html"), prose(500, 2))
            << qMakePair(QStringLiteral("empty.html"), QByteArray())
            << qMakePair(QStringLiteral("k4.html"), prose(4096, 3))
            << qMakePair(QStringLiteral("k1.css"), prose(1024, 4))
            << qMakePair(QStringLiteral("big/large.html"), prose(400000, 5))
            << qMakePair(QStringLiteral("big/larger.html"), prose(150000, 6));
    // 300 pages named page000 to page299, zero-padded to three digits, with sizes 200 to 499 bytes
    // and a different seed each.
    for (int i = 0; i < 300; ++i)
        p.files << qMakePair(QStringLiteral("many/page%1.html").arg(i, 3, 10, QLatin1Char('0')),
                             prose(200 + i, 100 + i));
    return p;
}

} // namespace

// Usage errors end with status 64 and a message on standard error; a file that cannot be opened
// ends with 1. "--help" alone succeeds and writes to standard output.
TEST(Chminfo, CommandLine)
{
    struct Case {
        QStringList args;
        int status;
        const char* text; // in standard error
    };
    const Case cases[] = {
        {{}, 64, "usage: chminfo FILE OPTION"},
        {{QStringLiteral("x.chm")}, 64, "usage"},
        {{QStringLiteral("x.chm"), QStringLiteral("--bogus")}, 64, "unknown option --bogus"},
        {{QStringLiteral("x.chm"), QStringLiteral("--extract")}, 64, "--extract DIR"},
        {{QStringLiteral("x.chm"), QStringLiteral("--files"), QStringLiteral("extra")}, 64, "usage"},
        {{QStringLiteral("/nonexistent/x.chm"), QStringLiteral("--files")}, 1, "/nonexistent/x.chm"},
    };
    for (const Case& c : cases) {
        const TarvelRunner::Result r = TarvelRunner().runChminfo(c.args);
        // exited() must hold, so a crash or signal fails even when the status happens to match.
        EXPECT_TRUE(r.exited());
        EXPECT_EQ(r.exitCode, c.status) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.text)) << r.err.constData();
    }
    const TarvelRunner::Result help = TarvelRunner().runChminfo({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("exit status"));
}

TEST(Chminfo, CorpusListsAsSevenZip)
{
    TARVEL_NEED_CORPUS();
    TARVEL_NEED_TOOL("7z");
    const QStringList files = corpusFiles();
    ASSERT_FALSE(files.isEmpty());
    for (const QString& chm : files) {
        const Listing ours = chminfoList(chm);
        EXPECT_FALSE(ours.isEmpty()) << chm.toStdString();
        EXPECT_EQ(ours, sevenZipList(chm)) << chm.toStdString();
    }
}

TEST(Chminfo, CorpusListsAsChmlib)
{
    TARVEL_NEED_CORPUS();
    TARVEL_NEED_TOOL("enum_chmLib");
    const QStringList files = corpusFiles();
    ASSERT_FALSE(files.isEmpty());
    for (const QString& chm : files) {
        const Listing theirs = chmlibList(chm);
        EXPECT_FALSE(theirs.isEmpty()) << chm.toStdString();
        EXPECT_EQ(chminfoList(chm), theirs) << chm.toStdString();
    }
}

TEST(Chminfo, CorpusExtractsAsSevenZip)
{
    TARVEL_NEED_CORPUS();
    TARVEL_NEED_TOOL("7z");
    const QStringList files = corpusFiles();
    ASSERT_FALSE(files.isEmpty());
    for (const QString& chm : files)
        expectSameExtraction(chm);
}

TEST(Chminfo, ChmcmdBuiltFileMatchesSevenZip)
{
    TARVEL_NEED_TOOL("chmcmd");
    TARVEL_NEED_TOOL("7z");
    // chmcmd builds the feature project, so the listing is checked against a second compiler's
    // output as well as the corpus.
    const QString chm = BuildChm(featureProject());
    ASSERT_FALSE(chm.isEmpty());
    const Listing ours = chminfoList(chm);
    EXPECT_EQ(ours, sevenZipList(chm));
    // The default of -1 makes a missing entry fail, instead of reading as size 0.
    EXPECT_EQ(ours.value(QStringLiteral("empty.html"), -1), 0);
    EXPECT_EQ(ours.value(QStringLiteral("k4.html")), 4096);
    EXPECT_EQ(ours.value(QStringLiteral("big\\large.html")), 400000);
    EXPECT_TRUE(ours.contains(QStringLiteral("Übersicht ß.html")));
    EXPECT_TRUE(ours.contains(QStringLiteral("sub\\deeper\\page.html")));
    EXPECT_TRUE(ours.contains(QStringLiteral("many\\page000.html"))) << "the first directory chunk is read";
    EXPECT_TRUE(ours.contains(QStringLiteral("many\\page299.html")));
    expectSameExtraction(chm);
}

TEST(Chminfo, ResetIntervalsAndWindowsMatchReferenceReaders)
{
    TARVEL_NEED_TOOL("7z");
    TARVEL_NEED_TOOL("extract_chmLib");
    QList<ChmWriterFile> files;
    // The sizes include zero, one byte, and exact multiples of 32768.
    const int sizes[] = {70000, 1, 32768, 0, 131072, 99999};
    for (int i = 0; i < 6; ++i)
        files.append({QStringLiteral("d%1/f.bin").arg(i), prose(sizes[i], static_cast<quint32>(i)), true});
    QTemporaryDir work;
    struct Case {
        int resetInterval;
        int windowBits;
        bool sevenZip; // 7-Zip reads power-of-two reset intervals
        bool chmlib;   // chmlib ties the reset interval to half the window
    };
    // Each case pairs a reset interval in frames with window bits, and marks which reference
    // readers can check it. Interval 3 with 16 bits is checked only against chmlib.
    const Case cases[] = {{1, 15, true, false}, {2, 16, true, true},  {3, 16, false, true},
                          {4, 17, true, false}, {8, 19, true, false}, {2, 21, true, false}};
    for (const Case& c : cases) {
        ChmWriterOptions options;
        options.resetIntervalFrames = c.resetInterval;
        options.windowBits = c.windowBits;
        // The file name carries both parameters; the case with interval 3 and 16 bits writes
        // "r3w16.chm".
        const QString chm = work.filePath(QStringLiteral("r%1w%2.chm").arg(c.resetInterval).arg(c.windowBits));
        writeFile(chm, WriteChm(files, options));
        if (c.sevenZip) {
            EXPECT_EQ(chminfoList(chm), sevenZipList(chm)) << chm.toStdString();
            expectSameExtraction(chm);
        }
        if (c.chmlib) {
            const QString ours = work.filePath(QStringLiteral("ours"));
            const QString theirs = work.filePath(QStringLiteral("chmlib"));
            // The same two folders are reused by every chmlib case, so they are emptied first;
            // files left from an earlier case would otherwise still compare equal.
            QDir(ours).removeRecursively();
            QDir(theirs).removeRecursively();
            EXPECT_EQ(TarvelRunner().runChminfo({chm, QStringLiteral("--extract"), ours}).exitCode, 0);
            TarvelRunner().runProgram(QStringLiteral("extract_chmLib"), {chm, theirs});
            // extract_chmLib's status is not checked, so any difference surfaces as a tree
            // mismatch.
            EXPECT_EQ(tree(ours), tree(theirs)) << chm.toStdString();
        }
    }
}

TEST(Chminfo, BrokenContainersEndCleanly)
{
    TARVEL_NEED_CORPUS();
    const QString dir = corpusDir();
    QTemporaryDir work;
    const QStringList names = QDir(dir + QStringLiteral("/malformed")).entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        const QString chm = dir + QStringLiteral("/malformed/") + name;
        TarvelRunner chminfo;
        // A 60 000 ms limit, so a broken file that makes chminfo loop fails this test rather than
        // stalling the run.
        chminfo.setTimeout(60000);
        const TarvelRunner::Result r = chminfo.runChminfo({chm, QStringLiteral("--extract"), work.filePath(name)});
        EXPECT_TRUE(r.exited()) << name.toStdString();
        // Any of 0, 1 or 2 is accepted, but a non-zero status must come with a message on standard
        // error.
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1 || r.exitCode == 2) << name.toStdString() << " " << r.exitCode;
        if (r.exitCode != 0) {
            EXPECT_FALSE(r.err.isEmpty()) << name.toStdString();
        }
    }
}

TEST(Chminfo, DamagedHelpFileEndsEveryCommandWithAMessage)
{
    // The keyword trees and the files they look up are listed but cannot be read
    // (the compression parameters are damaged): no command may abort.
    QByteArray bytes = WriteChm({{"#URLSTR", "urls", true},
                                 {"#URLTBL", "table", true},
                                 {"#TOPICS", "topics", true},
                                 {"$WWKeywordLinks/BTree", "tree", true},
                                 {"$WWAssociativeLinks/BTree", "tree", true},
                                 {"page.htm", "<p>page</p>", true}});
    // Finds the first "LZXC" signature. Index 0 or -1 fails the assertion, so the byte written
    // below lies inside the file.
    const qsizetype lzxc = bytes.indexOf("LZXC");
    ASSERT_GT(lzxc, 0);
    // The byte right after the four signature letters becomes 9.
    bytes[lzxc + 4] = 9; // parameters version 9
    QTemporaryDir work;
    const QString chm = work.filePath(QStringLiteral("damaged.chm"));
    writeFile(chm, bytes);
    struct Case {
        QStringList args;
        int status;
        const char* text; // in standard error; null: nothing asked
    };
    // Reading the keyword trees fails on the unreadable "#URLSTR" with status 1, and extraction
    // fails on the unreadable page with status 2. Every other command must still end with 0.
    const Case cases[] = {
        {{"--keywords"}, 1, "#URLSTR"},
        {{"--akeywords"}, 1, "#URLSTR"},
        {{"--extract", work.filePath(QStringLiteral("out"))}, 2, "page.htm"},
        {{"--files"}, 0, nullptr},
        {{"--system"}, 0, nullptr},
        {{"--windows"}, 0, nullptr},
        {{"--toc"}, 0, nullptr},
        {{"--index"}, 0, nullptr},
        {{"--contextmap"}, 0, nullptr},
        {{"--popups"}, 0, nullptr},
    };
    for (const Case& c : cases) {
        // The help file always comes first, followed by the case's arguments.
        const TarvelRunner::Result r = TarvelRunner().runChminfo(QStringList{chm} + c.args);
        EXPECT_TRUE(r.exited()) << c.args.first().toStdString();
        EXPECT_EQ(r.exitCode, c.status) << c.args.first().toStdString() << ": " << r.err.constData();
        if (c.text) {
            EXPECT_TRUE(r.err.startsWith("chminfo: ")) << r.err.constData();
            EXPECT_TRUE(r.err.contains(c.text)) << r.err.constData();
        }
    }
}

TEST(Chminfo, CraftedFilesAnswerWithinTheirBoundsAndSayWhatWasLeftOut)
{
    // String pools without an end behind every string command; a 70 MiB index in
    // 80 KB; 2,000 names of one stored megabyte. Each answer is bounded, and
    // standard error says what it cut or left out.
    QTemporaryDir work;
    const QString pools = work.filePath(QStringLiteral("pools.chm"));
    writeFile(pools, EndlessStringPoolChm(2 * 1024 * 1024, 3, 1000, 1600));
    // 70 MiB is 73 400 320 bytes of index text, which the written file holds in about 80 KB.
    const qint64 length = 70 * 1024 * 1024;
    const QString index = work.filePath(QStringLiteral("index.chm"));
    writeFile(index, WritePeriodicTextChm({{QStringLiteral("index.hhk"), {}, true, 0, length}}, "<ul>\n",
                                          "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"word\">"
                                          "<param name=\"Local\" value=\"a.htm\"></object>\n",
                                          length));
    const QString overlap = work.filePath(QStringLiteral("overlap.chm"));
    writeFile(overlap, OverlappingStoredEntries(2000, 1024 * 1024));
    struct Case {
        QString chm;
        QString option;
        int status;
        // -1 means the line count is not checked for that case.
        qsizetype lines; // of standard output
        const char* error;
    } cases[] = {
        {pools, QStringLiteral("--contextmap"), 0, 128, "chminfo: The context map \"#IVB\" ties more than "},
        {pools, QStringLiteral("--windows"), 0, -1, "chminfo: 21 strings of the window definitions run on for more "},
        {pools, QStringLiteral("--akeywords"), 0, -1, "chminfo: The keyword tree \"$WWAssociativeLinks\\BTree\" leads"},
        {index, QStringLiteral("--index"), 0, 1, nullptr},
        {overlap, QStringLiteral("--files"), 1, 0, "chminfo: cannot open "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option.toStdString());
        const TarvelRunner::Result r = TarvelRunner().runChminfo({c.chm, c.option});
        // A signal other than 0 means chminfo was killed, for example by a crash, rather than
        // exiting.
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exitCode, c.status) << r.err.constData();
        if (c.lines >= 0) {
            EXPECT_EQ(r.out.count('\n'), c.lines);
        }
        // The output must stay below 64 MiB, under the 70 MiB the index would expand to.
        EXPECT_LT(r.out.size(), 64 * 1024 * 1024);
        if (c.error) {
            EXPECT_TRUE(r.err.contains(c.error)) << r.err.constData();
        } else {
            EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        }
    }
}

TEST(Chminfo, ExtractionStaysInsideTheFolder)
{
    QTemporaryDir work;
    const QString chm = work.filePath(QStringLiteral("evil.chm"));
    writeFile(chm, WriteChm({{"../escape.htm", "out"}, {"a/../../escape2.htm", "out"}, {"fine.htm", "in"}}));
    const QString target = work.filePath(QStringLiteral("inside/here"));
    const TarvelRunner::Result r = TarvelRunner().runChminfo({chm, QStringLiteral("--extract"), target});
    // Names that climb out of the help are no files of it: left out with a line.
    EXPECT_EQ(r.exitCode, 0);
    // Status 0 even though files were left out; standard error names the reason.
    EXPECT_TRUE(r.err.contains("Files left out because their names lead outside the help file")) << r.err.constData();
    EXPECT_EQ(readFile(target + QStringLiteral("/fine.htm")), QByteArray("in"));
    // "../escape.htm", resolved against "inside/here", would land in "inside".
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("inside/escape.htm"))));
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("escape2.htm"))));
}

TEST(Chminfo, DamageAndOddNamesAreSaid)
{
    QTemporaryDir work;
    const QString endless = work.filePath(QStringLiteral("endless.chm"));
    writeFile(endless, EndlessDirectoryChm());
    const QString dotted = work.filePath(QStringLiteral("dotted.chm"));
    writeFile(dotted, DottedNamesChm());
    struct Case {
        QString chm;
        int status;
        QByteArray out;
        const char* err;
    } cases[] = {
        // A directory that lists no file cannot be read, and the reason is given.
        {endless, 1, "",
         "chminfo: cannot open " + endless.toUtf8()
             + ": its directory lists no file (the file is cut short: 196 of 4294967295 directory chunks are "
               "present)\n"},
        // Names with "." and ".." levels are listed under their resolved names, or
        // left out with one line.
        {dotted, 0, "toc.hhc\t",
         "chminfo: Files left out because their names lead outside the help file, to no "
         "name or to the name of another file: 5 (\"..\\up.htm\", \"x\\..\", \"..\", \".\", "
         "\"d\\..\\c.htm\")\n"},
    };
    for (const Case& c : cases) {
        const TarvelRunner::Result r = TarvelRunner().runChminfo({c.chm, QStringLiteral("--files")});
        EXPECT_EQ(r.exitCode, c.status) << r.err.constData();
        // Only the start of standard output is checked here. The full list of names is checked
        // below.
        EXPECT_TRUE(r.out.startsWith(c.out)) << r.out.constData();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.constData();
    }
    const TarvelRunner::Result files = TarvelRunner().runChminfo({dotted, QStringLiteral("--files")});
    QStringList names;
    for (const QByteArray& line : files.out.split('\n'))
        if (!line.isEmpty())
            names << QString::fromUtf8(line.left(line.indexOf('\t')));
    // The order is compared exactly, so chminfo must keep this order; it is not alphabetical.
    EXPECT_EQ(names, QStringList({"toc.hhc", "c.htm", "b.htm", "dot.htm"}));
}
