#include "chm/container/StorageTree.h"

#include "util/Paths.h"

#include <algorithm>

namespace tarvel::chm {

namespace {

// The levels of a name with its "." and ".." levels resolved; empty when the name
// climbs out of the help or resolves to nothing.
QStringList resolvedLevels(const QStringList& parts)
{
    QStringList levels;
    for (const QString& part : parts) {
        if (part == u".")
            continue;
        if (part == u"..") {
            if (levels.isEmpty())
                return QStringList();
            levels.removeLast();
            continue;
        }
        levels << part;
    }
    return levels;
}

bool hasDotLevel(const QStringList& parts)
{
    return parts.contains(QStringLiteral(".")) || parts.contains(QStringLiteral(".."));
}

} // namespace

StorageTree::StorageTree(const std::vector<DirectoryEntry>& entries)
{
    m_nodes.push_back(Node{QString(), true, -1, {}});
    m_nodes.reserve(entries.size() + 1);
    m_exact.reserve(static_cast<qsizetype>(entries.size()));
    // Names with "." or ".." levels wait until every plain name is in: one of
    // them takes its resolved name only when no file is stored under it.
    std::vector<std::pair<size_t, QStringList>> dotted;
    for (size_t i = 0; i < entries.size(); ++i) {
        const QByteArray& raw = entries[i].name;
        // Only entries under the root are files and folders; "::" names and
        // anything else belong to the container itself.
        if (raw.size() < 2 || raw.at(0) != '/')
            continue;
        // A name is a zero-terminated string to the help system: one with a zero
        // byte inside cannot be named by any path.
        if (raw.contains('\0'))
            continue;
        const bool isStorage = raw.endsWith('/');
        const QString path = QString::fromUtf8(raw.mid(1, raw.size() - (isStorage ? 2 : 1)));
        const QStringList parts = path.split(u'/');
        // An empty component would be an element without a name, which nobody can open.
        if (parts.size() > kMaxDepth || parts.contains(QString()))
            continue;
        if (hasDotLevel(parts)) {
            dotted.emplace_back(i, parts);
            continue;
        }
        add(parts, isStorage, static_cast<int>(i));
    }
    for (const auto& [i, parts] : dotted) {
        const bool isStorage = entries[i].name.endsWith('/');
        const QStringList levels = resolvedLevels(parts);
        if (levels.isEmpty()) {
            // A folder entry that resolves to nothing names no file: not worth a line.
            if (!isStorage)
                m_leftOut << parts.join(u'\\');
            continue;
        }
        if (isStorage) {
            add(levels, true, -1);
            continue;
        }
        if (find(levels) >= 0) {
            m_leftOut << parts.join(u'\\');
            continue;
        }
        add(levels, false, static_cast<int>(i));
    }
}

void StorageTree::add(const QStringList& parts, bool isStorage, int entry)
{
    int parent = kRoot;
    for (qsizetype k = 0; k + 1 < parts.size(); ++k) {
        // A folder is met first as an entry of its own or as part of a longer name.
        const int known = m_exact.value(Key{parent, true, parts[k]}, -1);
        parent = known >= 0 ? known : addChild(parent, parts[k], true, -1);
    }
    const QString& leaf = parts.last();
    if (isStorage) {
        if (!m_exact.contains(Key{parent, true, leaf}))
            addChild(parent, leaf, true, -1);
    } else {
        addChild(parent, leaf, false, entry);
    }
}

int StorageTree::find(const QStringList& parts) const
{
    int node = kRoot;
    for (qsizetype k = 0; k < parts.size() && node >= 0; ++k)
        node = child(node, parts[k], k + 1 < parts.size());
    return node;
}

int StorageTree::addChild(int parent, const QString& name, bool storage, int entry)
{
    const int index = static_cast<int>(m_nodes.size());
    m_nodes.push_back(Node{name, storage, entry, {}});
    m_nodes[static_cast<size_t>(parent)].children.push_back(index);
    // A name listed twice is found as its first entry.
    Key exact{parent, storage, name};
    if (!m_exact.contains(exact))
        m_exact.emplace(std::move(exact), index);
    // A name without capitals is found under its own name: only the others
    // take a second key.
    QString lower = LowerAscii(name);
    if (lower != name) {
        Key folded{parent, storage, std::move(lower)};
        if (!m_folded.contains(folded))
            m_folded.emplace(std::move(folded), index);
    }
    return index;
}

int StorageTree::child(int parent, const QString& name, bool storage) const
{
    const auto exact = m_exact.constFind(Key{parent, storage, name});
    if (exact != m_exact.cend())
        return *exact;
    // The first child whose name folds to the same: of those without capitals
    // the first is in m_exact, of those with capitals in m_folded; children
    // are numbered in the order they came.
    const Key folded{parent, storage, LowerAscii(name)};
    const int lower = m_exact.value(folded, -1);
    const int capitals = m_folded.value(folded, -1);
    if (lower < 0 || capitals < 0)
        return std::max(lower, capitals);
    return std::min(lower, capitals);
}

} // namespace tarvel::chm
