#pragma once
// The collection's list of help files with its selection, and the rules by which
// the collection tab edits it and enables its buttons; the window shows it.

#include <QString>
#include <QStringList>

namespace tarvel {

class CollectionFileList {
public:
    const QStringList& entries() const { return m_entries; }
    // Replaces the entries; nothing is selected afterwards.
    void setEntries(const QStringList& entries);

    // The selected position, -1 when nothing is selected.
    int selected() const { return m_selected; }
    // A position outside the list selects nothing.
    void select(int index);

    // btnAddFileClick with the entry made of the chosen file: inserted right after
    // the selected entry when that is not the last, appended otherwise; the new
    // entry is selected.
    void btnAddFileClick(const QString& entry);
    // btnRemoveFileClick: removes the selected entry and selects the one now at
    // its place, or the new last one (nothing when the list became empty).
    void btnRemoveFileClick();
    // btnMoveUpClick with the sender's Tag: -1 moves the selected entry up, 1 down;
    // it stays selected. At either end, or with nothing selected, nothing changes.
    void btnMoveUpClick(int tag);

    // The entries as DoCreateCollection takes them: each followed by CR LF.
    QString text() const;

    // EnableButtons, for the buttons that follow the list.
    bool canCreate(const QString& EdQHC) const { return !EdQHC.isEmpty() && !m_entries.isEmpty(); }
    bool canRemove() const { return m_selected >= 0; }
    bool canMoveUp() const { return m_selected > 0; }
    bool canMoveDown() const { return m_selected >= 0 && m_selected < m_entries.size() - 1; }

private:
    QStringList m_entries;
    int m_selected = -1;
};

} // namespace tarvel
