// The collection run as its host sees it, with the real help generator: two help
// files made by the conversion run become one collection that Assistant can read;
// the collection file appears only on success; Assistant's cached copy, and only
// it, is deleted; failures are the messages the user sees.

#include "qthelp/run/CollectionRun.h"
#include "qthelp/run/ConversionRun.h"

#include "support/QchTables.h"
#include "support/ChmWriter.h"
#include "support/FakeGenerator.h"
#include "support/RecordingHost.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// What a collection file holds for Assistant.
struct Collection {
    // Keyed by namespace name; QMap sorts the keys, so the tests compare them in alphabetical
    // order.
    QMap<QString, QString> namespaces; // name to the path of its help file as stored
    QMap<QString, QString> settings;
    // Reads both tables through QueryRows; a failed namespace query returns false before the
    // settings are read, and any error text makes the result false.
    bool read(const QString& path)
    {
        QString error;
        for (const QStringList& row :
             QueryRows(path, QStringLiteral("SELECT Name, FilePath FROM NamespaceTable"), &error))
            namespaces.insert(row[0], row[1]);
        if (!error.isEmpty())
            return false;
        for (const QStringList& row : QueryRows(path, QStringLiteral("SELECT Key, Value FROM SettingsTable"), &error))
            settings.insert(row[0], row[1]);
        return error.isEmpty();
    }
};

// Each test gets its own temporary folders: m_dir holds the help files, docs and the coll folder,
// m_tmp serves as TMPDIR, and m_data holds Assistant's data.
class CollectionRunTest : public ::testing::Test {
protected:
    CollectionRunTest()
    {
        // Both variables point into temporary folders, so temporary files and Assistant's data
        // stay inside the test; cached is built below the same XDG_DATA_HOME folder, at the one
        // place the run is expected to delete.
        qputenv("TMPDIR", m_tmp.path().toUtf8());
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        // The coll folder must exist before a run, because a collection path whose folder is
        // missing stops the run with a message.
        QDir().mkpath(m_dir.filePath(QStringLiteral("coll")));
        qhc = m_dir.filePath(QStringLiteral("coll/help.qhc"));
        // The real generator by default; useFakeGenerator swaps in a script for the failure tests.
        m_settings.EdQtHelpGenerator = qhelpgeneratorPath();
        cached = m_data.path() + QStringLiteral("/QtProject/Assistant/help.qhc");
    }
    ~CollectionRunTest() override
    {
        // Unset so that no later test sees these folders, which are removed along with the
        // fixture.
        qunsetenv("TMPDIR");
        qunsetenv("XDG_DATA_HOME");
    }

    // A .qch made by the conversion run from a small help file.
    void convert(const QString& name, const QString& nameSpace)
    {
        // Converts a help holding a #SYSTEM entry and an index.htm with the name into
        // docs/<name>.qch, with the given namespace and a virtual folder named like the help.
        ConversionSettings s;
        s.edCHM = m_dir.filePath(name + QStringLiteral(".chm"));
        writeFile(s.edCHM, WriteChm({{"#SYSTEM", "s"}, {"index.htm", "<p>" + name.toUtf8() + "</p>"}}));
        QDir().mkpath(m_dir.filePath(QStringLiteral("docs")));
        s.EdQCH = m_dir.filePath(QStringLiteral("docs/") + name + QStringLiteral(".qch"));
        s.EdQtHelpGenerator = qhelpgeneratorPath();
        s.edNamespace = nameSpace;
        s.edVirtualFolder = name;
        RecordingHost host;
        ConversionRun run(s, host);
        run.run();
        ASSERT_EQ(run.resultCode(), 0) << host.transcript();
    }

    // The script gets a first line that creates the generator-ran marker, so generatorRan tells
    // whether the run started the generator at all; the scripts given here treat their third
    // argument as the output file.
    void useFakeGenerator(const QByteArray& script)
    {
        m_settings.EdQtHelpGenerator =
            WriteFakeGenerator(m_dir.filePath(QStringLiteral("bin/qhelpgenerator")),
                               ": > '" + m_dir.filePath(QStringLiteral("generator-ran")).toUtf8() + "'\n" + script);
    }
    bool generatorRan() const { return QFile::exists(m_dir.filePath(QStringLiteral("generator-ran"))); }

    // Hidden entries are listed too, so a leftover temporary or partial file in coll fails the
    // comparisons.
    QStringList collFolder() const
    {
        return QDir(m_dir.filePath(QStringLiteral("coll")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // argc is declared before m_app because QCoreApplication keeps a reference to it; members are
    // built in declaration order, so argc exists first and outlives the application.
    int argc = 0;
    QCoreApplication m_app{argc, nullptr};
    QTemporaryDir m_dir;
    QTemporaryDir m_tmp;
    QTemporaryDir m_data;
    CollectionSettings m_settings;
    QString qhc;
    QString cached;
};

} // namespace

TEST_F(CollectionRunTest, TwoConvertedHelpFilesBecomeOneCollection)
{
    convert(QStringLiteral("one"), QStringLiteral("org.example.one"));
    convert(QStringLiteral("two"), QStringLiteral("org.example.two"));
    m_settings.edTitle = QStringLiteral("One & Two");
    m_settings.cbEnableAddressBar = false;
    m_settings.cbEnableFilterFunctionality = false;
    // An older collection sits in the way; the run has to replace it.
    writeFile(qhc, "an older collection");

    RecordingHost host;
    CollectionRun run(m_settings, host);
    // The list mixes a path relative to the collection's folder, an empty line and an absolute
    // path; the empty line adds no namespace, and the relative path goes into the project as
    // given.
    run.DoCreateCollection(
        qhc, QStringLiteral("../docs/one.qch\r\n\r\n") + m_dir.filePath(QStringLiteral("docs/two.qch")), true, false);
    ASSERT_EQ(run.resultCode(), 0) << host.transcript();
    EXPECT_EQ(host.texts().value(0), QStringLiteral("Start qhelpgenerator"));
    EXPECT_TRUE(host.texts().contains(QStringLiteral("qhelpgenerator: Creating collection file...")))
        << host.transcript();
    // A run started this way reports only through its log lines: no message box, no Assistant, no
    // folder shown, no clearing.
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_TRUE(host.assistants.isEmpty()) << "silent";
    EXPECT_TRUE(host.shownFolders.isEmpty()) << "a collection run keeps no folder to show";
    EXPECT_EQ(host.clears, 0);

    Collection c;
    ASSERT_TRUE(c.read(qhc));
    ASSERT_EQ(c.namespaces.keys(), QStringList({"org.example.one", "org.example.two"}));
    // The paths are stored relative to the collection's folder, so they must have
    // been written in that folder: both lead to their files.
    for (const QString& stored : c.namespaces) {
        const QString resolved = QDir(m_dir.filePath(QStringLiteral("coll"))).absoluteFilePath(stored);
        EXPECT_TRUE(QFileInfo(resolved).isFile()) << stored.toStdString();
    }
    EXPECT_EQ(c.settings.value(QStringLiteral("WindowTitle")), QStringLiteral("One & Two"));
    // Settings the test does not set keep the value 1: the documentation manager and the full text
    // search fallback.
    EXPECT_EQ(c.settings.value(QStringLiteral("EnableDocumentationManager")), QStringLiteral("1"));
    EXPECT_EQ(c.settings.value(QStringLiteral("EnableAddressBar")), QStringLiteral("0"));
    EXPECT_EQ(c.settings.value(QStringLiteral("EnableFilterFunctionality")), QStringLiteral("0"));
    EXPECT_EQ(c.settings.value(QStringLiteral("FullTextSearchFallback")), QStringLiteral("1"));

    EXPECT_EQ(collFolder(), QStringList({"help.qhc", "help.qhcp"})) << "the project stays, nothing else";
    EXPECT_TRUE(readFile(m_dir.filePath(QStringLiteral("coll/help.qhcp"))).contains("<file>../docs/one.qch</file>"));
}

TEST_F(CollectionRunTest, CreateClearsTheLogDeletesOnlyAssistantsCopyAndStartsAssistant)
{
    convert(QStringLiteral("one"), QStringLiteral("org.example.one"));
    // Assistant's copy, and files of the same name that are not it.
    const QStringList others = {m_data.path() + QStringLiteral("/Trash/files/help.qhc"),
                                m_data.path() + QStringLiteral("/QtProject/Assistant/old/help.qhc"),
                                m_data.path() + QStringLiteral("/QtProject/HELP.QHC")};
    // Assistant's copy plus three other files: one in another folder, one in a subfolder of
    // Assistant's, one differing only in case.
    const QStringList all = QStringList(others) << cached;
    for (const QString& path : all) {
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, "copy");
    }

    m_settings.EdQHC = qhc;
    m_settings.lbCollectionFiles = QStringList({"../docs/one.qch"});
    RecordingHost host;
    // A line from an earlier run, to show that the log is cleared.
    host.lines.append({QStringLiteral("an older line"), false});
    CollectionRun run(m_settings, host);
    // The click path reads the collection and its .qch list from the settings instead of taking
    // them as arguments.
    run.btnCreateCollectionClick();
    ASSERT_EQ(run.resultCode(), 0) << host.transcript() << host.messages.join(u'\n').toStdString();
    EXPECT_EQ(host.clears, 1);
    EXPECT_TRUE(host.lines.isEmpty()) << "emptied after the generator finished";
    EXPECT_TRUE(host.messages.isEmpty());
    // Only the exact cached path is deleted; the other files below must still exist.
    EXPECT_FALSE(QFile::exists(cached));
    for (const QString& path : others)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    ASSERT_EQ(host.assistants.size(), 1);
    // Assistant is started on the new collection, using the running Qt's assistant.
    EXPECT_EQ(host.assistants[0], QStringList({assistantPath(), QStringLiteral("-collectionFile"), qhc}));
    Collection c;
    ASSERT_TRUE(c.read(qhc));
    EXPECT_EQ(c.namespaces.keys(), QStringList({"org.example.one"}));
}

// A collection file that cannot be replaced says why, before the generator runs.
TEST_F(CollectionRunTest, ACollectionFileThatCannotBeReplacedSaysWhy)
{
    // This script writes "new" into its output argument; the collection must still read
    // "protected" afterwards.
    useFakeGenerator("printf new > \"$3\"\n");
    writeFile(qhc, "protected");
    // Owner read only, so the run finds the file read-only and reports it with that reason.
    QFile(qhc).setPermissions(QFile::ReadOwner);
    m_settings.EdQHC = qhc;
    m_settings.lbCollectionFiles = QStringList({"a.qch"});
    RecordingHost host;
    CollectionRun run(m_settings, host);
    run.btnCreateCollectionClick();
    EXPECT_NE(run.resultCode(), 0);
    EXPECT_TRUE(host.texts().contains(
        QStringLiteral("E: Cannot create/overwrite output file \"%1\": the file is read-only").arg(qhc)))
        << host.transcript();
    EXPECT_EQ(readFile(qhc), "protected");
}

TEST_F(CollectionRunTest, AFailedGeneratorLeavesTheOldCollectionAndShowsTheMessage)
{
    // Each case gives the fake generator's script, the expected result code and the start of the
    // last log line, in which %1 stands for the collection path.
    struct Case {
        const char* name;
        QByteArray script;
        int resultCode;
        QString lastLine;
    } cases[] = {
        {"fails after a partial write",
         "printf partial > \"$3\"\necho 'Cannot open documentation file x.qch.'\nexit 1\n", 1,
         QStringLiteral("E: qhelpgenerator ended with exit code 1")},
        {"fails without writing", "exit 3\n", 3, QStringLiteral("E: qhelpgenerator ended with exit code 3")},
        {"crashes after a partial write", "printf partial > \"$3\"\nkill -SEGV $$\n", 1,
         QStringLiteral("E: qhelpgenerator: the generator ended abnormally")},
        {"succeeds without writing", "exit 0\n", 1,
         QStringLiteral("E: Cannot create/overwrite output file \"%1\": qhelpgenerator wrote no file")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useFakeGenerator(c.script);
        // All cases share one fixture, so the old collection and the cached copy are written
        // afresh at the start of each.
        writeFile(qhc, "the good old collection");
        writeFile(cached, "copy");
        m_settings.EdQHC = qhc;
        m_settings.lbCollectionFiles = QStringList({"a.qch"});
        RecordingHost host;
        CollectionRun run(m_settings, host);
        run.btnCreateCollectionClick();
        // A crash gives 1, and a zero exit without an output file also gives 1, so the result code
        // is not simply the generator's exit code.
        EXPECT_EQ(run.resultCode(), c.resultCode);
        EXPECT_TRUE(host.texts().last().startsWith(QString(c.lastLine).replace(QStringLiteral("%1"), qhc)))
            << host.transcript();
        // The message names the cause: the generator's own words and the error line.
        ASSERT_EQ(host.messages.size(), 1);
        const QString message = host.messages[0];
        EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot create collection file \"%1\":\n\n").arg(qhc)))
            << message.toStdString();
        // mid(3) drops the "E: " marker, so the message carries the error line's text without it.
        EXPECT_TRUE(message.contains(QString(c.lastLine).mid(3).replace(QStringLiteral("%1"), qhc)))
            << message.toStdString();
        // The generator's own output line reaches the message, prefixed with "qhelpgenerator: ",
        // only in the case whose script printed it.
        EXPECT_EQ(message.contains(u"qhelpgenerator: Cannot open documentation file x.qch."),
                  c.script.contains("Cannot open documentation file"))
            << message.toStdString();
        EXPECT_EQ(host.clears, 0) << "the generator's lines say what went wrong";
        EXPECT_TRUE(host.assistants.isEmpty());
        // After every failure, Assistant's cached copy, the old collection and the coll folder's
        // contents stay as they were.
        EXPECT_TRUE(QFile::exists(cached));
        EXPECT_EQ(readFile(qhc), "the good old collection");
        EXPECT_EQ(collFolder(), QStringList({"help.qhc", "help.qhcp"}));
    }
}

TEST_F(CollectionRunTest, WithoutClearMessagesTheFailureIsAnErrorLine)
{
    // A generator path that names no file, so starting the process fails.
    m_settings.EdQtHelpGenerator = m_dir.filePath(QStringLiteral("no-such-generator"));
    RecordingHost host;
    CollectionRun run(m_settings, host);
    run.DoCreateCollection(qhc, QStringLiteral("a.qch"), true, false);
    EXPECT_EQ(run.resultCode(), 1);
    EXPECT_TRUE(host.messages.isEmpty());
    // The second log line carries the start failure and the last one names the collection; with
    // these arguments no message box is shown.
    EXPECT_TRUE(host.texts().value(1).startsWith(QStringLiteral("E: qhelpgenerator: "))) << host.transcript();
    EXPECT_EQ(host.texts().last(), QStringLiteral("E: Cannot create collection file \"%1\"").arg(qhc));
    EXPECT_FALSE(QFile::exists(qhc));
    // The project was written before the generator failed and stays; no collection file appears.
    EXPECT_EQ(collFolder(), QStringList({"help.qhcp"}));
}

TEST_F(CollectionRunTest, ACollectionPathWithoutAnExistingFolderTouchesNothing)
{
    useFakeGenerator(": > \"$3\"\n");
    // An empty path, a bare file name without a folder, and a path into a folder that does not
    // exist.
    const QStringList paths = {QString(), QStringLiteral("help.qhc"),
                               m_dir.filePath(QStringLiteral("missing/help.qhc"))};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        RecordingHost host;
        CollectionRun run(m_settings, host);
        // The run must stop with a message before writing anything: no log line, no generator
        // start, no new entry in m_dir, no project in the working directory.
        run.DoCreateCollection(path, QStringLiteral("a.qch"), false, true);
        EXPECT_EQ(run.resultCode(), 1);
        EXPECT_EQ(
            host.messages,
            QStringList(QStringLiteral("Collection file \"%1\" is not specified or directory not exists.").arg(path)));
        EXPECT_TRUE(host.lines.isEmpty());
        EXPECT_TRUE(host.assistants.isEmpty());
        EXPECT_FALSE(generatorRan());
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        EXPECT_FALSE(QFile::exists(QStringLiteral("help.qhcp")));
    }
}

TEST_F(CollectionRunTest, AProjectThatCannotBeWrittenOrIsTheCollectionStopsTheRun)
{
    useFakeGenerator(": > \"$3\"\n");
    struct Case {
        const char* name;
        QString qhcFile;
        QString errorLine;
    } cases[] = {
        {"the collection named .qhcp is its own project", m_dir.filePath(QStringLiteral("coll/help.qhcp")),
         QStringLiteral("E: The collection file \"%1\" is its own project file")},
        {"a folder where the project goes", qhc, QStringLiteral("E: Cannot write ")},
    };
    // The user's project file must survive the first case, where the collection path is the
    // project's own path.
    writeFile(m_dir.filePath(QStringLiteral("coll/help.qhcp")), "the user's project");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the second case a folder takes the project's place, so writing the project fails.
        if (c.qhcFile == qhc) {
            QFile::remove(m_dir.filePath(QStringLiteral("coll/help.qhcp")));
            QDir().mkdir(m_dir.filePath(QStringLiteral("coll/help.qhcp")));
        }
        RecordingHost host;
        CollectionRun run(m_settings, host);
        run.DoCreateCollection(c.qhcFile, QStringLiteral("a.qch"), false, true);
        EXPECT_EQ(run.resultCode(), 1);
        // The error is the first log line, before any generator line, and the message repeats it
        // without the "E: " marker.
        EXPECT_TRUE(host.texts().value(0).startsWith(QString(c.errorLine).replace(QStringLiteral("%1"), c.qhcFile)))
            << host.transcript();
        ASSERT_EQ(host.messages.size(), 1);
        EXPECT_TRUE(
            host.messages[0].startsWith(QStringLiteral("Cannot create collection file \"%1\":\n\n").arg(c.qhcFile)
                                        + QString(c.errorLine).mid(3).replace(QStringLiteral("%1"), c.qhcFile)))
            << host.messages[0].toStdString();
        EXPECT_FALSE(generatorRan());
        // After each case coll holds only help.qhcp: the untouched file in the first case, the
        // folder in the second.
        EXPECT_EQ(collFolder(), QStringList({"help.qhcp"}));
    }
    EXPECT_FALSE(QFileInfo(qhc).exists());
}

TEST_F(CollectionRunTest, AStoppedGeneratorLeavesNothing)
{
    // The script writes a partial output and then sleeps, so the run is still generating when the
    // host is consulted.
    useFakeGenerator("printf partial > \"$3\"\nsleep 60\n");
    RecordingHost host;
    // The host is set to allow no generating; the test expects it was asked at least once and
    // never at the extracting stage.
    host.allowedGenerating = 0;
    CollectionRun run(m_settings, host);
    run.DoCreateCollection(qhc, QStringLiteral("a.qch"), false, false);
    EXPECT_EQ(run.resultCode(), 1);
    EXPECT_TRUE(generatorRan());
    EXPECT_FALSE(host.questions.isEmpty());
    EXPECT_FALSE(host.questions.contains(RunStage::Extracting));
    EXPECT_TRUE(host.assistants.isEmpty());
    // No partial output remains in coll; only the project does.
    EXPECT_EQ(collFolder(), QStringList({"help.qhcp"}));
}

TEST(CollectionToolsTest, TheCollectionGeneratorAndAssistantAreFoundBesideTheHelpGenerator)
{
    QTemporaryDir dir;
    const QString helpGenerator = dir.filePath(QStringLiteral("qhelpgenerator"));
    EXPECT_EQ(CollectionGenerator(helpGenerator), helpGenerator) << "Qt 6: the help generator itself";
    // Once a qcollectiongenerator lies beside the help generator it is preferred; an empty file is
    // enough here.
    writeFile(dir.filePath(QStringLiteral("qcollectiongenerator")), "");
    EXPECT_EQ(CollectionGenerator(helpGenerator), dir.filePath(QStringLiteral("qcollectiongenerator")));

    EXPECT_EQ(FindAssistant(helpGenerator), assistantPath()) << "the running Qt's";
    writeFile(dir.filePath(QStringLiteral("assistant")), "");
    // The assistant beside the help generator is made executable before it is expected to be
    // found; until then the running Qt's assistant is returned.
    QFile(dir.filePath(QStringLiteral("assistant"))).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(FindAssistant(helpGenerator), dir.filePath(QStringLiteral("assistant")));
}
