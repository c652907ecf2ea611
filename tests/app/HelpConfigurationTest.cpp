/*
 * Checks how the program chooses the Qt help names for a CHM file. MakeNamespace turns a title, or
 * else the file name, into a dot-separated namespace that NamespaceProblem accepts.
 * ApplyHelpConfigurationText reads KEY=value lines into ConversionSettings. LoadHelpConfiguration
 * opens the file named by edCHM and fills the settings either from a qthelp.config.txt inside it
 * or from defaults taken from its title and file name. The last test builds its small help files
 * with WriteChm in a temporary folder.
 */
#include "app/HelpConfiguration.h"
#include "qthelp/names/QtHelpNameRules.h"

#include "support/ChmWriter.h"
#include "support/TestSupport.h"
#include "util/CodePages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

TEST(HelpConfiguration, NamespaceFromTitleOrFileName)
{
    // A 70-character part, so the "A " case shows a part cut to 63 characters: "A." followed by 63
    // x.
    const QString long70 = QString(70, u'x');
    // Each case is a title and a path given, and the namespace expected back; the path is a UTF-8
    // literal turned into a QString at the call.
    struct Case {
        QString title;
        const char* file;
        QString nameSpace;
    } cases[] = {
        {QStringLiteral("My Help File 2.0"), "/docs/MyHelp.chm", QStringLiteral("My.Help.File.2.0")},
        {QStringLiteral("A - B"), "/x.chm", QStringLiteral("A.B")},
        {QStringLiteral("Überblick_v1"), "/x.chm", QStringLiteral("berblick_v1")},
        // Only host names: runs of dots become one, dots at the ends go, parts are cut to 63.
        {QStringLiteral(".NET Framework Administrator Overview"), "/x.chm",
         QStringLiteral("NET.Framework.Administrator.Overview")},
        {QStringLiteral("Version 2.0 ... final."), "/x.chm", QStringLiteral("Version.2.0.final")},
        {QStringLiteral("A ") + long70, "/x.chm", QStringLiteral("A.") + QString(63, u'x')},
        // Nothing usable in the title: the file name through the same rule.
        {QStringLiteral("   "), "/docs/x.chm", QStringLiteral("x")},
        {QStringLiteral("日本語"), "/docs/my help.chm", QStringLiteral("my.help")},
        {QStringLiteral("示例帮助"), "/docs/Mein Handbuch.chm", QStringLiteral("Mein.Handbuch")},
        {QString(), "/docs/a..b.chm", QStringLiteral("a.b")},
        {QString(), "/docs/-setup-.chm", QStringLiteral("setup")},
        // A title that QUrl would read as an IPv4 address is not a namespace either.
        {QStringLiteral("2.0"), "/docs/release notes.chm", QStringLiteral("release.notes")},
    };
    // Traced: "My Help File 2.0" has its blanks turned into dots, giving "My.Help.File.2.0"; "A -
    // B" loses the lone "-" part, giving "A.B"; "Überblick_v1" drops the non-ASCII letter but
    // keeps "_".
    for (const Case& c : cases)
        EXPECT_EQ(MakeNamespace(c.title, QString::fromUtf8(c.file)), c.nameSpace) << c.title.toStdString();

    // Neither title nor name gives one: a name of the file's own, not one for all.
    const QString first = MakeNamespace(QStringLiteral("示例 帮助"), QStringLiteral("/docs/示例 帮助.chm"));
    const QString second = MakeNamespace(QStringLiteral("示例 帮助"), QStringLiteral("/docs/帮助.chm"));
    EXPECT_TRUE(first.startsWith(u"chm.")) << first.toStdString();
    // Two different file names must give two different fallback names.
    EXPECT_NE(first, second);
    // The same base name in another folder, with no title, gives the same name, so neither the
    // folder nor a title that yields nothing feeds the fallback.
    EXPECT_EQ(first, MakeNamespace(QString(), QStringLiteral("/elsewhere/示例 帮助.chm")))
        << "the folder does not count";
    // A title and a file name made of digits alone fall back to the same form.
    EXPECT_EQ(MakeNamespace(QStringLiteral("1"), QStringLiteral("/docs/2.chm")).left(4), u"chm.");

    // NamespaceProblem returns an empty string for a name it accepts, so every derived name, the
    // fallback included, must pass the later check.
    for (const Case& c : cases)
        EXPECT_EQ(NamespaceProblem(c.nameSpace), QString()) << c.nameSpace.toStdString();
    EXPECT_EQ(NamespaceProblem(first), QString());
}

TEST(HelpConfiguration, ConfigurationTextRules)
{
    // Each case is the configuration text and the namespace and folder expected after it; an empty
    // string means the field was emptied.
    struct Case {
        const char* text;
        const char* nameSpace;
        const char* folder;
    } cases[] = {
        // qhelpgenerator needs a virtual folder: without the key it is "doc".
        {"NAMESPACE=mycompany.myproduct.10", "mycompany.myproduct.10", "doc"},
        {"namespace=mycompany.myproduct.10\r\nVirtualFolder=help", "mycompany.myproduct.10", "help"},
        {"NAMESPACE = mycompany.myproduct.10", "", "doc"},
        {"NAMESPACE=first\nNAMESPACE=second", "first", "doc"},
        {"no equals sign\nOTHER=x\nVIRTUALFOLDER= spaced =value ", "", " spaced =value "},
        {"VIRTUALFOLDER=", "", ""},
    };
    // Traced: keys match whatever their case, lines may end in "\r\n", a blank before "=" keeps
    // the key from matching, the first of two equal keys wins, lines without "=" and unknown keys
    // are skipped, and a value keeps its blanks; "VIRTUALFOLDER=" gives "", so "doc" applies only
    // when the key is missing.
    for (const Case& c : cases) {
        ConversionSettings s;
        // Every field starts as "before" so the test sees that the call sets all three, not only
        // those the text names.
        s.edNamespace = s.edVirtualFolder = s.edCustomFilterName = QStringLiteral("before");
        ApplyHelpConfigurationText(QString::fromUtf8(c.text), s);
        EXPECT_EQ(s.edNamespace, QString::fromUtf8(c.nameSpace)) << c.text;
        EXPECT_EQ(s.edVirtualFolder, QString::fromUtf8(c.folder)) << c.text;
        EXPECT_EQ(s.edCustomFilterName, u"") << "a key no line supplies is emptied";
    }
}

TEST(HelpConfiguration, FromTheHelpFile)
{
    QTemporaryDir dir;
    // Writes the bytes under the given name, points edCHM at them and loads into fresh settings,
    // so each case starts from defaults.
    const auto settingsFor = [&](const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        writeFile(path, bytes);
        ConversionSettings s;
        s.edCHM = path;
        LoadHelpConfiguration(s);
        return s;
    };
    // "#SYSTEM": the title "Kurzreferenz" and the locale record for German.
    QByteArray system("\x03\0\0\0", 4);
    system += QByteArray("\x03\0\x0c\0", 4) + "Kurzreferenz";
    system += QByteArray("\x04\0\x24\0\x07\x04\0\0", 8) + QByteArray(32, '\0');

    // With no configuration file, the title fills the namespace and filter name, and the base
    // name, lowercased with its blank kept, fills the filter attributes: "Kurz Hilfe.chm" gives
    // "kurz hilfe".
    ConversionSettings s = settingsFor(QStringLiteral("Kurz Hilfe.chm"), WriteChm({{"#SYSTEM", system}}));
    EXPECT_EQ(s.edNamespace, u"Kurzreferenz");
    EXPECT_EQ(s.edVirtualFolder, u"doc");
    EXPECT_EQ(s.edCustomFilterName, u"Kurzreferenz");
    EXPECT_EQ(s.edCustomFilterAttributes, u"kurz hilfe");

    // Without a byte-order mark the file is in the help file's code page.
    s = settingsFor(
        QStringLiteral("configured.chm"),
        WriteChm({{"#SYSTEM", system},
                  {"qthelp.config.txt", EncodeCodePage(QStringLiteral("CUSTOMFILTERNAME=Größe\r\n"), 1252)}}));
    EXPECT_EQ(s.edNamespace, u"") << "with a configuration file no defaults apply";
    EXPECT_EQ(s.edVirtualFolder, u"doc") << "but the generator needs a virtual folder";
    // "Größe" comes back only if the text is decoded with the same code page that EncodeCodePage
    // used.
    EXPECT_EQ(s.edCustomFilterName, u"Größe");

    // The configuration text begins with FF FE, the UTF-16 little-endian byte-order mark, and this
    // help has no #SYSTEM stream at all.
    s = settingsFor(QStringLiteral("utf16.chm"),
                    WriteChm({{"qthelp.config.txt",
                               QByteArray("\xff\xfe", 2) + QByteArray("N\0A\0M\0E\0S\0P\0A\0C\0E\0=\0\x3b\x04", 22)}}));
    EXPECT_EQ(s.edNamespace, QStringLiteral("л"));

    // These bytes are not a CHM file, yet the defaults are still filled from the file name; the
    // extension is dropped although it is upper case.
    s = settingsFor(QStringLiteral("Not Help.CHM"), "plain text");
    EXPECT_EQ(s.edNamespace, u"Not.Help") << "no title: the file name, by the title's rule";
    EXPECT_EQ(s.edVirtualFolder, u"doc");
    EXPECT_EQ(s.edCustomFilterName, u"");
    EXPECT_EQ(s.edCustomFilterAttributes, u"not help");

    // edCHM names the temporary folder itself; the load must leave the settings as they were.
    ConversionSettings untouched;
    untouched.edCHM = dir.path();
    untouched.edNamespace = QStringLiteral("kept");
    LoadHelpConfiguration(untouched);
    EXPECT_EQ(untouched.edNamespace, u"kept") << "a folder is not a help file";
}
