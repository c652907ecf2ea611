/*
 * Keeps a help file's contents as a tree whose nodes link to their parent, first and last child
 * and both siblings, below a hidden root at level -1 that the tree allocates and frees. AddChild
 * only appends at the end of a child list and leaves the record uninitialised; ValidateNode later
 * fills it with a process-wide ID and the time from nowAsDateTime. Deletion and every walk follow
 * links in loops, without recursion, and no walk returns the root.
 */
#include "qthelp/project/ContentsTree.h"

#include <QDateTime>

#include <atomic>

namespace tarvel {

namespace {

// IDs are unique in the whole process, not only within one tree.
std::atomic<qint64> lastNodeId{0};

} // namespace

TDateTime nowAsDateTime()
{
    // Asking for the local time reads the time zone file each time; a tree of
    // thousands of nodes asks once per node. The offset from UTC is taken again
    // once a minute, so that a change of summer time is seen.
    static std::atomic<qint64> offsetTakenAt{-1}; // not yet
    static std::atomic<qint64> offsetMs{0};
    const qint64 utcMs = QDateTime::currentMSecsSinceEpoch();
    const qint64 takenAt = offsetTakenAt.load();
    // The cached offset is taken again when none was taken yet, when more than a minute has
    // passed, or when the clock went back before the last taking.
    if (takenAt < 0 || utcMs - takenAt > 60000 || utcMs < takenAt) {
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime).offsetFromUtc()) * 1000;
        offsetTakenAt = utcMs;
    }
    // Days since 30 December 1899, the day 1970-01-01 is day 25569 of.
    constexpr double kUnixEpochDay = 25569.0;
    // Example: 12:00 local time on 1 January 1970 gives utcMs + offsetMs = 43,200,000, so the
    // result is 25569 + 0.5 = 25569.5.
    return kUnixEpochDay + static_cast<double>(utcMs + offsetMs.load(std::memory_order_relaxed)) / 86400000.0;
}

TZvVTree::TZvVTree() : m_root(new TVirtualNode)
{
}

TZvVTree::~TZvVTree()
{
    // Clear frees nodes through DeleteNode, which refuses the root, so the root is freed
    // separately after it.
    Clear();
    delete m_root;
}

void TZvVTree::Clear()
{
    while (m_root->m_firstChild)
        DeleteNode(m_root->m_firstChild);
}

PVirtualNode TZvVTree::AddChild(PVirtualNode parent)
{
    parent = parentOrRoot(parent);
    auto* node = new TVirtualNode;
    node->m_parent = parent;
    // The root is at level -1, so a top-level child gets 0 and each level below one more.
    node->m_level = parent->m_level + 1;
    node->m_prevSibling = parent->m_lastChild;
    if (parent->m_lastChild)
        parent->m_lastChild->m_nextSibling = node;
    else
        parent->m_firstChild = node;
    parent->m_lastChild = node;
    ++parent->m_childCount;
    ++m_count;
    return node;
}

void TZvVTree::DeleteNode(PVirtualNode node)
{
    if (!node || node == m_root)
        return;
    PVirtualNode parent = node->m_parent;
    if (node->m_prevSibling)
        node->m_prevSibling->m_nextSibling = node->m_nextSibling;
    else
        parent->m_firstChild = node->m_nextSibling;
    if (node->m_nextSibling)
        node->m_nextSibling->m_prevSibling = node->m_prevSibling;
    else
        parent->m_lastChild = node->m_prevSibling;
    --parent->m_childCount;

    // Free the detached subtree without recursion: take the deepest first child
    // until a leaf is reached, free it, and continue from its parent.
    PVirtualNode current = node;
    // With its parent link cut, climbing from the node's last freed descendant reaches null here,
    // so the loop ends without touching the rest of the tree.
    node->m_parent = nullptr;
    while (current) {
        if (current->m_firstChild) {
            current = current->m_firstChild;
            continue;
        }
        PVirtualNode up = current->m_parent;
        if (up) {
            // The freed leaf was its parent's first child, so the parent's list now starts at the
            // leaf's next sibling, which the loop descends into next; a parent is freed only once
            // its list is empty.
            up->m_firstChild = current->m_nextSibling;
            if (!up->m_firstChild)
                up->m_lastChild = nullptr;
        }
        delete current;
        --m_count;
        current = up;
    }
}

void TZvVTree::initializeNode(PVirtualNode node)
{
    TZvNodeData& d = node->m_data;
    d.Text.clear();
    // The counter is shared by every tree of the process; the first ID given is 1.
    d.ID = ++lastNodeId;
    d.LastEdited = nowAsDateTime();
    d.DataType = 0;
    d.Image = 0;
    d.Status = 0;
    d.Database = 0;
    d.ExtData = 0;
    node->m_initialized = true;
}

void TZvVTree::ValidateNode(PVirtualNode node, bool recursive)
{
    // With recursive, no node or the root means the whole tree; the root itself is never
    // initialised.
    if (!node || node == m_root) {
        if (!recursive)
            return;
        node = m_root;
    } else if (!node->m_initialized) {
        initializeNode(node);
    }
    if (!recursive || !node->m_firstChild)
        return;
    // Walk the subtree in pre-order, stopping when the walk leaves it.
    PVirtualNode current = node->m_firstChild;
    while (current) {
        if (!current->m_initialized)
            initializeNode(current);
        if (current->m_firstChild) {
            current = current->m_firstChild;
            continue;
        }
        // Climb until an ancestor has a next sibling; reaching the start node ends the walk, so
        // the start's own siblings are not visited.
        while (current != node && !current->m_nextSibling)
            current = current->m_parent;
        current = current == node ? nullptr : current->m_nextSibling;
    }
}

TZvNodeData* TZvVTree::GetNodeData(PVirtualNode node)
{
    return node && node != m_root ? &node->m_data : nullptr;
}

const TZvNodeData* TZvVTree::GetNodeData(PVirtualNode node) const
{
    return node && node != m_root ? &node->m_data : nullptr;
}

int TZvVTree::GetNodeLevel(PVirtualNode node) const
{
    return node ? node->m_level : -1;
}

bool TZvVTree::HasChildren(PVirtualNode node) const
{
    return parentOrRoot(node)->m_firstChild != nullptr;
}

PVirtualNode TZvVTree::GetFirst() const
{
    return m_root->m_firstChild;
}

PVirtualNode TZvVTree::GetNext(PVirtualNode node) const
{
    if (!node || node == m_root)
        return nullptr;
    if (node->m_firstChild)
        return node->m_firstChild;
    // After a subtree's last node, climb until some ancestor has a next sibling; reaching the root
    // ends the walk.
    while (node != m_root) {
        if (node->m_nextSibling)
            return node->m_nextSibling;
        node = node->m_parent;
    }
    return nullptr;
}

PVirtualNode TZvVTree::GetLast() const
{
    PVirtualNode node = m_root->m_lastChild;
    while (node && node->m_lastChild)
        node = node->m_lastChild;
    return node;
}

PVirtualNode TZvVTree::GetPrevious(PVirtualNode node) const
{
    if (!node || node == m_root)
        return nullptr;
    if (node->m_prevSibling) {
        node = node->m_prevSibling;
        while (node->m_lastChild)
            node = node->m_lastChild;
        return node;
    }
    // A first child follows its parent in pre-order, so the parent comes before it; for a
    // top-level node that parent is the root, so null is returned instead.
    return node->m_parent == m_root ? nullptr : node->m_parent;
}

PVirtualNode TZvVTree::GetFirstChild(PVirtualNode node) const
{
    return parentOrRoot(node)->m_firstChild;
}

PVirtualNode TZvVTree::GetLastChild(PVirtualNode node) const
{
    return parentOrRoot(node)->m_lastChild;
}

PVirtualNode TZvVTree::GetNextSibling(PVirtualNode node) const
{
    return node ? node->m_nextSibling : nullptr;
}

PVirtualNode TZvVTree::GetPreviousSibling(PVirtualNode node) const
{
    return node ? node->m_prevSibling : nullptr;
}

} // namespace tarvel
