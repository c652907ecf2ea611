/*
 * Tests the TZvVTree behaviour that the contents loader and the project writer depend on. Nodes
 * are created with AddChild, where a null parent and RootNode() both mean top level, and are
 * started by ValidateNode. The tests walk the tree in pre-order both ways and check child and
 * sibling links, node levels and TotalCount. They also cover subtree deletion, Clear, the
 * backwards pruning loop the loader uses, validation that happens once per node, and 100000-node
 * trees. Sample builds the fixed shape a (b (c d) e) f (g (h)) used by the walk and delete tests.
 */
#include "qthelp/project/ContentsTree.h"
#include "support/TestSupport.h"

#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

using namespace tarvel;

namespace {

PVirtualNode add(TZvVTree& tree, PVirtualNode parent, const char* text, qint32 type = kDataTopic)
{
    // ValidateNode runs before the fields are filled because a node's first validation sets it to
    // an empty heading; run afterwards, it would overwrite the text and type.
    PVirtualNode node = tree.AddChild(parent);
    tree.ValidateNode(node, false);
    tree.GetNodeData(node)->Text = QString::fromLatin1(text);
    tree.GetNodeData(node)->DataType = type;
    return node;
}

QString preOrder(const TZvVTree& tree)
{
    QStringList out;
    for (PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
        out << tree.GetNodeData(n)->Text + u':' + QString::number(tree.GetNodeLevel(n));
    return out.join(u' ');
}

QString reversePreOrder(const TZvVTree& tree)
{
    QStringList out;
    // Walking from GetLast with GetPrevious must give exactly the reverse of the forward walk.
    for (PVirtualNode n = tree.GetLast(); n; n = tree.GetPrevious(n))
        out << tree.GetNodeData(n)->Text;
    return out.join(u' ');
}

// a (b (c d) e) f (g (h))
struct Sample {
    TZvVTree tree;
    PVirtualNode a, b, c, d, e, f, g, h;
    Sample()
    {
        a = add(tree, nullptr, "a");
        b = add(tree, a, "b");
        c = add(tree, b, "c");
        d = add(tree, b, "d");
        e = add(tree, a, "e");
        // f is added under RootNode() rather than nullptr, yet it ends up beside a at level 0.
        f = add(tree, tree.RootNode(), "f");
        g = add(tree, f, "g");
        h = add(tree, g, "h");
    }
};

} // namespace

TEST(ContentsTree, WalksInPreOrderAndBack)
{
    Sample s;
    EXPECT_EQ(preOrder(s.tree), u"a:0 b:1 c:2 d:2 e:1 f:0 g:1 h:2");
    EXPECT_EQ(reversePreOrder(s.tree), u"h g f e d c b a") << "every node after its descendants";
    EXPECT_EQ(s.tree.TotalCount(), 8);

    EXPECT_EQ(s.a->Parent(), s.tree.RootNode()) << "a top-level node's parent is the root";
    EXPECT_EQ(s.c->Parent(), s.b);
    EXPECT_EQ(s.tree.GetFirstChild(nullptr), s.a);
    EXPECT_EQ(s.tree.GetFirstChild(s.tree.RootNode()), s.a);
    EXPECT_EQ(s.tree.GetNextSibling(s.a), s.f);
    EXPECT_EQ(s.tree.GetNextSibling(s.f), nullptr);
    EXPECT_EQ(s.tree.GetFirstChild(s.b), s.c);
    EXPECT_EQ(s.tree.GetLastChild(s.b), s.d);
    EXPECT_EQ(s.tree.GetPreviousSibling(s.d), s.c);
    EXPECT_EQ(s.tree.GetFirstChild(s.h), nullptr);
    EXPECT_EQ(s.b->ChildCount(), 2);
    EXPECT_TRUE(s.tree.HasChildren(s.g));
    EXPECT_FALSE(s.tree.HasChildren(s.h));
    // Only real nodes carry a record; the root's record is null.
    EXPECT_EQ(s.tree.GetNodeData(s.tree.RootNode()), nullptr) << "the root carries no record";
}

TEST(ContentsTree, DeleteNodeTakesTheSubtree)
{
    struct Case {
        const char* deleted;
        const char* remaining;
        qint64 count;
    } cases[] = {
        {"b", "a:0 e:1 f:0 g:1 h:2", 5},         {"a", "f:0 g:1 h:2", 3},
        {"f", "a:0 b:1 c:2 d:2 e:1", 5},         {"d", "a:0 b:1 c:2 e:1 f:0 g:1 h:2", 7},
        {"c", "a:0 b:1 d:2 e:1 f:0 g:1 h:2", 7},
    };
    for (const Case& c : cases) {
        Sample s;
        // e, g and h are not listed; no case deletes them.
        const QHash<QString, PVirtualNode> byName{{"a", s.a}, {"b", s.b}, {"c", s.c}, {"d", s.d}, {"f", s.f}};
        s.tree.DeleteNode(byName.value(QString::fromLatin1(c.deleted)));
        EXPECT_EQ(preOrder(s.tree), QString::fromLatin1(c.remaining)) << c.deleted;
        EXPECT_EQ(s.tree.TotalCount(), c.count) << c.deleted;
        // The links backwards must agree with the links forwards.
        QStringList forward = preOrder(s.tree).split(u' ');
        std::reverse(forward.begin(), forward.end());
        QStringList names;
        for (const QString& f : forward)
            names << f.section(u':', 0, 0);
        EXPECT_EQ(reversePreOrder(s.tree), names.join(u' ')) << c.deleted;
    }

    Sample s;
    // Deleting the root is ignored, so all 8 nodes remain.
    s.tree.DeleteNode(s.tree.RootNode());
    EXPECT_EQ(s.tree.TotalCount(), 8) << "the root stays";
    s.tree.Clear();
    EXPECT_EQ(s.tree.TotalCount(), 0);
    EXPECT_EQ(s.tree.GetFirst(), nullptr);
    EXPECT_EQ(s.tree.GetLast(), nullptr);
    // After Clear the tree is usable again, and a new top-level node is at level 0.
    PVirtualNode again = add(s.tree, nullptr, "new");
    EXPECT_EQ(s.tree.GetNodeLevel(again), 0);
    EXPECT_EQ(preOrder(s.tree), u"new:0");
}

TEST(ContentsTree, PruningWhileWalkingBackwards)
{
    // Headings without children go; a heading whose children all went goes too.
    TZvVTree tree;
    PVirtualNode h1 = add(tree, nullptr, "h1", kDataHeading);
    add(tree, h1, "web", kDataWebAddress);
    PVirtualNode h2 = add(tree, h1, "h2", kDataHeading);
    add(tree, h2, "merged", kDataMergedHelp);
    add(tree, nullptr, "page");
    PVirtualNode w = add(tree, nullptr, "web with child", kDataWebAddress);
    add(tree, w, "child");

    // Walking backwards reaches children before their parents. So merged goes before h2 is judged,
    // and h2 then has no children and goes as well.
    PVirtualNode node = tree.GetLast();
    while (node) {
        // previous is taken before DeleteNode, because a deleted node can no longer be walked
        // from.
        PVirtualNode previous = tree.GetPrevious(node);
        TZvNodeData* d = tree.GetNodeData(node);
        if (d->DataType == kDataHeading || d->DataType == kDataWebAddress || d->DataType == kDataMergedHelp) {
            if (tree.HasChildren(node))
                d->DataType = kDataHeading;
            else
                tree.DeleteNode(node);
        }
        node = previous;
    }
    EXPECT_EQ(preOrder(tree), u"page:0 web with child:0 child:1");
    EXPECT_EQ(tree.TotalCount(), 3);
}

// What the loader and the project writer read of a node: its caption and its
// kind. Validation starts a node as a heading without a caption, once: a node
// validated again keeps what was filled in, and only a recursive validation
// reaches the nodes below.
TEST(ContentsTree, ValidateNodeStartsANodeOnceAndKeepsWhatWasFilledIn)
{
    TZvVTree tree;
    // The nodes are added without validation and given stale values directly, so the first
    // ValidateNode call on each node is observable.
    PVirtualNode a = tree.AddChild(nullptr);
    PVirtualNode b = tree.AddChild(a);
    PVirtualNode c = tree.AddChild(b);
    const auto caption = [&](PVirtualNode n) { return tree.GetNodeData(n)->Text; };
    const auto kind = [&](PVirtualNode n) { return tree.GetNodeData(n)->DataType; };
    for (PVirtualNode n : {a, b, c}) {
        tree.GetNodeData(n)->Text = QStringLiteral("stale");
        tree.GetNodeData(n)->DataType = kDataWebAddress;
    }

    tree.ValidateNode(a, false);
    EXPECT_TRUE(caption(a).isEmpty());
    EXPECT_EQ(kind(a), kDataHeading);
    EXPECT_EQ(caption(b), u"stale") << "not recursive";

    tree.GetNodeData(a)->Text = QStringLiteral("Welcome");
    tree.GetNodeData(a)->DataType = kDataTopic;
    // Both calls find a already started and leave it alone. The recursive call starts b and c for
    // the first time.
    tree.ValidateNode(a, false);
    tree.ValidateNode(a, true);
    EXPECT_EQ(caption(a), u"Welcome") << "a second validation changes nothing";
    EXPECT_EQ(kind(a), kDataTopic);
    for (PVirtualNode n : {b, c}) {
        EXPECT_TRUE(caption(n).isEmpty()) << "the recursive validation reaches every level";
        EXPECT_EQ(kind(n), kDataHeading);
    }
}

TEST(ContentsTree, LargeTreesWalkAndFreeWithoutRecursion)
{
    const int n = 100000;
    // A chain: every node the child of the one before.
    TZvVTree chain;
    PVirtualNode last = nullptr;
    // Each node is the child of the one before, giving a single path 100000 levels deep.
    for (int i = 0; i < n; ++i)
        last = chain.AddChild(last);
    EXPECT_EQ(chain.GetNodeLevel(last), n - 1);
    EXPECT_EQ(chain.GetLast(), last);
    // Recursive validation, both walks and the deletion all run over the full depth. The test name
    // says this happens without recursion.
    chain.ValidateNode(chain.RootNode(), true);
    int forward = 0, backward = 0;
    for (PVirtualNode p = chain.GetFirst(); p; p = chain.GetNext(p))
        ++forward;
    for (PVirtualNode p = chain.GetLast(); p; p = chain.GetPrevious(p))
        ++backward;
    EXPECT_EQ(forward, n);
    EXPECT_EQ(backward, n);
    // Deleting the first node's only child removes the other 99999 nodes and leaves 1.
    chain.DeleteNode(chain.GetFirstChild(chain.GetFirst()));
    EXPECT_EQ(chain.TotalCount(), 1);

    // A flat list, then one broad and deep mixture, cleared at the end.
    TZvVTree flat;
    for (int i = 0; i < n; ++i) {
        PVirtualNode top = flat.AddChild(nullptr);
        if (i % 10 == 0)
            flat.AddChild(flat.AddChild(top));
    }
    qint64 walked = 0;
    for (PVirtualNode p = flat.GetLast(); p; p = flat.GetPrevious(p))
        ++walked;
    EXPECT_EQ(walked, flat.TotalCount());
    // One top node in ten gets a child and a grandchild: 100000 + 10000 * 2 = 120000.
    EXPECT_EQ(flat.TotalCount(), n + n / 10 * 2);
    flat.Clear();
    EXPECT_EQ(flat.TotalCount(), 0);
    for (int i = 0; i < 1000; ++i)
        last = chain.AddChild(i % 2 ? last : nullptr);
    // Destroying the trees frees what is left.
}
