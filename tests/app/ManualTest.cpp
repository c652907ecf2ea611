// Tarvel's own manual as the build leaves it beside the program: the collection
// Tarvel.qhc registers the manual's Qt help file, and every entry of the manual's
// contents and index leads to a page that the Qt help file holds.

#include "support/QchTables.h"
#include "support/QchFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVariant>

#include <gtest/gtest.h>

using namespace tarvel::test;

namespace {

const QString kNamespace = QStringLiteral("org.tarvel.manual");

QString programFolder()
{
    return QFileInfo(tarvelExe()).absolutePath();
}

// The names of the contents file's entries, in the order they are written.
QStringList contentsNames(const QString& hhcPath)
{
    const QString text = QString::fromUtf8(readFile(hhcPath));
    static const QRegularExpression name(QStringLiteral(R"re(<param\s+name="Name"\s+value="([^"]*)")re"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (auto it = name.globalMatch(text); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

struct Registration {
    QString nameSpace;
    QString filePath;
};

// The help files a collection registers, read with Qt's SQLite driver.
std::vector<Registration> registeredHelpFiles(const QString& qhcPath, QString* error)
{
    std::vector<Registration> found;
    for (const QStringList& row :
         QueryRows(qhcPath, QStringLiteral("SELECT Name, FilePath FROM NamespaceTable"), error))
        found.push_back({row[0], row[1]});
    return found;
}

TEST(ManualTest, CollectionRegistersTheManualAndEveryEntryResolves)
{
    const QString qhc = programFolder() + QStringLiteral("/Tarvel.qhc");
    TARVEL_NEED(QFileInfo(qhc).isFile(), "the manual's collection Tarvel.qhc beside tarvel (target manual)");
    EXPECT_TRUE(QFileInfo(programFolder() + QStringLiteral("/Tarvel.chm")).isFile());

    QString error;
    const std::vector<Registration> registered = registeredHelpFiles(qhc, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].nameSpace, kNamespace);
    // Named relative to the collection's folder, so the folder can be installed elsewhere.
    EXPECT_TRUE(QFileInfo(registered[0].filePath).isRelative()) << registered[0].filePath.toStdString();
    const QString qchPath = QDir(programFolder()).absoluteFilePath(registered[0].filePath);

    QchFile qch;
    ASSERT_TRUE(qch.read(qchPath)) << qch.error().toStdString();
    EXPECT_EQ(qch.nameSpace, kNamespace);
    EXPECT_EQ(qch.virtualFolder, QStringLiteral("manual"));

    // Every entry of the manual's contents arrived, in order, and leads to a page.
    QStringList titles;
    for (const QchFile::ContentsEntry& entry : qch.contents) {
        titles << entry.title;
        EXPECT_TRUE(qch.refNamesFile(entry.ref)) << entry.title.toStdString() << " -> " << entry.ref.toStdString();
        const QString file = entry.ref.section(u'#', 0, 0);
        if (const QchFile::File* page = qch.findFile(file)) {
            EXPECT_TRUE(page->data.contains("</html>")) << file.toStdString();
        }
    }
    const QStringList expected = contentsNames(sourceDir() + QStringLiteral("/docs/manual/tarvel.hhc"));
    ASSERT_FALSE(expected.isEmpty());
    // In the same order (the Qt help file may add the help's title above them).
    qsizetype at = 0;
    for (const QString& name : expected) {
        const qsizetype found = titles.indexOf(name, at);
        EXPECT_GE(found, at) << "contents entry missing or out of order: " << name.toStdString();
        if (found >= at)
            at = found + 1;
    }

    ASSERT_FALSE(qch.keywords.empty());
    for (const QchFile::Keyword& keyword : qch.keywords)
        EXPECT_FALSE(keyword.placeholder) << keyword.name.toStdString() << " -> " << keyword.ref.toStdString();
}

} // namespace
