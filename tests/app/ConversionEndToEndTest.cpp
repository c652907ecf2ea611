// Batch conversions end to end: the tarvel program, no display, the real
// qhelpgenerator, and the .qch read back as Qt Assistant reads it.

#include "chm/CHMReader.h"
#include "qthelp/project/ContentsLoader.h"
#include "qthelp/names/HelpNames.h"
#include "qthelp/pages/PageDrawingRepairs.h"
#include "support/Chmcmd.h"
#include "support/FakeGenerator.h"
#include "support/QchFile.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"
#include "util/CodePages.h"
#include "util/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// The conversion must have stored every listed file of the help under the name
// the file rule gives, pages as valid UTF-8, and every ref must name a stored file.
void expectCompleteQch(const QString& chm, const QString& qchPath, bool lowercase)
{
    // The converted file and the source help are both opened, and a fatal failure returns only
    // from this helper.
    QchFile qch;
    ASSERT_TRUE(qch.read(qchPath)) << qch.error().toStdString();
    TCHMReader reader;
    ASSERT_TRUE(reader.OpenFile(chm));
    // Uses the same naming rules as the conversion, with or without lower-casing, and gives them
    // the full file list so each file is named as the conversion named it.
    HelpNames names(lowercase);
    names.setFileList(reader.Files());
    int listed = 0;
    QSet<QString> listedNames;
    for (const auto& entry : reader.Files().entries()) {
        const ProjectFile f = names.fileRule(entry.text);
        // Files that the rules do not list are not expected in the output.
        if (!f.listed)
            continue;
        // listed counts the expected files, and listedNames keeps their names for the pass over
        // extra files below.
        ++listed;
        listedNames.insert(f.fileText);
        const QchFile::File* stored = qch.findFile(f.fileText);
        ASSERT_NE(stored, nullptr) << "missing " << f.fileText.toStdString();
        const QString ext = f.extension.toLower();
        // Prefix tests cover both .htm and .html, as well as .xhtml.
        if (ext.startsWith(u".htm") || ext.startsWith(u".xhtm")) {
            QStringDecoder utf8(QStringDecoder::Utf8);
            (void)utf8.decode(stored->data);
            EXPECT_FALSE(utf8.hasError()) << f.fileText.toStdString() << " is not valid UTF-8";
        } else if (ext == u".css") {
            // Style sheets become UTF-8 and say so; besides, their lengths in points
            // become pixels and repaired addresses may differ in letter case.
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString text = utf8.decode(stored->data);
            EXPECT_FALSE(utf8.hasError()) << f.fileText.toStdString() << " is not valid UTF-8";
            ASSERT_TRUE(text.startsWith(u"@charset \"utf-8\";")) << f.fileText.toStdString();
            // The source sheet is decoded by its byte order mark if it has one, otherwise by the
            // help's code page.
            const QByteArray bytes = reader.GetFile(entry.text);
            QString original;
            if (const auto bom = QStringConverter::encodingForData(bytes))
                original = QStringDecoder(*bom).decode(bytes);
            else
                original = DecodeCodePage(bytes, reader.CodePage());
            QString rest = text;
            // The converted sheet starts with the 17-character line @charset "utf-8";. If the
            // source had no @charset, the conversion added that line and a line break, so the 17
            // characters and then a CRLF (2) or a single break character (1) are removed.
            if (!original.startsWith(u"@charset \"")) {
                rest.remove(0, 17);
                rest.remove(0, rest.startsWith(u"\r\n") ? 2 : 1);
            } else {
                // If the source had its own @charset, it is cut through its first semicolon, and
                // only the 17 characters of the new rule are removed from the output. Both texts
                // are then left with what followed the rule.
                original.remove(0, original.indexOf(u';') + 1);
                rest.remove(0, 17);
            }
            // The source goes through the same style repair as the conversion, and both sides are
            // lower-cased as ASCII because repaired addresses may change case.
            EXPECT_EQ(LowerAscii(rest), LowerAscii(RepairStyleText(original))) << f.fileText.toStdString();
        } else {
            // Every other file must match the source byte for byte.
            EXPECT_EQ(stored->data, reader.GetFile(entry.text)) << f.fileText.toStdString();
        }
    }
    // Anything more is a list page of a help control's topics, added by the conversion.
    int added = 0; // at most one per page
    // Every stored file whose name is not an expected file is treated as an added topic list.
    for (const QchFile::File& file : qch.files) {
        if (listedNames.contains(file.name))
            continue;
        ++added;
        const QString text = QString::fromUtf8(file.data);
        // Each added file must be a list of topics, and must contain no replacement character,
        // which would show text lost in decoding.
        EXPECT_TRUE(text.contains(u"<ul class=\"topics\">")) << "unexpected " << file.name.toStdString();
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << file.name.toStdString();
    }
    // Added pages can number at most one per expected file, so their count cannot exceed listed.
    EXPECT_LE(added, listed);

    // One contents entry per node of the contents tree, plus the title section
    // that holds several top-level nodes.
    TZvVTree tree;
    LoadTOCTree(tree, reader);
    const PVirtualNode first = tree.GetFirst();
    // A wrapper section exists only when there are at least two top-level nodes, that is, when the
    // first node has a next sibling. The sample's 12 nodes with three top-level nodes give 12 + 1
    // = 13.
    const qint64 wrapper = first && tree.GetNextSibling(first) ? 1 : 0;
    EXPECT_EQ(static_cast<qint64>(qch.contents.size()), tree.TotalCount() + wrapper);

    // Every associative keyword arrives as an identifier.
    TStringList aKeywords;
    reader.GetAKeywords(aKeywords, false);
    qsizetype identifiers = 0;
    for (const auto& k : qch.keywords)
        identifiers += k.id.isEmpty() ? 0 : 1;
    qsizetype expectedIdentifiers = 0;
    for (const auto& line : aKeywords.entries())
        expectedIdentifiers += line.text.contains(u'\t') && !line.text.startsWith(QStringLiteral("$topicid_")) ? 1 : 0;
    EXPECT_EQ(identifiers, expectedIdentifiers);
    for (const auto& c : qch.contents)
        EXPECT_TRUE(qch.refNamesFile(c.ref)) << "contents " << c.title.toStdString() << " -> " << c.ref.toStdString();
    for (const auto& k : qch.keywords)
        EXPECT_FALSE(k.placeholder) << "keyword " << (k.name + k.id).toStdString() << " -> " << k.ref.toStdString();
}

} // namespace

TEST(ConversionEndToEnd, SampleHelpBecomesACompleteQch)
{
    TARVEL_NEED_GENERATOR();
    TARVEL_NEED_SAMPLE();
    const QString chm = sampleChm();
    // Each entry of kWriterArguments selects a writer. An empty list uses tarvel's own writer, and
    // the other lists use qhelpgenerator, as the log checks below show.
    for (const QStringList& writer : kWriterArguments) {
        SCOPED_TRACE(writer.join(u' ').toStdString());
        QTemporaryDir out;
        const QString qchPath = out.filePath(QStringLiteral("sample.qch"));
        // A new runner for each writer, so tmpLeftovers reflects only this run.
        TarvelRunner user;
        const TarvelRunner::Result r = user.run(QStringList{chm, "-o", qchPath} + writer);
        ASSERT_EQ(r.exitCode, 0) << r.describe();
        EXPECT_TRUE(r.log().contains(chm + QStringLiteral(" opened")));
        EXPECT_TRUE(r.log().contains(QStringLiteral("namespace = org.tarvel.sample.1.0"))) << r.describe();
        EXPECT_TRUE(r.log().contains(QStringLiteral("  filter attribute 2 = sample")));
        if (writer.isEmpty()) {
            EXPECT_TRUE(r.log().contains(QStringLiteral("Write the Qt help file sample.qch (Tarvel's writer)")));
            // For tarvel's own writer, the sample gives exactly 13 files, 13 contents entries and
            // 15 keywords.
            EXPECT_TRUE(
                r.log().contains(QStringLiteral("Qt help file written: 13 files, 13 contents entries, 15 keywords")))
                << r.describe();
        } else {
            EXPECT_TRUE(r.log().contains(QStringLiteral("Start qhelpgenerator")));
        }
        EXPECT_TRUE(user.tmpLeftovers().isEmpty()) << "the temporary folder is removed";
        // Hidden entries are included too, so a leftover dot file would also fail the check.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("sample.qch")})
            << "nothing else is left beside the output";

        QchFile qch;
        ASSERT_TRUE(qch.read(qchPath));
        EXPECT_EQ(qch.nameSpace, u"org.tarvel.sample.1.0");
        EXPECT_EQ(qch.virtualFolder, u"sample");
        QStringList attributes = qch.filterAttributes;
        // The attributes are sorted so the comparison does not depend on the order they are stored
        // in.
        attributes.sort();
        EXPECT_EQ(attributes, QStringList({"sample", "tarvel"}));
        // true, because the default run lower-cases names, as the lower-case paths looked up below
        // show.
        expectCompleteQch(chm, qchPath, true);

        const QchFile::File* pages = qch.findFile(QStringLiteral("guide/pages.htm"));
        ASSERT_NE(pages, nullptr);
        EXPECT_TRUE(QString::fromUtf8(pages->data).contains(QStringLiteral("καλημέρα κόσμε")));
        // A file name with non-ASCII letters is kept, in lower case.
        const QchFile::File* resume = qch.findFile(QStringLiteral("guide/résumé.htm"));
        ASSERT_NE(resume, nullptr);
        const QString resumeText = QString::fromUtf8(resume->data);
        EXPECT_TRUE(resumeText.contains(QStringLiteral("café, naïve, Zürich")));
        // The page's declared charset is rewritten to utf-8.
        EXPECT_TRUE(resumeText.contains(QStringLiteral("charset=utf-8")));
        // Twelve nodes under one section titled with the help title (three top-level nodes).
        EXPECT_EQ(qch.contents.size(), 13u);
        EXPECT_EQ(qch.contents.front().title, u"Tarvel Sample Help");
    }
}

TEST(ConversionEndToEnd, CorpusHelpFilesConvertCompletely)
{
    TARVEL_NEED_GENERATOR();
    TARVEL_NEED_CORPUS();
    const QString corpus = corpusDir();
    // One runner is shared by all runs, so the single leftover check at the end covers every
    // conversion.
    TarvelRunner user;
    QTemporaryDir out;
    const QDir valid(corpus + QStringLiteral("/valid"));
    for (const QStringList& writer : kWriterArguments) {
        // Every file in the corpus's valid folder is converted once with each writer.
        for (const QString& name : valid.entryList(QDir::Files)) {
            SCOPED_TRACE(name.toStdString() + ' ' + writer.join(u' ').toStdString());
            const QString qch = out.filePath(name + QStringLiteral(".qch"));
            const TarvelRunner::Result r = user.run(QStringList{valid.filePath(name), "-o", qch} + writer);
            ASSERT_EQ(r.exitCode, 0) << r.describe();
            expectCompleteQch(valid.filePath(name), qch, true);
        }
    }
    EXPECT_TRUE(user.tmpLeftovers().isEmpty());
}

TEST(ConversionEndToEnd, WithoutRewritingNamesKeepTheirCaseAndChineseTextSurvives)
{
    TARVEL_NEED_GENERATOR();
    TARVEL_NEED_TOOL("chmcmd");
    ChmcmdProject p;
    p.title = QStringLiteral("中文帮助");
    p.titleCodePage = 936;
    p.lcid = 0x0804;
    // The names mix letter case so that -norewrite can be checked against them.
    p.defaultTopic = QStringLiteral("Pages/Start.htm");
    p.contentsFile = QStringLiteral("toc.hhc");
    p.files = {
        {QStringLiteral("toc.hhc"),
         EncodeCodePage(QStringLiteral("<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"开始\">"
                                       "<param name=\"Local\" value=\"Pages/Start.htm\"></OBJECT>"
                                       "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"第二页\">"
                                       "<param name=\"Local\" value=\"Pages/Second.HTM#Part\"></OBJECT></UL>"),
                        936)},
        {QStringLiteral("Pages/Start.htm"),
         EncodeCodePage(QStringLiteral("<html><body><p>你好，世界</p></body></html>"), 936)},
        {QStringLiteral("Pages/Second.HTM"),
         EncodeCodePage(QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                       "charset=gb2312\"></head><body><a name=\"Part\">第二</a></body></html>"),
                        936)},
        {QStringLiteral("Images/Logo.PNG"), QByteArray("\x89PNG\r\n\x1a\n", 8)},
    };
    const QString chm = BuildChm(p);
    ASSERT_FALSE(chm.isEmpty());
    for (const QStringList& writer : kWriterArguments) {
        SCOPED_TRACE(writer.join(u' ').toStdString());
        QTemporaryDir out;
        const QString qchPath = out.filePath(QStringLiteral("zh.qch"));
        TarvelRunner user;
        const TarvelRunner::Result r =
            user.run(QStringList{chm, "-o", qchPath, "-norewrite", "-namespace", "org.example.zh"} + writer);
        ASSERT_EQ(r.exitCode, 0) << r.describe();
        expectCompleteQch(chm, qchPath, false);

        QchFile qch;
        ASSERT_TRUE(qch.read(qchPath));
        EXPECT_EQ(qch.nameSpace, u"org.example.zh");
        ASSERT_NE(qch.findFile(QStringLiteral("Images/Logo.PNG")), nullptr) << "names keep their case";
        const QchFile::File* second = qch.findFile(QStringLiteral("Pages/Second.HTM"));
        ASSERT_NE(second, nullptr);
        EXPECT_TRUE(QString::fromUtf8(second->data)
                        .contains(QStringLiteral("charset=utf-8\"></head><body><a name=\"Part\">第二")));
        EXPECT_TRUE(QString::fromUtf8(qch.findFile(QStringLiteral("Pages/Start.htm"))->data)
                        .contains(QStringLiteral("你好，世界")));
        // Two top-level nodes make a wrapper section, so the file has 1 + 2 = 3 contents entries,
        // and the wrapper carries the help's title.
        ASSERT_EQ(qch.contents.size(), 3u);
        EXPECT_EQ(qch.contents[0].title, u"中文帮助");
        EXPECT_EQ(qch.contents[2].title, u"第二页");
        // Only the end of the reference is checked, so the test does not depend on its prefix.
        EXPECT_TRUE(qch.contents[2].ref.endsWith(QStringLiteral("Pages/Second.HTM#Part")))
            << qch.contents[2].ref.toStdString();
    }
}

namespace {

// A help file and an output path for the runs that fail.
struct FailureFixture {
    // The output path lies inside dir, and no failing run may create it.
    QTemporaryDir dir;
    QString chm;
    QString qch;
    FailureFixture()
    {
        chm = sampleChm();
        qch = dir.filePath(QStringLiteral("out.qch"));
    }
};

} // namespace

TEST(ConversionEndToEnd, EachFailureIsOneErrorLineAndExitStatusOne)
{
    FailureFixture f;
    TARVEL_NEED_SAMPLE();
    // A generator that succeeds, so cases that name it can only fail somewhere else.
    const QString generator = WriteFakeGenerator(f.dir.filePath(QStringLiteral("fake-qhelpgenerator")), "exit 0\n");
    const QString notAChm = f.dir.filePath(QStringLiteral("notes.chm"));
    // A plain text file with a .chm name, which the help reader must refuse.
    writeFile(notAChm, "just some text, not a help file");
    const QString readOnly = f.dir.filePath(QStringLiteral("locked.qch"));
    writeFile(readOnly, "old");
    // Only read permission for the owner, so the program must refuse to overwrite the file.
    QFile(readOnly).setPermissions(QFile::ReadOwner);

    // Each case gives the generator path for the runner, the arguments, and the text the last log
    // line must start with.
    struct Case {
        const char* name;
        QString generator;
        QStringList args;
        QString message;
    } cases[] = {
        {"generator missing",
         f.dir.filePath(QStringLiteral("nowhere/qhelpgenerator")),
         {f.chm, "-o", f.qch, "-qhelpgenerator"},
         f.dir.filePath(QStringLiteral("nowhere/qhelpgenerator")) + QStringLiteral(" not found.")},
        {"generator is a folder",
         f.dir.path(),
         {f.chm, "-o", f.qch, "-qhelpgenerator"},
         f.dir.path() + QStringLiteral(" not found.")},
        {"output folder missing",
         generator,
         {f.chm, "-o", f.dir.filePath(QStringLiteral("no/such/out.qch"))},
         QStringLiteral("Cannot create/overwrite output file \"%1\": the folder \"%2\" does not exist")
             .arg(f.dir.filePath(QStringLiteral("no/such/out.qch")), f.dir.filePath(QStringLiteral("no/such")))},
        {"output file read-only",
         generator,
         {f.chm, "-o", readOnly},
         QStringLiteral("Cannot create/overwrite output file \"%1\": the file is read-only").arg(readOnly)},
        {"namespace empty",
         generator,
         {f.chm, "-o", f.qch, "-namespace", ""},
         QStringLiteral("Please specify a namespace for the help file")},
        // The reader's reason follows.
        {"not a help file",
         generator,
         {notAChm, "-o", f.qch},
         QStringLiteral("Cannot open CHM file %1: ").arg(notAChm)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new runner with its own generator path.
        TarvelRunner user(c.generator);
        const TarvelRunner::Result r = user.run(c.args);
        EXPECT_EQ(r.exitCode, 1) << r.describe();
        // trimmed drops the final line break, so the last element of the split is the last line of
        // text and not an empty string.
        EXPECT_TRUE(r.log().trimmed().split(u'\n').constLast().startsWith(c.message)) << r.describe();
        EXPECT_TRUE(user.tmpLeftovers().isEmpty()) << "the temporary folder is removed";
    }
    // The refused overwrite left the read-only file's content unchanged.
    EXPECT_EQ(readFile(readOnly), "old");
    EXPECT_FALSE(QFile::exists(f.qch)) << "a failed run leaves no output file";
}

TEST(ConversionEndToEnd, AFailingGeneratorGivesItsLinesAndItsExitStatus)
{
    FailureFixture f;
    TARVEL_NEED_SAMPLE();
    // The fake generator prints "reading" and its first argument to standard output, prints an
    // error to standard error, and exits with status 3.
    const QString generator = WriteFakeGenerator(f.dir.filePath(QStringLiteral("fake-qhelpgenerator")),
                                                 "echo \"reading $1\"\necho 'Error: something is wrong' >&2\nexit 3\n");
    TarvelRunner user(generator);
    const QString log = f.dir.filePath(QStringLiteral("run.log"));
    // -log sends the run's messages to the log file instead of standard output.
    const TarvelRunner::Result r = user.run({f.chm, "-o", f.qch, "-log", log, "-qhelpgenerator"});
    // The generator's exit status becomes the program's exit status.
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.log(), u" ") << "with -log only the probe blank reaches standard output";
    const QString logged = QString::fromUtf8(readFile(log));
    // The start line names the generator by its file name, and the lines it prints get the
    // "qhelpgenerator: " prefix.
    EXPECT_TRUE(logged.contains(QStringLiteral("\nStart fake-qhelpgenerator\nqhelpgenerator: reading ")));
    // Lines from standard error get the same prefix, and the log ends by reporting the generator's
    // exit code.
    EXPECT_TRUE(logged.endsWith(QStringLiteral("qhelpgenerator: Error: something is wrong\n"
                                               "qhelpgenerator ended with exit code 3\n")))
        << logged.toStdString();
    EXPECT_FALSE(QFile::exists(f.qch));
    EXPECT_TRUE(user.tmpLeftovers().isEmpty());
}
