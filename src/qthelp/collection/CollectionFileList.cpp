/*
 * Keeps the collection's list of help files and the selected position together; each edit moves
 * the selection as the header describes, and the can* checks follow from m_selected and the list
 * size.
 */
#include "qthelp/collection/CollectionFileList.h"

namespace tarvel {

void CollectionFileList::setEntries(const QStringList& entries)
{
    m_entries = entries;
    m_selected = -1;
}

void CollectionFileList::select(int index)
{
    m_selected = index >= 0 && index < m_entries.size() ? index : -1;
}

void CollectionFileList::btnAddFileClick(const QString& entry)
{
    // For example, with [a, b, c] and 0 selected, the entry goes to position 1 and is selected.
    // With 2 selected or nothing selected, it is appended.
    if (m_selected >= 0 && m_selected < m_entries.size() - 1) {
        m_entries.insert(m_selected + 1, entry);
        ++m_selected;
    } else {
        m_entries.append(entry);
        m_selected = static_cast<int>(m_entries.size() - 1);
    }
}

void CollectionFileList::btnRemoveFileClick()
{
    if (m_selected < 0)
        return;
    m_entries.removeAt(m_selected);
    // Removing the last entry selects the new last one; when the list becomes empty, size minus 1
    // gives -1.
    if (m_selected >= m_entries.size())
        m_selected = static_cast<int>(m_entries.size() - 1);
}

void CollectionFileList::btnMoveUpClick(int tag)
{
    const int p = m_selected;
    const int to = p + tag;
    // Only a real move changes the selection: selecting past either end would
    // lose it.
    if (p < 0 || (tag != -1 && tag != 1) || to < 0 || to >= m_entries.size())
        return;
    m_entries.move(p, to);
    m_selected = to;
}

QString CollectionFileList::text() const
{
    QString joined;
    // An empty list gives an empty string.
    for (const QString& entry : m_entries)
        joined += entry + QStringLiteral("\r\n");
    return joined;
}

} // namespace tarvel
