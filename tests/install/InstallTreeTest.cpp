// Tarvel installed as a packager installs it ("cmake --install" into a prefix of
// the test's own): every file in its place and nothing else, the installed
// programs running, the Help button finding the installed manual (also when the
// prefix was moved, or the program lies elsewhere), the desktop entry and the
// AppStream metadata valid and agreeing, the manual pages rendering cleanly.

#include "BuildInfo.h"
#include "install/InstalledFiles.h"
#include "support/QchTables.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"
#include "ui/ElipsisEdit.h"
#include "ui/WindowFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <memory>

using namespace tarvel;
using namespace tarvel::test;

namespace {

// Installs the build into PREFIX as "cmake --install BUILD --prefix PREFIX" does.
TarvelRunner::Result installInto(const QString& prefix)
{
    return TarvelRunner().runProgram(QStringLiteral(TARVEL_CMAKE_COMMAND),
                                     {QStringLiteral("--install"), binaryDir(), QStringLiteral("--prefix"), prefix});
}

// The Key=value lines of a desktop entry's group.
QMap<QString, QString> desktopEntry(const QString& path)
{
    QMap<QString, QString> keys;
    for (const QByteArray& line : readFile(path).split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0 && !line.startsWith('#'))
            keys.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return keys;
}

// The texts of the elements of that name in an XML file.
QStringList elementTexts(const QString& path, const QString& element)
{
    QStringList texts;
    QXmlStreamReader xml(readFile(path));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == element)
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    }
    return texts;
}

// The help files a collection registers, as paths relative to it.
QStringList registeredHelpFiles(const QString& qhcPath)
{
    QStringList found;
    for (const QStringList& row : QueryRows(qhcPath, QStringLiteral("SELECT FilePath FROM NamespaceTable")))
        found << row[0];
    return found;
}

class InstalledTree : public WindowFixture {
protected:
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<QTemporaryDir>();
        s_install = installInto(s_folder->filePath(QStringLiteral("usr")));
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    void SetUp() override
    {
        WindowFixture::SetUp();
        TARVEL_NEED(QFileInfo(binaryDir() + QStringLiteral("/src/Tarvel.qhc")).isFile(),
                    "the manual's collection Tarvel.qhc (target manual)");
        ASSERT_EQ(s_install.exitCode, 0) << s_install.out.toStdString() << s_install.err.toStdString();
    }

    static QString prefix() { return s_folder->filePath(QStringLiteral("usr")); }
    static QString installed(const QString& relative) { return prefix() + u'/' + relative; }

    // Presses Help with an Assistant beside the chosen generator; returns what
    // the window started, or an empty list.
    QStringList pressHelp(const QString& programIn)
    {
        const QString generator = path(QStringLiteral("qt/qhelpgenerator"));
        if (!QFileInfo::exists(generator)) {
            writeFile(generator, "#!/bin/sh\n");
            writeFile(path(QStringLiteral("qt/assistant")), "#!/bin/sh\n");
            QFile(path(QStringLiteral("qt/assistant"))).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        }
        programFolder = programIn;
        closeWindow();
        started.clear();
        window().EdQtHelpGenerator->setText(generator);
        window().btnHelp->click();
        return started.empty() ? QStringList() : started.back();
    }

    static std::unique_ptr<QTemporaryDir> s_folder;
    static TarvelRunner::Result s_install;
};

std::unique_ptr<QTemporaryDir> InstalledTree::s_folder;
TarvelRunner::Result InstalledTree::s_install;

TEST_F(InstalledTree, PutsEveryFileInItsPlaceAndTheProgramsRun)
{
    // Only the programs in bin/; the manual in share/tarvel/, the icons in the
    // icon theme, the manual pages compressed.
    EXPECT_EQ(FilesBelow(prefix()), InstalledFiles());
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QImage icon(installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/tarvel.png").arg(size)));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
    }
    EXPECT_TRUE(readFile(installed(QStringLiteral("share/icons/hicolor/scalable/apps/tarvel.svg"))).contains("<svg"));

    // The installed programs run on their own, away from the build folder.
    const TarvelRunner::Result version =
        TarvelRunner().runProgram(installed(QStringLiteral("bin/tarvel")), {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_TRUE(version.out.startsWith("Tarvel " TARVEL_VERSION "\n")) << version.out.toStdString();
    const TarvelRunner::Result info =
        TarvelRunner().runProgram(installed(QStringLiteral("bin/chminfo")),
                                  {installed(QStringLiteral("share/tarvel/Tarvel.chm")), QStringLiteral("--system")});
    EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("Title=")) << info.out.toStdString();

    // The collection names its help file relative to itself, which lies beside it.
    const QStringList registered = registeredHelpFiles(installed(QStringLiteral("share/tarvel/Tarvel.qhc")));
    ASSERT_EQ(registered.size(), 1) << registered.join(u' ').toStdString();
    EXPECT_TRUE(QFileInfo(registered[0]).isRelative()) << registered[0].toStdString();
    EXPECT_TRUE(QFileInfo(QDir(installed(QStringLiteral("share/tarvel"))).filePath(registered[0])).isFile());
}

TEST_F(InstalledTree, HelpFindsTheInstalledManual)
{
    // The system's data folders hold no manual, unless the case says so.
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", path(QStringLiteral("no-data")).toLocal8Bit());
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_DIRS", dataDirs); });
    const QString assistant = path(QStringLiteral("qt/assistant"));

    // The installed program: the manual of its own prefix.
    EXPECT_EQ(pressHelp(installed(QStringLiteral("bin"))),
              (QStringList{assistant, QStringLiteral("-collectionFile"),
                           installed(QStringLiteral("share/tarvel/Tarvel.qhc"))}));

    // A prefix moved elsewhere as a whole still finds its own manual.
    QTemporaryDir other;
    ASSERT_EQ(installInto(other.filePath(QStringLiteral("before"))).exitCode, 0);
    ASSERT_TRUE(QDir().rename(other.filePath(QStringLiteral("before")), other.filePath(QStringLiteral("after"))));
    EXPECT_EQ(pressHelp(other.filePath(QStringLiteral("after/bin"))).value(2),
              other.filePath(QStringLiteral("after/share/tarvel/Tarvel.qhc")));

    // A program that lies outside the prefix finds it through the data folders.
    qputenv("XDG_DATA_DIRS",
            (path(QStringLiteral("no-data")) + u':' + installed(QStringLiteral("share"))).toLocal8Bit());
    EXPECT_EQ(pressHelp(path(QStringLiteral("elsewhere/bin"))).value(2),
              installed(QStringLiteral("share/tarvel/Tarvel.qhc")));

    // Neither: a message, no Assistant.
    qputenv("XDG_DATA_DIRS", path(QStringLiteral("no-data")).toLocal8Bit());
    EXPECT_TRUE(pressHelp(path(QStringLiteral("elsewhere/bin"))).isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("was not found"))) << messages[0].toStdString();
}

TEST_F(InstalledTree, DesktopEntryAndAppStreamMetadataAreValidAndAgree)
{
    const QString desktop = installed(QStringLiteral("share/applications/org.tarvel.tarvel.desktop"));
    const QString metainfo = installed(QStringLiteral("share/metainfo/org.tarvel.tarvel.metainfo.xml"));

    // What software centres join: the metadata names the installed entry, the
    // entry a program and an icon that are installed, and both the same file type.
    const QMap<QString, QString> entry = desktopEntry(desktop);
    EXPECT_EQ(elementTexts(metainfo, QStringLiteral("id")), QStringList{QStringLiteral("org.tarvel.tarvel")});
    EXPECT_EQ(elementTexts(metainfo, QStringLiteral("launchable")), QStringList{QFileInfo(desktop).fileName()});
    EXPECT_EQ(elementTexts(metainfo, QStringLiteral("project_license")),
              QStringList{QStringLiteral("GPL-3.0-or-later")});
    EXPECT_TRUE(QFileInfo(installed(QStringLiteral("bin/") + entry.value(QStringLiteral("Exec")).section(u' ', 0, 0)))
                    .isExecutable());
    EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("share/icons/hicolor/48x48/apps/")
                                            + entry.value(QStringLiteral("Icon")) + QStringLiteral(".png"))));
    const QStringList mediaTypes = elementTexts(metainfo, QStringLiteral("mediatype"));
    ASSERT_FALSE(mediaTypes.isEmpty());
    for (const QString& type : mediaTypes)
        EXPECT_TRUE(entry.value(QStringLiteral("MimeType")).split(u';').contains(type)) << type.toStdString();
    for (const QString& binary : elementTexts(metainfo, QStringLiteral("binary")))
        EXPECT_TRUE(QFileInfo(installed(QStringLiteral("bin/") + binary)).isExecutable()) << binary.toStdString();
    // The screenshots are the window's tabs as tools/screenshots.sh saves them.
    const QStringList images = elementTexts(metainfo, QStringLiteral("image"));
    ASSERT_EQ(images.size(), 3);
    for (qsizetype i = 0; i < images.size(); ++i)
        EXPECT_TRUE(images[i].endsWith(QStringLiteral("/tab-%1.png").arg(i + 1))) << images[i].toStdString();

    TARVEL_NEED_TOOL("desktop-file-validate");
    const TarvelRunner::Result desktopCheck =
        TarvelRunner().runProgram(QStringLiteral("desktop-file-validate"), {desktop});
    EXPECT_EQ(desktopCheck.exitCode, 0);
    EXPECT_EQ(desktopCheck.out + desktopCheck.err, QByteArray());
    TARVEL_NEED_TOOL("appstreamcli");
    const TarvelRunner::Result metainfoCheck = TarvelRunner().runProgram(
        QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
    EXPECT_EQ(metainfoCheck.exitCode, 0) << metainfoCheck.out.toStdString() << metainfoCheck.err.toStdString();
}

TEST_F(InstalledTree, ManualPagesRenderWithoutWarnings)
{
    TARVEL_NEED_TOOL("groff");
    TARVEL_NEED_TOOL("man");
    for (const char* page : {"tarvel", "chminfo"}) {
        const QString file = installed(QStringLiteral("share/man/man1/%1.1.gz").arg(QLatin1String(page)));
        // groff with every warning on reads the page as man(1) would.
        const TarvelRunner::Result groff = TarvelRunner().runProgram(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("gzip -dc \"$1\" | groff -ww -z -man -Tutf8"),
                                   QStringLiteral("sh"), file});
        EXPECT_EQ(groff.exitCode, 0) << page << groff.describe();
        EXPECT_EQ(groff.err, QByteArray()) << page;

        // man -l shows every section the page must have, and the version.
        TarvelRunner reader;
        reader.setEnv(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        reader.setEnv(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        const TarvelRunner::Result man =
            reader.runProgram(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-l"), file});
        const QString text = man.log();
        EXPECT_EQ(man.exitCode, 0) << page;
        EXPECT_EQ(man.err, QByteArray()) << page;
        for (const char* section :
             {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES", "EXAMPLES", "SEE ALSO"})
            EXPECT_TRUE(text.contains(u'\n' + QLatin1String(section) + u'\n')) << page << ": " << section;
        EXPECT_TRUE(text.contains(QStringLiteral("Tarvel " TARVEL_VERSION))) << text.toStdString();
    }
}

} // namespace
