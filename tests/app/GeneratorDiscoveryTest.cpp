/*
 * Checks the order in which FindQtHelpGenerator looks for qhelpgenerator. A stored path wins
 * outright, even if the file is gone. Next come the Qt tool folders, then the search path, then
 * versioned installs below the Qt install folder. When none gives a result, it returns an empty
 * string.
 */
#include "app/GeneratorDiscovery.h"

#include "support/FakeGenerator.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// An executable of that name, found by the searches.
QString makeTool(const QString& path)
{
    // The script's body is empty. The searches need only an executable file of that name.
    return WriteFakeGenerator(path, QByteArray());
}

} // namespace

TEST(GeneratorDiscovery, FirstSourceWithAResultWins)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString qtTool = makeTool(root + "/qt/libexec/qhelpgenerator");
    const QString onPath = makeTool(root + "/bin/qhelpgenerator");
    const QString inHome = makeTool(root + "/home/Qt/6.6/gcc_64/libexec/qhelpgenerator");

    GeneratorPlaces p;
    p.stored = root + "/deleted/qhelpgenerator";
    p.qtToolFolders = {root + "/qt/bin", root + "/qt/libexec"};
    p.searchPath = {root + "/bin"};
    p.qtInstallFolder = root + "/home/Qt";
    EXPECT_EQ(FindQtHelpGenerator(p), p.stored) << "a stored path is used even when the file is gone";

    p.stored.clear();
    EXPECT_EQ(FindQtHelpGenerator(p), qtTool);
    // Each step empties the source that just won, so the next source in the order must answer.
    p.qtToolFolders = {root + "/empty"};
    EXPECT_EQ(FindQtHelpGenerator(p), onPath);
    p.searchPath = {root + "/nothing-here"};
    EXPECT_EQ(FindQtHelpGenerator(p), inHome);
    p.qtInstallFolder = root + "/no-qt";
    EXPECT_EQ(FindQtHelpGenerator(p), QString());
}

TEST(GeneratorDiscovery, DebianQtIsFoundWithoutSettings)
{
    TARVEL_NEED_GENERATOR();
    EXPECT_EQ(FindQtHelpGenerator(DefaultGeneratorPlaces(QString())), qhelpgeneratorPath());
}
