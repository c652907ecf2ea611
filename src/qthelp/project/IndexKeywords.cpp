#include "qthelp/project/IndexKeywords.h"

#include "util/Paths.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace tarvel {

namespace {

// Keywords compare as the index compares them: Unicode case folding.
QString keywordKey(const QString& keyword)
{
    return keyword.toCaseFolded();
}

// The parent of a lower-level keyword: the top-level keyword it was filed under
// when the tree names it first (the tree lists a parent before its children),
// else the text before the last level without its ", " separator.
QString parentOf(const KeywordTreeEntry& entry, const QString& lastTopLevel)
{
    if (!lastTopLevel.isEmpty() && entry.keyword.size() > lastTopLevel.size()
        && entry.keyword.startsWith(lastTopLevel, Qt::CaseInsensitive))
        return lastTopLevel;
    QString parent = entry.keyword.left(entry.lastLevelAt);
    while (!parent.isEmpty() && (parent.back() == u' ' || parent.back() == u','))
        parent.chop(1);
    return parent;
}

// Some help compilers (Free Pascal's among them) store keywords in the tree with
// "?" for every character outside ASCII: such a keyword is the sitemap's own when
// the two agree everywhere else.
bool sameWithQuestionMarks(const QString& tree, const QString& given)
{
    if (tree.size() != given.size())
        return false;
    for (qsizetype i = 0; i < tree.size(); ++i)
        if (tree[i] != u'?' && tree[i].toCaseFolded() != given[i].toCaseFolded())
            return false;
    return true;
}

} // namespace

TIndexList KeywordsMissingFromIndex(const TIndexList& index, const std::vector<KeywordTreeEntry>& tree,
                                    const HelpCodec& codec)
{
    // Most helps have no keyword tree, or none beyond their sitemap.
    if (tree.empty())
        return TIndexList();
    // Every pair the sitemaps give, by lower-cased target and folded keyword.
    QSet<QString> given;
    const auto pairKey = [](const QString& target, const QString& keyword) {
        return LowerAscii(target) + u'\n' + keywordKey(keyword);
    };
    QHash<QString, QStringList> givenOfTarget; // by lower-cased target
    for (const auto& target : index.entries()) {
        const QString path = codec.text(target.text);
        for (const auto& keyword : target.object.entries()) {
            const QString text = codec.text(keyword.text);
            given.insert(pairKey(path, text));
            givenOfTarget[LowerAscii(path)] << text;
            // The index part writes the parent of a second-level keyword for its
            // target too.
            const qsizetype tab = text.indexOf(u'\t');
            if (tab > 0)
                given.insert(pairKey(path, text.left(tab)));
        }
    }

    TIndexList extra;
    QHash<QString, int> extraTargets;
    QString lastTopLevel;
    for (const KeywordTreeEntry& entry : tree) {
        QString keyword = entry.keyword;
        if (entry.depth == 0) {
            lastTopLevel = entry.keyword;
        } else {
            const QString parent = parentOf(entry, lastTopLevel);
            const QString own = entry.keyword.mid(entry.lastLevelAt).trimmed();
            if (!parent.isEmpty() && !own.isEmpty())
                keyword = parent + u'\t' + own;
        }
        if (keyword.isEmpty() || entry.path.isEmpty())
            continue;
        const QString key = pairKey(entry.path, keyword);
        if (given.contains(key))
            continue;
        if (keyword.contains(u'?')) {
            const QStringList& same = givenOfTarget.value(LowerAscii(entry.path));
            if (std::any_of(same.begin(), same.end(),
                            [&keyword](const QString& g) { return sameWithQuestionMarks(keyword, g); }))
                continue;
        }
        given.insert(key);
        const QString targetKey = LowerAscii(entry.path);
        auto it = extraTargets.constFind(targetKey);
        if (it == extraTargets.constEnd())
            it = extraTargets.insert(targetKey, extra.AddObject(entry.path.toUtf8(), TAnsiStringList()));
        extra.Objects(*it).Add(keyword.toUtf8());
    }
    return extra;
}

} // namespace tarvel
