// The container's names as files and folders: names with "." and ".." levels.

#include "chm/container/StorageTree.h"

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::chm;

namespace {

// Every stream of the tree as "path=entry", "\" between levels, in tree order.
QStringList streams(const StorageTree& tree, int node = StorageTree::kRoot, const QString& prefix = QString())
{
    QStringList out;
    for (const int child : tree.node(node).children) {
        const StorageTree::Node& n = tree.node(child);
        if (n.isStorage)
            out << streams(tree, child, prefix + n.name + u'\\');
        else
            out << QStringLiteral("%1=%2").arg(prefix + n.name).arg(n.entry);
    }
    return out;
}

} // namespace

TEST(StorageTree, DotLevelsAreResolvedOrTheNameIsLeftOut)
{
    struct Case {
        const char* what;
        std::vector<const char*> names;
        QStringList streams;
        QStringList leftOut;
    } cases[] = {
        {"inside the help: the resolved name",
         {"/a/../b.htm", "/./dot.htm", "/x/./y/../z.htm"},
         {"b.htm=0", "dot.htm=1", "x\\z.htm=2"},
         {}},
        {"climbing out or resolving to nothing",
         {"/../up.htm", "/x/..", "/..", "/.", "/a/../../b.htm"},
         {},
         {"..\\up.htm", "x\\..", "..", ".", "a\\..\\..\\b.htm"}},
        {"a stored file keeps its name, wherever it is listed",
         {"/d/../c.htm", "/C.htm", "/e/../c.htm"},
         {"C.htm=1"},
         {"d\\..\\c.htm", "e\\..\\c.htm"}},
        {"the first of two dotted names with one resolved name",
         {"/a/../b.htm", "/./b.htm"},
         {"b.htm=0"},
         {".\\b.htm"}},
        {"a folder entry with dot levels names its resolved folder", {"/f/../g/", "/g/h.htm"}, {"g\\h.htm=1"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<DirectoryEntry> entries;
        for (const char* name : c.names) {
            DirectoryEntry e;
            e.name = name;
            entries.push_back(e);
        }
        const StorageTree tree(entries);
        EXPECT_EQ(streams(tree), c.streams) << c.what;
        EXPECT_EQ(tree.leftOut(), c.leftOut) << c.what;
    }
}
