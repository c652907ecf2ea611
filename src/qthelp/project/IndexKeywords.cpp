#include "qthelp/project/IndexKeywords.h"

#include "chm/SitemapParser.h"
#include "util/Paths.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace tarvel {

namespace {

// Keywords compare as the index compares them: by their exact text, since "-a"
// and "-A" may be two different command-line options.
QString keywordKey(const QString& keyword)
{
    return keyword;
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

// A target as the sitemap and the tree may each write it: ASCII case, the
// separator and a leading "/" do not tell targets apart.
QString targetKey(const QString& target)
{
    QString key = IndexTargetKey(target).replace(u'\\', u'/');
    while (key.startsWith(u'/'))
        key.remove(0, 1);
    return key;
}

// A set of targets as one text, to find keywords with exactly the same targets.
QString targetSetKey(const QSet<QString>& targets)
{
    QStringList list(targets.begin(), targets.end());
    list.sort();
    return list.join(u'\n');
}

// Whether a tree keyword is the given keyword as a help compiler stores one that
// its code page cannot hold: the same ASCII text, and in place of each run of
// other characters a run of "?" for the lost characters, mixed with what else
// the conversion made of their bytes (up to four characters for each; U+003F
// U+063C U+003F U+003F U+003F for "关键字" from a 0x0804 help).
bool isMangledCopy(const QString& tree, const QString& given)
{
    // The comparison walks the runs recursively; real keywords are far shorter.
    constexpr qsizetype kMaxCompared = 1024;
    if (given.size() > kMaxCompared || tree.size() > 4 * kMaxCompared)
        return false;
    struct Run {
        qsizetype begin;
        qsizetype length;
        bool ascii;
    };
    std::vector<Run> runs;
    for (qsizetype i = 0; i < given.size();) {
        const bool ascii = given[i].unicode() < 0x80;
        qsizetype j = i;
        while (j < given.size() && (given[j].unicode() < 0x80) == ascii)
            ++j;
        runs.push_back({i, j - i, ascii});
        i = j;
    }
    if (std::none_of(runs.begin(), runs.end(), [](const Run& r) { return !r.ascii; }))
        return false; // nothing to lose: a "?" in the tree is a real one
    const qsizetype columns = tree.size() + 1;
    // Places (run, position in tree) known not to lead to a match.
    std::vector<char> failed(runs.size() * size_t(columns), 0);
    const std::function<bool(size_t, qsizetype)> match = [&](size_t r, qsizetype at) -> bool {
        if (r == runs.size())
            return at == tree.size();
        char& known = failed[r * size_t(columns) + size_t(at)];
        if (known)
            return false;
        const Run& run = runs[r];
        if (run.ascii) {
            if (QStringView(tree)
                        .mid(at, run.length)
                        .compare(QStringView(given).mid(run.begin, run.length), Qt::CaseInsensitive)
                    == 0
                && at + run.length <= tree.size() && match(r + 1, at + run.length))
                return true;
        } else {
            bool lost = false;
            for (qsizetype end = at; end < tree.size() && end - at < 4 * run.length; ++end) {
                const QChar c = tree[end];
                if (c.unicode() < 0x80 && c != u'?')
                    break;
                lost = lost || c == u'?';
                if (lost && match(r + 1, end + 1))
                    return true;
            }
        }
        known = 1;
        return false;
    };
    return match(0, 0);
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
        return IndexTargetKey(target) + u'\n' + keywordKey(keyword);
    };
    for (const auto& target : index.entries()) {
        const QString path = codec.text(target.text);
        for (const auto& keyword : target.object.entries()) {
            const QString text = codec.text(keyword.text);
            given.insert(pairKey(path, text));
            // The index part writes the parent of a second-level keyword for its
            // target too.
            const qsizetype tab = text.indexOf(u'\t');
            if (tab > 0)
                given.insert(pairKey(path, text.left(tab)));
        }
    }

    // Keywords the tree stores mangled are left out when the sitemap gives the
    // keyword itself for exactly the same targets.
    std::vector<QString> treeKeywords; // each entry's keyword as the index writes it
    treeKeywords.reserve(tree.size());
    QHash<QString, QSet<QString>> treeTargets; // by folded keyword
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
        if (keyword.contains(u'?') && !entry.path.isEmpty())
            treeTargets[keywordKey(keyword)].insert(targetKey(entry.path));
        treeKeywords.push_back(std::move(keyword));
    }
    QHash<QString, QStringList> givenBySet; // the sitemap's keywords by their set of targets
    if (!treeTargets.isEmpty()) {
        QHash<QString, QSet<QString>> givenTargets;
        QHash<QString, QString> givenText;
        for (const auto& target : index.entries()) {
            const QString path = targetKey(codec.text(target.text));
            for (const auto& keyword : target.object.entries()) {
                const QString text = codec.text(keyword.text);
                givenTargets[keywordKey(text)].insert(path);
                givenText.insert(keywordKey(text), text);
            }
        }
        for (auto it = givenTargets.cbegin(); it != givenTargets.cend(); ++it)
            givenBySet[targetSetKey(it.value())] << givenText.value(it.key());
    }
    QHash<QString, bool> mangled; // by folded tree keyword
    const auto isMangled = [&](const QString& keyword) {
        const QString key = keywordKey(keyword);
        const auto known = mangled.constFind(key);
        if (known != mangled.cend())
            return known.value();
        const QStringList& candidates = givenBySet.value(targetSetKey(treeTargets.value(key)));
        const bool result = std::any_of(candidates.begin(), candidates.end(),
                                        [&keyword](const QString& g) { return isMangledCopy(keyword, g); });
        mangled.insert(key, result);
        return result;
    };

    TIndexList extra;
    QHash<QString, int> extraTargets;
    for (size_t i = 0; i < tree.size(); ++i) {
        const KeywordTreeEntry& entry = tree[i];
        const QString& keyword = treeKeywords[i];
        if (keyword.isEmpty() || entry.path.isEmpty())
            continue;
        const QString key = pairKey(entry.path, keyword);
        if (given.contains(key))
            continue;
        if (keyword.contains(u'?') && isMangled(keyword))
            continue;
        given.insert(key);
        const QString extraKey = IndexTargetKey(entry.path);
        auto it = extraTargets.constFind(extraKey);
        if (it == extraTargets.constEnd())
            it = extraTargets.insert(extraKey, extra.AddObject(entry.path.toUtf8(), TAnsiStringList()));
        extra.Objects(*it).Add(keyword.toUtf8());
    }
    return extra;
}

} // namespace tarvel
