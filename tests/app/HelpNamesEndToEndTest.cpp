// Namespaces and virtual folders end to end: the names the program derives
// convert with the real qhelpgenerator, and names the user gives that it would
// refuse end the run before anything is extracted.

#include "support/Chmcmd.h"
#include "support/QchFile.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"
#include "util/CodePages.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// A small help file with that title (and optionally a configuration file),
// copied to dir under the given file name.
QString helpFile(const QTemporaryDir& dir, const QString& fileName, const QString& title, int codePage, quint16 lcid,
                 const QByteArray& configuration = QByteArray())
{
    // Describes a small help for BuildChm to compile with chmcmd: the caller's title, code page
    // and locale id, and one start page, index.htm.
    ChmcmdProject p;
    p.title = title;
    p.titleCodePage = codePage;
    p.lcid = lcid;
    p.defaultTopic = QStringLiteral("index.htm");
    p.files = {{QStringLiteral("index.htm"), "<html><body><p>Start</p></body></html>"}};
    // The configuration file is added only when bytes are given, so the other helps get derived
    // defaults.
    if (!configuration.isEmpty())
        p.files.append({QStringLiteral("qthelp.config.txt"), configuration});
    // An empty path from BuildChm is passed on as an empty string, which the callers assert
    // against.
    const QString built = BuildChm(p);
    if (built.isEmpty())
        return QString();
    const QString path = dir.filePath(fileName);
    // QFile::copy does not overwrite an existing file, so a leftover from an earlier run would
    // make the copy fail and the helper return an empty string.
    QFile::remove(path);
    return QFile::copy(built, path) ? path : QString();
}

// The tarvel program with no XDG_RUNTIME_DIR, as for root, CI and containers.
void withoutRuntimeFolder(TarvelRunner& batch)
{
    batch.unsetEnv(QStringLiteral("XDG_RUNTIME_DIR"));
}

} // namespace

TEST(HelpNamesEndToEnd, DerivedNamespacesConvert)
{
    TARVEL_NEED_GENERATOR();
    TARVEL_NEED_TOOL("chmcmd");
    QTemporaryDir dir;
    // This title has no ASCII letters or digits, so the namespace has to come from the file name.
    const QString chinese = QStringLiteral("示例帮助");
    struct Case {
        QString fileName;
        QString title;
        int codePage;
        quint16 lcid;
        QString nameSpace; // empty: "chm." and a hash
    } cases[] = {
        {QStringLiteral("framework.chm"), QStringLiteral(".NET Framework Administrator Overview"), 1252, 0x0409,
         QStringLiteral("NET.Framework.Administrator.Overview")},
        {QStringLiteral("Mein Handbuch.chm"), chinese, 936, 0x0804, QStringLiteral("Mein.Handbuch")},
        {QStringLiteral("示例 帮助.chm"), chinese, 936, 0x0804, QString()},
        {QStringLiteral("帮助.chm"), chinese, 936, 0x0804, QString()},
    };
    // Traced: the first title loses its leading dot; "Mein Handbuch" gives "Mein.Handbuch"; the
    // last two file names give nothing and take the "chm." form. One runner serves all four cases,
    // so the leftover check at the end covers every run.
    TarvelRunner batch;
    withoutRuntimeFolder(batch);
    QStringList namespaces;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        const QString chm = helpFile(dir, c.fileName, c.title, c.codePage, c.lcid);
        ASSERT_FALSE(chm.isEmpty());
        // The output is named after the input with ".qch" added, in the same temporary folder.
        const QString qch = dir.filePath(c.fileName + QStringLiteral(".qch"));
        const TarvelRunner::Result r = batch.run({chm, QStringLiteral("-o"), qch});
        ASSERT_EQ(r.exitCode, 0) << r.describe();
        // Without XDG_RUNTIME_DIR the generator still gets a runtime folder, and
        // the log holds only the help's lines.
        EXPECT_FALSE(r.log().contains(QStringLiteral("XDG_RUNTIME_DIR"))) << r.describe();
        EXPECT_FALSE(r.log().contains(QStringLiteral("QStandardPaths"))) << r.describe();
        QchFile file;
        // The generated file is read back, so the namespace and folder are checked as
        // qhelpgenerator stored them.
        ASSERT_TRUE(file.read(qch)) << file.error().toStdString();
        if (c.nameSpace.isEmpty())
            EXPECT_TRUE(file.nameSpace.startsWith(u"chm.")) << file.nameSpace.toStdString();
        else
            EXPECT_EQ(file.nameSpace, c.nameSpace);
        // None of these helps has a configuration file, so the folder is the default.
        EXPECT_EQ(file.virtualFolder, u"doc");
        namespaces << file.nameSpace;
    }
    // The last two cases are the two fallback names, built from different file names.
    EXPECT_NE(namespaces[2], namespaces[3]) << "two help files whose names give nothing still differ";
    EXPECT_TRUE(batch.tmpLeftovers().isEmpty()) << batch.tmpLeftovers().join(u' ').toStdString();
}

TEST(HelpNamesEndToEnd, GivenNamesTheGeneratorWouldRefuseEndTheRunFirst)
{
    TARVEL_NEED_GENERATOR();
    TARVEL_NEED_TOOL("chmcmd");
    QTemporaryDir dir;
    // "plain" has no configuration file; "configured" carries a NAMESPACE with a blank, which must
    // be refused when it comes from the file just as from the command line.
    const QString plain = helpFile(dir, QStringLiteral("plain.chm"), QStringLiteral("Plain"), 1252, 0x0409);
    const QString configured = helpFile(dir, QStringLiteral("configured.chm"), QStringLiteral("Configured"), 1252,
                                        0x0409, "NAMESPACE=My Company.Help\r\nVIRTUALFOLDER=doc\r\n");
    ASSERT_FALSE(plain.isEmpty());
    ASSERT_FALSE(configured.isEmpty());
    // The refused runs must never create this file; only the last run writes it.
    const QString qch = dir.filePath(QStringLiteral("out.qch"));
    // Each case is a label, the arguments, and the start of the one error line expected.
    struct Case {
        const char* name;
        QStringList args;
        QString line;
    } cases[] = {
        {"namespace with an empty part",
         {plain, "-o", qch, "-namespace", ".NET.Help"},
         QStringLiteral("The namespace \".NET.Help\" is not one qhelpgenerator takes (a host name that reads as "
                        "itself): it begins with \".\" (parts between dots may not be empty).")},
        {"namespace read as an address",
         {plain, "-o", qch, "-namespace", "2.0"},
         QStringLiteral("The namespace \"2.0\" is not one qhelpgenerator takes (a host name that reads as itself): "
                        "it reads as the host \"2.0.0.0\".")},
        {"namespace from the configuration file",
         {configured, "-o", qch},
         QStringLiteral("The namespace \"My Company.Help\" is not one qhelpgenerator takes (a host name that reads "
                        "as itself): it holds \" \" (allowed are ASCII letters, digits, \"-\", \"_\" and \".\").")},
        {"virtual folder with a slash",
         {plain, "-o", qch, "-virtualfolder", "a/b"},
         QStringLiteral("The virtual folder \"a/b\" is not one qhelpgenerator takes (a name that reads as itself "
                        "in a URL): it holds \"/\"")},
        {"empty virtual folder",
         {plain, "-o", qch, "-virtualfolder", ""},
         QStringLiteral("The virtual folder \"\" is not one qhelpgenerator takes (a name that reads as itself in a "
                        "URL): it is empty.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new runner for each case, so the leftover check sees only that run.
        TarvelRunner batch;
        withoutRuntimeFolder(batch);
        const TarvelRunner::Result r = batch.run(c.args);
        EXPECT_EQ(r.exitCode, 1) << r.describe();
        // The probe blank, then the one error line.
        const QStringList lines = r.log().trimmed().split(u'\n');
        ASSERT_EQ(lines.size(), 1) << r.describe();
        // Compared by its start, as the line may go on after the part quoted.
        EXPECT_TRUE(lines.first().startsWith(c.line)) << r.describe();
        // No " opened" in the log shows that the check ran before the help file was read.
        EXPECT_FALSE(r.log().contains(QStringLiteral(" opened"))) << "nothing is read or extracted";
        EXPECT_TRUE(batch.tmpLeftovers().isEmpty()) << "no temporary folder";
    }

    // The same names given in a form the generator takes convert.
    TarvelRunner batch;
    withoutRuntimeFolder(batch);
    const TarvelRunner::Result r =
        batch.run({configured, "-o", qch, "-namespace", "NET.Help", "-virtualfolder", "a b"});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    QchFile file;
    ASSERT_TRUE(file.read(qch)) << file.error().toStdString();
    EXPECT_EQ(file.nameSpace, u"NET.Help");
    EXPECT_EQ(file.virtualFolder, u"a b");
}
