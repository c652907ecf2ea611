// The container's names as files and folders: names with "." and ".." levels,
// names found without regard to case.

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

// Of names equal but for case, a lookup in yet another case finds the first
// stored, with capitals or without; an exact name finds itself; folders alike
// (a file of the second folder is not looked for in the first).
TEST(StorageTree, ANameInAnyCaseFindsTheFirstOfThatSpelling)
{
    const std::vector<const char*> names = {"/One.htm", "/one.htm",   "/two.htm",   "/TWO.htm",   "/Dir/",
                                            "/dir/",    "/Dir/x.htm", "/dir/X.htm", "/dir/y.htm", "/Three.HTM"};
    std::vector<DirectoryEntry> entries;
    for (const char* name : names) {
        DirectoryEntry e;
        e.name = name;
        entries.push_back(e);
    }
    const StorageTree tree(entries);
    const struct {
        QStringList path;
        int entry; // -1: none
    } cases[] = {
        {{"ONE.HTM"}, 0},   {{"one.htm"}, 1},         {{"Two.htm"}, 2},      {{"TWO.htm"}, 3},
        {{"three.htm"}, 9}, {{"DIR", "X.HTM"}, 6},    {{"dir", "X.htm"}, 7}, {{"DIR", "y.htm"}, -1},
        {{"four.htm"}, -1}, {{"dir", "one.htm"}, -1},
    };
    for (const auto& c : cases) {
        const int node = tree.find(c.path);
        EXPECT_EQ(node < 0 ? -1 : tree.node(node).entry, c.entry) << c.path.join(u'/').toStdString();
    }
}
