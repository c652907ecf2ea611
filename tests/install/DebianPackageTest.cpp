// The Debian package as "cpack -G DEB" builds it: the files of an installation
// below /usr, the Debian packages Tarvel runs with as its dependencies, its
// changelog in step with the version, and no lintian finding left unexplained.

#include "BuildInfo.h"
#include "install/InstalledFiles.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvel::test;

namespace {

// The package names of a Depends or Recommends field, without their versions.
QStringList packageNames(const QByteArray& field)
{
    QStringList names;
    for (const QString& item : QString::fromUtf8(field).split(u',', Qt::SkipEmptyParts))
        names << item.trimmed().section(u' ', 0, 0);
    return names;
}

QByteArray controlField(const QString& deb, const char* name)
{
    return TarvelRunner()
        .runProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QString::fromLatin1(name)})
        .out.trimmed();
}

// Lintian tags that are known and accepted, each with its reason.
const char* const kAcceptedLintianTags[] = {
    // The C runtime's start files bring a .comment section of their own; the
    // linker keeps it, and strip (as CPack calls it) does not remove it. It holds
    // only the compiler's name.
    "binary-has-unneeded-section",
    // The programs are built with _FORTIFY_SOURCE=2, but each of their read,
    // pread and memcpy calls goes into a buffer whose size is known only at run
    // time, where the C library has nothing to check; so no fortified function
    // is linked, which is what this tag looks for.
    "hardening-no-fortify-functions",
};

TEST(DebianPackage, HoldsTheInstallationWithItsDependenciesAndPassesLintian)
{
    TARVEL_NEED(QFileInfo(binaryDir() + QStringLiteral("/src/Tarvel.qhc")).isFile(),
                "the manual's collection Tarvel.qhc (target manual)");
    TARVEL_NEED_TOOL("dpkg-deb");
    TARVEL_NEED_TOOL("dpkg-shlibdeps");
    TARVEL_NEED_TOOL("lintian");
    QTemporaryDir out;
    const TarvelRunner::Result cpack = TarvelRunner().runProgram(
        QStringLiteral(TARVEL_CPACK_COMMAND),
        {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
         binaryDir() + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"), out.path()});
    ASSERT_EQ(cpack.exitCode, 0) << cpack.out.toStdString() << cpack.err.toStdString();
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("tarvel_*.deb")}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << debs.join(u' ').toStdString();
    const QString deb = QDir(out.path()).filePath(debs[0]);

    EXPECT_EQ(controlField(deb, "Package"), "tarvel");
    EXPECT_EQ(controlField(deb, "Version"), TARVEL_VERSION);
    // The shared libraries of the programs (found by dpkg-shlibdeps), the
    // generator with Qt's SQLite driver; Assistant and the window's platform
    // plugins recommended.
    const QStringList depends = packageNames(controlField(deb, "Depends"));
    for (const char* package : {"qt6-documentation-tools", "libqt6sql6-sqlite", "libqt6core6", "libqt6gui6",
                                "libqt6widgets6", "libc6", "libstdc++6", "libdeflate0", "libsqlite3-0"})
        EXPECT_TRUE(depends.contains(QLatin1String(package)))
            << package << " not in " << depends.join(u' ').toStdString();
    EXPECT_EQ(depends.filter(QRegularExpression(QStringLiteral("^libicu\\d+$"))).size(), 1)
        << depends.join(u' ').toStdString();
    const QStringList recommends = packageNames(controlField(deb, "Recommends"));
    EXPECT_TRUE(recommends.contains(QStringLiteral("assistant-qt6")));
    EXPECT_TRUE(recommends.contains(QStringLiteral("qt6-qpa-plugins")));

    // The files of an installation, below /usr.
    QStringList expected;
    for (const QString& file : InstalledFiles())
        expected << QStringLiteral("./usr/") + file;
    const TarvelRunner::Result contents =
        TarvelRunner().runProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
    QStringList files;
    for (const QByteArray& line : contents.out.split('\n'))
        if (line.startsWith('-'))
            files << QString::fromUtf8(line).section(u' ', -1);
    files.sort();
    EXPECT_EQ(files, expected);

    // The copyright file names the licence and points to Debian's copy of its text.
    QTemporaryDir unpacked;
    ASSERT_EQ(
        TarvelRunner().runProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, unpacked.path()}).exitCode,
        0);
    const QString copyright =
        QString::fromUtf8(readFile(unpacked.path() + QStringLiteral("/usr/share/doc/tarvel/copyright")));
    EXPECT_TRUE(copyright.contains(QStringLiteral("Licence (SPDX): GPL-3.0-or-later"))) << copyright.toStdString();
    EXPECT_TRUE(copyright.contains(QStringLiteral("\"/usr/share/common-licenses/GPL-3\""))) << copyright.toStdString();

    // The changelog's newest entry is this version, of the day the build names.
    const QString changelog = QString::fromUtf8(readFile(sourceDir() + QStringLiteral("/packaging/debian/changelog")));
    EXPECT_TRUE(changelog.startsWith(QStringLiteral("tarvel (" TARVEL_VERSION ") "))) << changelog.toStdString();
    static const QRegularExpression signOff(QStringLiteral(R"(\n -- [^\n]*  \w{3}, (\d\d) (\w{3}) (\d{4}) )"));
    const QRegularExpressionMatch date = signOff.match(changelog);
    ASSERT_TRUE(date.hasMatch());
    const QDate day = QDate::fromString(QStringLiteral(TARVEL_RELEASE_DATE), Qt::ISODate);
    EXPECT_EQ(date.captured(1) + u' ' + date.captured(2) + u' ' + date.captured(3),
              QLocale::c().toString(day, QStringLiteral("dd MMM yyyy")));

    QStringList lintianArgs = {QStringLiteral("--fail-on"), QStringLiteral("error,warning,info"),
                               QStringLiteral("--display-info")};
    for (const char* tag : kAcceptedLintianTags)
        lintianArgs << QStringLiteral("--suppress-tags") << QString::fromLatin1(tag);
    const TarvelRunner::Result lintian = TarvelRunner().runProgram(QStringLiteral("lintian"), lintianArgs << deb);
    EXPECT_EQ(lintian.exitCode, 0) << lintian.out.toStdString() << lintian.err.toStdString();
}

} // namespace
