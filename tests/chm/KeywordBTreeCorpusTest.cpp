// Reads the keyword B-trees and context maps of real help files, taken apart with
// 7z, and checks them against the files and the index sitemap of the same help.

#include "chm/ContextMap.h"
#include "chm/KeywordBTree.h"
#include "support/TarvelRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

using namespace tarvel;

namespace {

const HelpCodec latin1;

struct Help {
    QString name;
    std::unique_ptr<QTemporaryDir> dir;

    QString path(const QString& internal) const { return dir->path() + u'/' + internal; }
    QByteArray file(const QString& internal) const
    {
        return QFileInfo::exists(path(internal)) ? test::readFile(path(internal)) : QByteArray();
    }
    // Every extracted file as an internal path ("\" between folders), lower case.
    QSet<QString> files() const
    {
        QSet<QString> out;
        QDirIterator it(dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out.insert(QDir(dir->path()).relativeFilePath(it.next()).replace(u'/', u'\\').toLower());
        return out;
    }
};

// The valid corpus files, each extracted by 7z into its own temporary folder.
std::vector<Help> extractCorpus()
{
    std::vector<Help> helps;
    const QString sevenZip = QStandardPaths::findExecutable(QStringLiteral("7z"));
    const QDir valid(test::corpusDir() + QStringLiteral("/valid"));
    // Name filters ignore case here, so "*.chm" also finds "cmak_ops.CHM".
    for (const QFileInfo& chm : valid.entryInfoList({QStringLiteral("*.chm")}, QDir::Files)) {
        Help h{chm.fileName(), std::make_unique<QTemporaryDir>()};
        const QStringList args = {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + h.dir->path(),
                                  chm.absoluteFilePath()};
        const test::TarvelRunner::Result r = test::TarvelRunner().runProgram(sevenZip, args);
        EXPECT_EQ(r.exitCode, 0) << chm.fileName().toStdString() << r.out.constData();
        helps.push_back(std::move(h));
    }
    return helps;
}

struct IndexEntry {
    QString name;
    QStringList locals;
};

QString decodeEntities(QString s)
{
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    return s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

// The sitemap entries of the .hhk files that lead to pages. See-also entries are
// left out: the help compiler keeps no pages for them even where the sitemap lists some.
std::vector<IndexEntry> indexEntries(const Help& help)
{
    std::vector<IndexEntry> entries;
    const QRegularExpression object(QStringLiteral(R"(<object\b[^>]*text/sitemap[^>]*>(.*?)</object>)"),
                                    QRegularExpression::CaseInsensitiveOption
                                        | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression param(QStringLiteral(R"re(<param\s+name="([^"]*)"\s+value="([^"]*)")re"),
                                   QRegularExpression::CaseInsensitiveOption);
    const QDir root(help.dir->path());
    for (const QFileInfo& hhk : root.entryInfoList({QStringLiteral("*.hhk")}, QDir::Files)) {
        const QString text = QString::fromLatin1(test::readFile(hhk.absoluteFilePath()));
        for (const auto& o : object.globalMatch(text)) {
            IndexEntry e;
            bool seeAlso = false;
            for (const auto& p : param.globalMatch(o.captured(1))) {
                const QString key = p.captured(1).toLower();
                if (key == u"name" && e.name.isEmpty())
                    e.name = decodeEntities(p.captured(2)).toLower();
                else if (key == u"local")
                    e.locals << p.captured(2).replace(u'/', u'\\').toLower();
                else if (key == u"see also")
                    seeAlso = true;
            }
            if (!seeAlso && !e.name.isEmpty() && !e.locals.isEmpty())
                entries.push_back(e);
        }
    }
    return entries;
}

// The tree stores a second-level keyword as "parent, keyword".
bool sameKeyword(const QString& treeKeyword, const QString& indexName)
{
    return treeKeyword == indexName || treeKeyword.endsWith(QStringLiteral(", ") + indexName);
}

} // namespace

TEST(KeywordBTreeCorpus, KeywordLinesLeadToExtractedPagesAndMatchTheIndex)
{
    TARVEL_NEED_CORPUS();
    TARVEL_NEED_TOOL("7z");
    const std::vector<Help> helps = extractCorpus();
    ASSERT_FALSE(helps.empty());
    int treesRead = 0;
    for (const Help& help : helps) {
        const KeywordLookupFiles lookup{help.file(QStringLiteral("#TOPICS")), help.file(QStringLiteral("#URLTBL")),
                                        help.file(QStringLiteral("#URLSTR"))};
        const QSet<QString> files = help.files();
        const QStringList trees = {QStringLiteral("$WWKeywordLinks/BTree"),
                                   QStringLiteral("$WWAssociativeLinks/BTree")};
        for (const QString& tree : trees) {
            const QByteArray btree = help.file(tree);
            if (btree.isEmpty())
                continue;
            ++treesRead;
            SCOPED_TRACE((help.name + u' ' + tree).toStdString());
            TStringList lines;
            EXPECT_TRUE(ReadKeywordTree(btree, lookup, false, latin1, lines));
            EXPECT_GT(lines.Count(), 0);
            struct Pair {
                QString keyword, path;
            };
            std::vector<Pair> pairs;
            for (int i = 0; i < lines.Count(); ++i) {
                const Pair p{lines.Names(i).toLower(), lines.ValueFromIndex(i).toLower()};
                EXPECT_TRUE(files.contains(p.path.section(u'#', 0, 0))) << lines[i].toStdString();
                pairs.push_back(p);
            }
            // Associative keywords come from the pages, not from the index sitemap.
            if (!tree.startsWith(u"$WWKeywordLinks"))
                continue;
            const std::vector<IndexEntry> index = indexEntries(help);
            ASSERT_FALSE(index.empty());
            for (const Pair& p : pairs) {
                const bool listed = std::any_of(index.begin(), index.end(), [&](const IndexEntry& e) {
                    return sameKeyword(p.keyword, e.name) && e.locals.contains(p.path);
                });
                EXPECT_TRUE(listed) << "not in the index: " << p.keyword.toStdString() << " -> "
                                    << p.path.toStdString();
            }
            for (const IndexEntry& e : index)
                for (const QString& local : e.locals) {
                    const bool read = std::any_of(pairs.begin(), pairs.end(), [&](const Pair& p) {
                        return sameKeyword(p.keyword, e.name) && p.path == local;
                    });
                    EXPECT_TRUE(read) << "index entry not read from the tree: " << e.name.toStdString() << " -> "
                                      << local.toStdString();
                }
        }
    }
    EXPECT_GT(treesRead, 0) << "the corpus holds keyword trees";
}

TEST(KeywordBTreeCorpus, ContextMapPathsAreExtractedPages)
{
    TARVEL_NEED_CORPUS();
    TARVEL_NEED_TOOL("7z");
    const std::vector<Help> helps = extractCorpus();
    ASSERT_FALSE(helps.empty());
    int mapsRead = 0;
    for (const Help& help : helps) {
        const QByteArray ivb = help.file(QStringLiteral("#IVB"));
        if (ivb.isEmpty())
            continue;
        ++mapsRead;
        SCOPED_TRACE(help.name.toStdString());
        TStringList entries;
        EXPECT_TRUE(ReadContextMap(ivb, help.file(QStringLiteral("#STRINGS")), latin1, entries));
        EXPECT_EQ(entries.Count(), (ivb.size() - 4) / 8) << "one entry per stored pair";
        const QSet<QString> files = help.files();
        QSet<qint64> contexts;
        for (int i = 0; i < entries.Count(); ++i) {
            EXPECT_TRUE(files.contains(entries[i].toLower())) << entries[i].toStdString();
            contexts.insert(entries.Objects(i));
        }
        EXPECT_EQ(contexts.size(), entries.Count()) << "context identifiers are distinct";
    }
    EXPECT_GT(mapsRead, 0) << "the corpus holds a context map";
}
