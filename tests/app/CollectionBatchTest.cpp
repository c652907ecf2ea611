// The collection command end to end: the tarvel program, without a display, builds
// a collection of two help files made by the conversion run with the real help
// generator, replaces it only on success, and never starts Qt Assistant.

#include "qthelp/run/ConversionRun.h"

#include "support/QchTables.h"
#include "support/ChmWriter.h"
#include "support/RecordingHost.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// Checks the collection command end to end. Each test runs the tarvel program in its own temporary
// working folder that holds empty docs and out folders. The convert helper writes a one-page help,
// converts it with ConversionRun and the real generator into docs/NAME.qch, and must be called
// before a test builds a collection from that file. The tarvel helper puts --collection in front
// of the given arguments, and table reads a two-column query on out/c.qhc into a map. The three
// tests cover a successful build, a generator failure and a command line that is refused.
class CollectionBatchTest : public ::testing::Test {
protected:
    CollectionBatchTest()
    {
        // Relative arguments such as "out/c.qhc" and "docs/one.qch" resolve against this temporary
        // folder, so every run writes only inside it.
        m_tarvel.setWorkingDir(m_dir.path());
        QDir(m_dir.path()).mkpath(QStringLiteral("docs"));
        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
        // Assistant's cached copy of a collection named c.qhc in the runner's data folder. Only
        // the success test creates it, and that test expects a successful build to delete it.
        cached = m_tarvel.dataDir() + QStringLiteral("/QtProject/Assistant/c.qhc");
    }

    void convert(const QString& name)
    {
        ConversionSettings s;
        s.edCHM = m_dir.filePath(name + QStringLiteral(".chm"));
        // The help holds only a #SYSTEM entry and one page whose text is the help's name, for
        // example "<p>one</p>" for "one".
        writeFile(s.edCHM, WriteChm({{"#SYSTEM", "s"}, {"index.htm", "<p>" + name.toUtf8() + "</p>"}}));
        s.EdQCH = m_dir.filePath(QStringLiteral("docs/") + name + QStringLiteral(".qch"));
        s.EdQtHelpGenerator = qhelpgeneratorPath();
        // Each help gets its own namespace, such as org.example.one and org.example.two, which the
        // collection's NamespaceTable must list as two separate keys.
        s.edNamespace = QStringLiteral("org.example.") + name;
        s.edVirtualFolder = name;
        RecordingHost host;
        ConversionRun run(s, host);
        run.run();
        // A fatal assertion here returns only from convert. The transcript shows the host's
        // messages when the conversion fails.
        ASSERT_EQ(run.resultCode(), 0) << host.transcript();
    }

    TarvelRunner::Result tarvel(const QStringList& args) const
    {
        // Callers pass the collection path first, because the program sees it right after
        // --collection.
        return m_tarvel.run(QStringList(QStringLiteral("--collection")) + args);
    }

    QMap<QString, QString> table(const QString& sql)
    {
        QMap<QString, QString> rows;
        // Column 0 becomes the key and column 1 the value. QMap::insert replaces earlier rows, so
        // the last row with a duplicate key wins, and a missing column reads as an empty string.
        for (const QStringList& row : QueryRows(m_dir.filePath(QStringLiteral("out/c.qhc")), sql))
            rows.insert(row.value(0), row.value(1));
        return rows;
    }

    // argc must be declared before m_app. Members are built in declaration order, and
    // QCoreApplication keeps a reference to argc for its whole lifetime.
    int argc = 0;
    QCoreApplication m_app{argc, nullptr};
    QTemporaryDir m_dir;
    TarvelRunner m_tarvel{qhelpgeneratorPath()};
    QString cached;
};

} // namespace

TEST_F(CollectionBatchTest, BuildsACollectionOfTwoHelpFiles)
{
    convert(QStringLiteral("one"));
    convert(QStringLiteral("two"));
    // The cached copy's folder may not exist yet, so it is created before the old copy is written
    // there.
    QDir().mkpath(QFileInfo(cached).path());
    writeFile(cached, "Assistant's old copy");

    // --no-documentation-manager turns off only that switch. The address bar is left alone, so its
    // setting is expected to stay "1".
    const TarvelRunner::Result r =
        tarvel({"out/c.qhc", "docs/one.qch", "docs/two.qch", "--title", "One & Two", "--no-documentation-manager"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // The program prints a start line before the generator runs and puts "qhelpgenerator: " in
    // front of each line the generator prints.
    EXPECT_TRUE(r.out.startsWith("Start qhelpgenerator\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("qhelpgenerator: Creating collection file...\n")) << r.out.toStdString();

    const QMap<QString, QString> namespaces = table(QStringLiteral("SELECT Name, FilePath FROM NamespaceTable"));
    EXPECT_EQ(namespaces.keys(), QStringList({"org.example.one", "org.example.two"}));
    // Help file paths are stored relative to the collection's folder out/, so docs/one.qch becomes
    // ../docs/one.qch.
    EXPECT_EQ(namespaces.value(QStringLiteral("org.example.one")), QStringLiteral("../docs/one.qch"));
    const QMap<QString, QString> settings = table(QStringLiteral("SELECT Key, Value FROM SettingsTable"));
    EXPECT_EQ(settings.value(QStringLiteral("WindowTitle")), QStringLiteral("One & Two"));
    EXPECT_EQ(settings.value(QStringLiteral("EnableDocumentationManager")), QStringLiteral("0"));
    EXPECT_EQ(settings.value(QStringLiteral("EnableAddressBar")), QStringLiteral("1"));

    // Besides the collection, only its project file c.qhcp is left in out.
    EXPECT_EQ(FolderEntries(m_dir.filePath(QStringLiteral("out"))), QStringList({"c.qhc", "c.qhcp"}));
    EXPECT_FALSE(QFile::exists(cached)) << "Assistant would show its old copy";
    // Only the cached file goes; the Assistant folder itself stays.
    EXPECT_TRUE(QFile::exists(m_tarvel.dataDir() + QStringLiteral("/QtProject/Assistant")));
}

TEST_F(CollectionBatchTest, AFailureLeavesTheOldCollection)
{
    writeFile(m_dir.filePath(QStringLiteral("out/c.qhc")), "the good old collection");
    // docs/missing.qch does not exist, so the generator cannot open it and the run ends with exit
    // status 1.
    const TarvelRunner::Result r = tarvel({"out/c.qhc", "docs/missing.qch"});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("qhelpgenerator: Cannot open documentation file ")) << r.out.toStdString();
    // The last line names the collection by its absolute path inside the temporary folder.
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Cannot create collection file \"%1\"\n")
                                   .arg(m_dir.filePath(QStringLiteral("out/c.qhc")))
                                   .toUtf8()))
        << r.out.toStdString();
    EXPECT_EQ(readFile(m_dir.filePath(QStringLiteral("out/c.qhc"))), "the good old collection");
    // The project file is written even when the generator fails, while the old collection keeps
    // its content.
    EXPECT_EQ(FolderEntries(m_dir.filePath(QStringLiteral("out"))), QStringList({"c.qhc", "c.qhcp"}));
}

TEST_F(CollectionBatchTest, ARefusedCommandLineWritesNothingAndShowsTheUsage)
{
    // A collection without any help file is refused before any file is written. The run ends with
    // exit status 2 and shows the usage text on standard error.
    const TarvelRunner::Result r = tarvel({"out/c.qhc"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(
        r.err.startsWith("tarvel: --collection needs at least one help file (FILE.qch)\n\nUsage: tarvel --collection "))
        << r.err.toStdString();
    EXPECT_TRUE(FolderEntries(m_dir.filePath(QStringLiteral("out"))).isEmpty());
}
