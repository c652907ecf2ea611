#pragma once
// The container's entries seen as storages (folders) and streams (files): the
// entry "/html/intro.htm" is the stream "intro.htm" in the storage "html"; names
// ending in "/" are storages; the container's own "::" entries are hidden.
// Children keep directory order. Names are looked up without regard to ASCII case,
// an exact match first, as links in real help files rely on it. A name with "."
// or ".." levels ("a/../b.htm") is the file of its resolved name ("b.htm") unless
// that name climbs out, resolves to nothing or names another stored file: then it
// is left out.

#include "chm/container/Directory.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace tarvel::chm {

class StorageTree {
public:
    // Entries deeper than this are not shown (no real help file comes near it).
    static constexpr int kMaxDepth = 128;

    struct Node {
        QString name;
        bool isStorage = false;
        int entry = -1;            // directory entry of a stream
        std::vector<int> children; // node indexes in directory order
    };

    explicit StorageTree(const std::vector<DirectoryEntry>& entries);

    static constexpr int kRoot = 0;
    const Node& node(int index) const { return m_nodes[static_cast<size_t>(index)]; }

    // The child of storage parent with the given name and kind, or -1.
    int child(int parent, const QString& name, bool storage) const;

    // The stream with these levels (looked up like child), or -1.
    int find(const QStringList& parts) const;

    // Stored file names left out because their "." and ".." levels climb out of
    // the help, resolve to nothing or give the name of another stored file; "\"
    // between levels, in directory order.
    const QStringList& leftOut() const { return m_leftOut; }

    // A child's name under its parent, with its kind.
    struct Key {
        int parent;
        bool storage;
        QString name;
        bool operator==(const Key& o) const { return parent == o.parent && storage == o.storage && name == o.name; }
    };

private:
    void add(const QStringList& parts, bool isStorage, int entry);
    int addChild(int parent, const QString& name, bool storage, int entry);

    std::vector<Node> m_nodes;
    QHash<Key, int> m_exact;  // first child with that name and kind
    QHash<Key, int> m_folded; // the same by ASCII lower case, for names with capitals
    QStringList m_leftOut;
};

inline size_t qHash(const StorageTree::Key& k, size_t seed = 0)
{
    return qHashMulti(seed, k.parent, k.storage, k.name);
}

} // namespace tarvel::chm
