#pragma once
// The table of contents of a help file as an ordered tree of records: filled
// from the contents sitemap, pruned, then walked once to write the project's
// sections. Nothing here is visual.

#include <QString>
#include <QtGlobal>

namespace tarvel {

class TZvVTree;
class TVirtualNode;
using PVirtualNode = TVirtualNode*;

// A date-time as days since 30 December 1899, the fraction giving the time of day.
using TDateTime = double;
TDateTime nowAsDateTime();

// Kinds of entry held in TZvNodeData::DataType.
enum TZvDataType : qint32 {
    kDataHeading = 0,   // no target of its own
    kDataTopic = 1,     // page inside this help file
    kDataOtherHelp = 2, // page of another help file ("other.chm::\page.htm")
    kDataWebAddress = 4,
    kDataMergedHelp = 9, // merged help file that was not expanded
};

// The record every node carries.
struct TZvNodeData {
    qint64 ID = 0;
    TDateTime LastEdited = 0;
    TDateTime Created = 0;
    QString Text; // caption
    qint32 DataType = 0;
    QString DataString;     // target: path in the help file, "#" and anchor when there is one
    QString Utf8DataString; // the same target read as UTF-8 where its bytes are UTF-8; else null
    qint32 Image = 0;
    QString BuildTag;
    qint32 Status = 0;
    qint32 Database = 0;
    qint32 ExtData = 0;
    void* Ptr = nullptr;
    PVirtualNode CrossNode = nullptr;
};

// One node; the tree owns it. Links are read through the accessors, changed
// only by the tree.
class TVirtualNode {
public:
    // The root node for a top-level node; none for the root itself.
    PVirtualNode Parent() const { return m_parent; }
    int ChildCount() const { return m_childCount; }

private:
    friend class TZvVTree;
    PVirtualNode m_parent = nullptr;
    PVirtualNode m_firstChild = nullptr;
    PVirtualNode m_lastChild = nullptr;
    PVirtualNode m_prevSibling = nullptr;
    PVirtualNode m_nextSibling = nullptr;
    int m_childCount = 0;
    int m_level = -1; // the root is -1, top-level nodes 0
    bool m_initialized = false;
    TZvNodeData m_data;
};

class TZvVTree {
public:
    TZvVTree();
    ~TZvVTree();
    TZvVTree(const TZvVTree&) = delete;
    TZvVTree& operator=(const TZvVTree&) = delete;

    // Removes every node.
    void Clear();

    // Appends a new node as the last child of parent; no parent, or the root,
    // makes it the last top-level node. The node is not yet initialised.
    PVirtualNode AddChild(PVirtualNode parent = nullptr);
    // Removes the node with its whole subtree. The root cannot be deleted.
    void DeleteNode(PVirtualNode node);

    // Runs the node initialisation once per node (caption cleared, a fresh ID,
    // LastEdited now, the numbers zero); with recursive, also for every descendant.
    void ValidateNode(PVirtualNode node, bool recursive = false);

    TZvNodeData* GetNodeData(PVirtualNode node);
    const TZvNodeData* GetNodeData(PVirtualNode node) const;
    // Number of ancestors below the root: 0 for a top-level node.
    int GetNodeLevel(PVirtualNode node) const;

    PVirtualNode RootNode() const { return m_root; }
    bool HasChildren(PVirtualNode node) const;

    // Pre-order: a node before its children, children in order.
    PVirtualNode GetFirst() const;
    PVirtualNode GetNext(PVirtualNode node) const;
    // Reverse pre-order: every node after all of its descendants.
    PVirtualNode GetLast() const;
    PVirtualNode GetPrevious(PVirtualNode node) const;

    // No node, or the root, means the top level.
    PVirtualNode GetFirstChild(PVirtualNode node) const;
    PVirtualNode GetLastChild(PVirtualNode node) const;
    PVirtualNode GetNextSibling(PVirtualNode node) const;
    PVirtualNode GetPreviousSibling(PVirtualNode node) const;

    // Number of nodes, the root not counted.
    qint64 TotalCount() const { return m_count; }

private:
    PVirtualNode parentOrRoot(PVirtualNode node) const { return node ? node : m_root; }
    void initializeNode(PVirtualNode node);

    PVirtualNode m_root;
    qint64 m_count = 0;
    qint64 m_lastId = 0;
};

} // namespace tarvel
