// Tarvel's .qch writer against Qt's qhelpgenerator: every help we have (the
// corpus, the sample, the manual, and helps built here for what the others lack)
// converted in both modes by each, the two .qch compared table by table, and the
// writer's read back through Qt's help engine as Assistant reads it.

#include "qthelp/run/ConversionRun.h"
#include "support/Chmcmd.h"
#include "support/ChmWriter.h"
#include "support/HelpSets.h"
#include "support/KeywordTreeBytes.h"
#include "support/QchFile.h"
#include "support/QchTables.h"
#include "support/RecordingHost.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHelpContentModel>
#include <QHelpEngine>
#include <QHelpLink>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// A help with what the generator's rules turn on: headings, contents entries
// without a title or a target, several top-level entries, keywords with parents,
// repeated keywords and identifiers, anchors (an empty one too), targets that name
// no file, page titles with entities and markup, pages without one, an empty file,
// names in upper case, a help control whose topics get a list page of their own.
QByteArray richHelp()
{
    // The lookup tables list three pages only: Page.HTM, empty.htm and the targets that name no
    // file are left out of them.
    const KeywordLookupFiles lookup = lookupFor({"html/a.htm", "html/b.htm", "html/c.htm"});
    // The control's attributes are kept apart and spliced into the object tag below, between its
    // id and its first param.
    const QByteArray control = "classid=\"clsid:adb880a6-d8ff-11cf-9377-00aa003b7a11\" style=\"display:none\"";
    // The title mixes an entity with markup. The link calls Click on the object whose id is
    // hhobj_1. The ALink items are an empty one and one with two names split by a semicolon. The
    // image path climbs out of html/ and so resolves to the stored name Images/Logo.PNG, case
    // included.
    const QByteArray page = "<html><head><title>Page &amp; <b>co</b></title></head><body>"
                            "<a href=\"javascript:hhobj_1.Click()\">see also</a>"
                            "<object id=hhobj_1 "
                            + control
                            + "><param name=Command value=ALink>"
                              "<param name=Item1 value=\"\"><param name=Item2 value=\"Alpha;beta\"></object>"
                              "<img src=\"../Images/Logo.PNG\"></body></html>";
    // Three top-level entries. First & one holds Heading, which has no Local and holds Deep, whose
    // target B.htm#part differs in case from the stored b.htm. It also holds an entry with an
    // empty name. Gone names no stored file, and Page points at html/Page.HTM.
    const QByteArray toc = "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"First &amp; one\">"
                           "<param name=\"Local\" value=\"html/a.htm\"></object>"
                           "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Heading\"></object>"
                           "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Deep\">"
                           "<param name=\"Local\" value=\"html/B.htm#part\"></object></ul>"
                           "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"\">"
                           "<param name=\"Local\" value=\"html/c.htm\"></object></ul>"
                           "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Gone\">"
                           "<param name=\"Local\" value=\"html/gone.htm\"></object>"
                           "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"Page\">"
                           "<param name=\"Local\" value=\"html/Page.HTM\"></object></ul>";
    // Builds one index item. The name and the target go in as given, without escaping, so only
    // plain values may be passed.
    const auto keyword = [](const char* name, const char* local) {
        return QByteArray("<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"") + name
               + "\"><param name=\"Local\" value=\"" + local + "\"></object>";
    };
    // Alpha and alpha differ only in case; the second carries the anchor x. Anchor has an empty
    // anchor, Child nests under it through the inner list, Nowhere names no file, and Kay's target
    // differs in case from the stored c.htm.
    const QByteArray index = "<ul>" + keyword("Alpha", "html/a.htm") + keyword("alpha", "html/a.htm#x")
                             + keyword("Anchor", "html/b.htm#") + "<ul>" + keyword("Child", "html/c.htm") + "</ul>"
                             + keyword("Nowhere", "html/none.htm") + keyword("Kay", "html/C.htm") + "</ul>";
    // html/empty.htm is stored with zero bytes, and neither the contents nor the index point at
    // it.
    return WriteChm({{"#SYSTEM", "s"},
                     {"#URLSTR", lookup.urlstr},
                     {"#URLTBL", lookup.urltbl},
                     {"#TOPICS", lookup.topics},
                     {"$WWAssociativeLinks/BTree", tree({{{"Alpha", {0, 1}}, {"Beta", {2, 0}}}})},
                     {"html/a.htm", "<title>A</title><p>a</p>"},
                     {"html/b.htm", "<html><body><a name=part>no title</a></body></html>"},
                     {"html/c.htm", "<title> C   &#x41;&lt;&gt; </title>"},
                     {"html/Page.HTM", page, true},
                     {"html/empty.htm", ""},
                     {"Images/Logo.PNG", QByteArray("\x89PNG\r\n\x1a\n", 8), true},
                     {"style.css", "p { color: red }", true},
                     {"toc.hhc", toc},
                     {"index.hhk", index}});
}

// A help built by chmcmd, in a code page of its own: Chinese text and names.
QString chineseHelp()
{
    // The title carries its own code page and locale, while the sitemaps and the page are written
    // as UTF-8. Folder and file names outside ASCII go through chmcmd.
    ChmcmdProject p;
    p.title = QStringLiteral("中文帮助");
    p.titleCodePage = 936;
    p.lcid = 0x0804;
    p.defaultTopic = QStringLiteral("页面/开始.htm");
    p.contentsFile = QStringLiteral("toc.hhc");
    p.indexFile = QStringLiteral("index.hhk");
    const QByteArray toc = QStringLiteral("<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"开始\">"
                                          "<param name=\"Local\" value=\"页面/开始.htm\"></OBJECT></UL>")
                               .toUtf8();
    const QByteArray index =
        QStringLiteral("<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"关键字\">"
                       "<param name=\"Local\" value=\"页面/开始.htm\"></OBJECT></UL>")
            .toUtf8();
    p.files = {{QStringLiteral("toc.hhc"), toc},
               {QStringLiteral("index.hhk"), index},
               {QStringLiteral("页面/开始.htm"),
                QStringLiteral("<html><head><meta charset=\"utf-8\"><title>标题</title></head><body><p>你好</p>"
                               "</body></html>")
                    .toUtf8()}};
    // The caller treats an empty path as a failed build.
    return BuildChm(p);
}

// One conversion input. The name labels the trace, and the same options follow -o in both the
// writer's run and the generator's.
struct Help {
    QString name;
    QString path;
    QStringList options; // beyond -o: the Qt help settings a case needs
};

// The contents as the help engine's model shows them: depth, title, address.
QStringList contentsOf(const QString& qch, const QString& collection)
{
    // Each call opens its own collection file. Read-only is turned off so that setupData and
    // registerDocumentation may write to it.
    QHelpEngine engine(collection);
    engine.setReadOnly(false);
    engine.setUsesFilterEngine(true);
    // A failure comes back as a one-line list holding the engine's error. The caller's equality
    // check then prints the reason instead of only an empty list.
    if (!engine.setupData() || !engine.registerDocumentation(qch))
        return {QStringLiteral("cannot register: ") + engine.error()};
    QHelpContentModel* model = engine.contentModel();
    // The spy is attached before createContents so that a signal sent at once is not missed. That
    // is also why an already filled spy skips the wait of up to 30 seconds.
    QSignalSpy created(model, &QHelpContentModel::contentsCreated);
    model->createContents(QString());
    if (created.isEmpty() && !created.wait(30000))
        return {QStringLiteral("no contents")};
    QStringList out;
    // A depth-first walk with its own stack. The root is an invalid index at depth -1, so
    // top-level items get depth 0. Rows are pushed last to first, so they pop in order and the
    // output is in preorder: for example "0 First & one …", then "1 Heading …".
    std::vector<std::pair<QModelIndex, int>> stack{{QModelIndex(), -1}};
    while (!stack.empty()) {
        const auto [parent, depth] = stack.back();
        stack.pop_back();
        if (parent.isValid()) {
            const QHelpContentItem* item = model->contentItemAt(parent);
            out << QStringLiteral("%1 %2 %3").arg(depth).arg(item->title(), item->url().toString());
        }
        for (int row = model->rowCount(parent) - 1; row >= 0; --row)
            stack.emplace_back(model->index(row, 0, parent), depth + 1);
    }
    return out;
}

} // namespace

TEST(WriterDifferential, EveryHelpGivesTheGeneratorsTablesAndReadsBackThroughQt)
{
    TARVEL_NEED_GENERATOR();
    TARVEL_NEED_CORPUS();
    TARVEL_NEED_TOOL("chmcmd");
    // QCoreApplication needs an argc and an argv that outlive it; the help engines and
    // QSignalSpy's wait run with it.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir work;

    std::vector<Help> helps;
    // Every file in the corpus's valid folder is one help, converted without extra options.
    for (const QString& f : QDir(corpusDir() + QStringLiteral("/valid")).entryList(QDir::Files))
        helps.push_back({f, corpusDir() + QStringLiteral("/valid/") + f, {}});
    TARVEL_NEED_SAMPLE();
    helps.push_back({QStringLiteral("sample"), sampleChm(), {}});
    // The manual is only added when it has been built.
    const QString manual = binaryDir() + QStringLiteral("/src/Tarvel.chm");
    if (QFileInfo::exists(manual))
        helps.push_back({QStringLiteral("manual"), manual, {}});
    // The rich help is added three times with one namespace. The only differences are the filter
    // options: a repeated attribute, an empty filter name, and no filter at all.
    const QString rich = work.filePath(QStringLiteral("rich.chm"));
    writeFile(rich, richHelp());
    // A filter that repeats an attribute, and one that has attributes but no name.
    helps.push_back({QStringLiteral("rich"),
                     rich,
                     {"-namespace", "org.example.rich", "-customfilter", "Rich", "-customfilterattributes", "a,b,a"}});
    helps.push_back({QStringLiteral("rich without a filter name"),
                     rich,
                     {"-namespace", "org.example.rich", "-customfilter", "", "-customfilterattributes", "x;y"}});
    helps.push_back({QStringLiteral("rich without filters"),
                     rich,
                     {"-namespace", "org.example.rich", "-customfilter", "", "-customfilterattributes", ""}});
    const QString chinese = chineseHelp();
    ASSERT_FALSE(chinese.isEmpty());
    helps.push_back({QStringLiteral("chinese"), chinese, {"-namespace", "org.example.zh"}});
    // A master with the helps it merges, in one .qch.
    ASSERT_TRUE(QDir(work.path()).mkdir(QStringLiteral("merged")));
    // BuildMergedHelpSet writes the master and the helps it merges into the folder and returns the
    // master's path, or an empty string.
    const QString master = BuildMergedHelpSet(work.filePath(QStringLiteral("merged")));
    ASSERT_FALSE(master.isEmpty());
    helps.push_back({QStringLiteral("merged set"), master, {}});

    TarvelRunner user(qhelpgeneratorPath());
    int compared = 0;
    for (const Help& help : helps) {
        // Each help is converted twice, rewritten and with -norewrite. compared counts these
        // passes.
        for (const bool rewrite : {true, false}) {
            SCOPED_TRACE(help.name.toStdString() + (rewrite ? " rewritten" : " -norewrite"));
            QStringList common = help.options;
            if (!rewrite)
                common << QStringLiteral("-norewrite");
            // Both output names are reused on every pass and removed first, so a pass can never
            // read the previous pass's file.
            const QString ours = work.filePath(QStringLiteral("ours.qch"));
            const QString theirs = work.filePath(QStringLiteral("theirs.qch"));
            QFile::remove(ours);
            QFile::remove(theirs);
            const TarvelRunner::Result a = user.run(QStringList{help.path, "-o", ours} + common);
            ASSERT_EQ(a.exitCode, 0) << a.describe();
            // Only the -qhelpgenerator switch sets this run apart from the one above; the options
            // are the same.
            const TarvelRunner::Result b = user.run(QStringList{help.path, "-o", theirs, "-qhelpgenerator"} + common);
            ASSERT_EQ(b.exitCode, 0) << b.describe();

            QString error;
            const auto ourTables = ReadQchTables(ours, &error);
            ASSERT_FALSE(ourTables.isEmpty()) << error.toStdString();
            const auto theirTables = ReadQchTables(theirs, &error);
            ASSERT_FALSE(theirTables.isEmpty()) << error.toStdString();
            // CompareQchTables gives one line per difference. Joining them and comparing with ""
            // prints every difference at once.
            EXPECT_EQ(CompareQchTables(theirTables, ourTables).join(u'\n').toStdString(), "");
            ++compared;

            // What Qt's help engine reads from ours: every page, every keyword's
            // documents, and the contents, as from the generator's.
            QchFile file;
            ASSERT_TRUE(file.read(ours)) << file.error().toStdString();
            // compared was already counted for this pass, so names start at 1 and each pass
            // registers into a new collection.
            const QString collection = work.filePath(QStringLiteral("c-%1.qhc").arg(compared));
            QHelpEngineCore engine(collection);
            engine.setReadOnly(false);
            ASSERT_TRUE(engine.setupData()) << engine.error().toStdString();
            ASSERT_TRUE(engine.registerDocumentation(ours)) << engine.error().toStdString();
            const QString base = QStringLiteral("qthelp://%1/%2/").arg(file.nameSpace, file.virtualFolder);
            for (const QchFile::File& f : file.files)
                EXPECT_EQ(engine.fileData(QUrl(base + f.name)), f.data) << f.name.toStdString();
            // The generator's .qch goes into a second collection. Each of our keywords is then
            // looked up in both engines, and the results must match.
            const QString otherCollection = work.filePath(QStringLiteral("g-%1.qhc").arg(compared));
            QHelpEngineCore generators(otherCollection);
            generators.setReadOnly(false);
            ASSERT_TRUE(generators.setupData());
            ASSERT_TRUE(generators.registerDocumentation(theirs)) << generators.error().toStdString();
            for (const QchFile::Keyword& k : file.keywords) {
                // Turns links into "url title" strings, so that the two lists compare as a whole
                // and print readably when they differ.
                const auto urls = [](const QList<QHelpLink>& links) {
                    QStringList out;
                    for (const QHelpLink& link : links)
                        out << link.url.toString() + u' ' + link.title;
                    return out;
                };
                // No row without a name (a blank entry in Assistant's index), and
                // every identifier opens its page.
                EXPECT_FALSE(k.name.isEmpty()) << k.id.toStdString();
                // Keywords without an identifier are only looked up by name.
                if (!k.id.isEmpty()) {
                    EXPECT_EQ(urls(engine.documentsForIdentifier(k.id)), urls(generators.documentsForIdentifier(k.id)))
                        << k.id.toStdString();
                    EXPECT_FALSE(engine.documentsForIdentifier(k.id).isEmpty()) << k.id.toStdString();
                }
                EXPECT_EQ(urls(engine.documentsForKeyword(k.name)), urls(generators.documentsForKeyword(k.name)))
                    << k.name.toStdString();
                EXPECT_FALSE(engine.documentsForKeyword(k.name).isEmpty()) << k.name.toStdString();
            }
            // Separate collections again (m- and n-). Our contents must match the generator's,
            // line for line, and have one line per contents row read from our file.
            const QStringList ourContents = contentsOf(ours, work.filePath(QStringLiteral("m-%1.qhc").arg(compared)));
            EXPECT_EQ(ourContents, contentsOf(theirs, work.filePath(QStringLiteral("n-%1.qhc").arg(compared))));
            EXPECT_EQ(ourContents.size(), qsizetype(file.contents.size()));
        }
    }
    // Two passes per help: one rewritten and one with -norewrite.
    EXPECT_EQ(compared, int(helps.size()) * 2);
}

namespace {

// The SHA-256 of the .qch that settings give with 1, 2 and 8 workers, and 8
// again; check looks at each run's log (the log is kept only then). A failed
// run fails the test and ends the list.
QStringList hashesByWorkers(ConversionSettings settings, const QTemporaryDir& work,
                            const std::function<void(const RecordingHost&)>& check = {})
{
    // The settings are taken by value, so setting the output path here never reaches the caller.
    QStringList hashes;
    // Eight workers run twice, so that a change from one run to the next shows even with the same
    // number of workers.
    for (const int workers : {1, 2, 8, 8}) {
        SCOPED_TRACE(workers);
        // The name comes from the number of hashes so far, so each run writes a new file: out-0 up
        // to out-3.
        settings.EdQCH = work.filePath(QStringLiteral("out-%1.qch").arg(hashes.size()));
        RecordingHost host;
        // Quiet unless there is a check, because the log is only kept when it will be looked at.
        host.quiet = !check;
        ConversionRun run(settings, host);
        run.Workers = workers;
        run.run();
        // After a failure the loop stops, so fewer than four hashes come back; the callers assert
        // on four.
        if (run.resultCode() != 0) {
            ADD_FAILURE() << host.transcript();
            break;
        }
        if (check)
            check(host);
        hashes << QString::fromLatin1(
            QCryptographicHash::hash(readFile(settings.EdQCH), QCryptographicHash::Sha256).toHex());
    }
    return hashes;
}

} // namespace

// The pages are converted on every core, yet the .qch is the same bytes
// whatever the number of workers, and from run to run.
TEST(WriterDifferential, TheSameBytesWhateverTheNumberOfWorkers)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QTemporaryDir work;
    QList<ChmWriterFile> files = {{"#SYSTEM", "s"}};
    for (int i = 0; i < 600; ++i)
        files.append({QStringLiteral("p%1/page%2.htm").arg(i % 7).arg(i),
                      QByteArray("<html><head><title>Page ") + QByteArray::number(i)
                          + "</title><link rel=stylesheet href=\"../s.css\"></head><body><p class=x>"
                          + QByteArray(i % 50, 'x') + "<a href=\"../p1/page1.htm\">one</a></p></body></html>",
                      true});
    files.append({"s.css", "p.x { margin-left: 2em; font-family: \"Courier New\", monospace }", true});
    ConversionSettings settings;
    settings.edCHM = work.filePath(QStringLiteral("many.chm"));
    writeFile(settings.edCHM, WriteChm(files));
    settings.edNamespace = QStringLiteral("org.example.many");
    settings.edVirtualFolder = QStringLiteral("doc");
    const QStringList hashes = hashesByWorkers(settings, work);
    ASSERT_EQ(hashes.size(), 4);
    // The first hash occurring as often as there are hashes means all four runs gave the same
    // bytes.
    EXPECT_EQ(hashes.count(hashes.first()), hashes.size()) << hashes.join(u' ').toStdString();
}

// The same with a master and the helps it merges: their files, read from four
// help files, keep one order.
TEST(WriterDifferential, TheSameBytesWhateverTheNumberOfWorkersWithMergedHelps)
{
    // The merged help set is built with chmcmd.
    TARVEL_NEED_TOOL("chmcmd");
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QTemporaryDir work;
    ConversionSettings settings;
    settings.edCHM = BuildMergedHelpSet(work.path());
    ASSERT_FALSE(settings.edCHM.isEmpty());
    settings.edNamespace = QStringLiteral("org.example.merged");
    settings.edVirtualFolder = QStringLiteral("doc");
    // Each run's log must say that reference.chm was merged into the folder "reference".
    const QStringList hashes = hashesByWorkers(settings, work, [&](const RecordingHost& host) {
        EXPECT_TRUE(host.hasLine(QStringLiteral("Merged help file \"%1\" is converted with it, into the folder "
                                                "\"reference\"")
                                     .arg(work.filePath(QStringLiteral("reference.chm")))))
            << host.transcript();
    });
    ASSERT_EQ(hashes.size(), 4);
    EXPECT_EQ(hashes.count(hashes.first()), hashes.size()) << hashes.join(u' ').toStdString();
}
