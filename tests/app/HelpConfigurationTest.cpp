#include "app/HelpConfiguration.h"

#include "support/ChmWriter.h"
#include "support/TestSupport.h"
#include "util/CodePages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

TEST(HelpConfiguration, NamespaceFromTitleOrFileName)
{
    struct Case {
        QString title;
        const char* file;
        QString nameSpace;
    } cases[] = {
        {QStringLiteral("My Help File 2.0"), "/docs/MyHelp.chm", QStringLiteral("My.Help.File.2.0")},
        {QStringLiteral("A - B"), "/x.chm", QStringLiteral("A.B")},
        {QStringLiteral("   "), "/x.chm", QStringLiteral("..")},
        {QStringLiteral("Überblick_v1"), "/x.chm", QStringLiteral("berblick_v1")},
        {QStringLiteral("日本語"), "/docs/my help.chm", QStringLiteral("my help")},
        {QString(), "/docs/a..b.chm", QStringLiteral("a.b")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeNamespace(c.title, QString::fromUtf8(c.file)), c.nameSpace) << c.title.toStdString();
}

TEST(HelpConfiguration, ConfigurationTextRules)
{
    struct Case {
        const char* text;
        const char* nameSpace;
        const char* folder;
    } cases[] = {
        {"NAMESPACE=mycompany.myproduct.10", "mycompany.myproduct.10", ""},
        {"namespace=mycompany.myproduct.10\r\nVirtualFolder=doc", "mycompany.myproduct.10", "doc"},
        {"NAMESPACE = mycompany.myproduct.10", "", ""},
        {"NAMESPACE=first\nNAMESPACE=second", "first", ""},
        {"no equals sign\nOTHER=x\nVIRTUALFOLDER= spaced =value ", "", " spaced =value "},
    };
    for (const Case& c : cases) {
        ConversionSettings s;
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

    ConversionSettings s = settingsFor(QStringLiteral("Kurz Hilfe.chm"), WriteChm({{"#SYSTEM", system}}));
    EXPECT_EQ(s.edNamespace, u"Kurzreferenz");
    EXPECT_EQ(s.edVirtualFolder, u"doc");
    EXPECT_EQ(s.edCustomFilterName, u"Kurzreferenz");
    EXPECT_EQ(s.edCustomFilterAttributes, u"kurz hilfe");

    // Without a byte-order mark the file is in the help file's code page.
    s = settingsFor(QStringLiteral("configured.chm"),
                    WriteChm({{"#SYSTEM", system},
                              {"qthelp.config.txt", EncodeCodePage(QStringLiteral("CUSTOMFILTERNAME=Größe\r\n"), 1252)}}));
    EXPECT_EQ(s.edNamespace, u"") << "with a configuration file no defaults apply";
    EXPECT_EQ(s.edCustomFilterName, u"Größe");

    s = settingsFor(QStringLiteral("utf16.chm"),
                    WriteChm({{"qthelp.config.txt", QByteArray("\xff\xfe", 2) + QByteArray("N\0A\0M\0E\0S\0P\0A\0C\0E\0=\0\x3b\x04", 22)}}));
    EXPECT_EQ(s.edNamespace, QStringLiteral("л"));

    s = settingsFor(QStringLiteral("Not Help.CHM"), "plain text");
    EXPECT_EQ(s.edNamespace, u"Not Help") << "no title: the file name, blank included";
    EXPECT_EQ(s.edVirtualFolder, u"doc");
    EXPECT_EQ(s.edCustomFilterName, u"");
    EXPECT_EQ(s.edCustomFilterAttributes, u"not help");

    ConversionSettings untouched;
    untouched.edCHM = dir.path();
    untouched.edNamespace = QStringLiteral("kept");
    LoadHelpConfiguration(untouched);
    EXPECT_EQ(untouched.edNamespace, u"kept") << "a folder is not a help file";
}
