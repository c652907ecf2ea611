// The collection list's editing rules and the buttons that follow its selection.

#include "qthelp/collection/CollectionFileList.h"

#include <gtest/gtest.h>

using namespace tarvel;

namespace {

// select comes after setEntries because setEntries clears the selection. An out-of-range index
// leaves -1.
CollectionFileList listOf(const QStringList& entries, int selected)
{
    CollectionFileList list;
    list.setEntries(entries);
    list.select(selected);
    return list;
}

} // namespace

// The new entry always becomes the selection. For example, a,b,c with 1 selected gives a,b,new,c
// with 2 selected. With the last entry selected, or nothing selected, it is appended and selected
// at the end.
TEST(CollectionFileListTest, AddInsertsAfterASelectedEntryThatIsNotTheLastOtherwiseAppends)
{
    struct Case {
        const char* name;
        QStringList entries;
        int selected;
        QStringList after;
        int selectedAfter;
    } cases[] = {
        {"middle of three selected", {"a", "b", "c"}, 1, {"a", "b", "new", "c"}, 2},
        {"first selected", {"a", "b"}, 0, {"a", "new", "b"}, 1},
        {"last selected", {"a", "b", "c"}, 2, {"a", "b", "c", "new"}, 3},
        {"nothing selected", {"a", "b"}, -1, {"a", "b", "new"}, 2},
        {"empty list", {}, -1, {"new"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionFileList list = listOf(c.entries, c.selected);
        // The click takes the chosen file name as an argument; no dialog is involved.
        list.btnAddFileClick(QStringLiteral("new"));
        EXPECT_EQ(list.entries(), c.after);
        EXPECT_EQ(list.selected(), c.selectedAfter);
    }
}

// After a removal, the selection keeps its index, or moves back to the new last entry. Removing
// the last of three selects 1, and removing the only entry leaves -1. With nothing selected,
// nothing is removed.
TEST(CollectionFileListTest, RemoveSelectsTheEntryNowAtItsPlaceOrTheNewLast)
{
    struct Case {
        const char* name;
        QStringList entries;
        int selected;
        QStringList after;
        int selectedAfter;
    } cases[] = {
        {"middle", {"a", "b", "c"}, 1, {"a", "c"}, 1},        {"first", {"a", "b", "c"}, 0, {"b", "c"}, 0},
        {"last", {"a", "b", "c"}, 2, {"a", "b"}, 1},          {"only", {"a"}, 0, {}, -1},
        {"nothing selected", {"a", "b"}, -1, {"a", "b"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionFileList list = listOf(c.entries, c.selected);
        list.btnRemoveFileClick();
        EXPECT_EQ(list.entries(), c.after);
        EXPECT_EQ(list.selected(), c.selectedAfter);
    }
}

// The tag gives the direction: -1 moves up and 1 moves down, both through btnMoveUpClick. At
// either end nothing moves and the selection stays.
TEST(CollectionFileListTest, MoveByTagKeepsTheEntrySelectedAndStopsAtTheEnds)
{
    struct Case {
        const char* name;
        int selected;
        int tag;
        QStringList after;
        int selectedAfter;
    } cases[] = {
        {"down from second-to-last", 1, 1, {"a", "c", "b"}, 2}, {"up from second", 1, -1, {"b", "a", "c"}, 0},
        {"up from first", 0, -1, {"a", "b", "c"}, 0},           {"down from last", 2, 1, {"a", "b", "c"}, 2},
        {"nothing selected", -1, 1, {"a", "b", "c"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionFileList list = listOf({"a", "b", "c"}, c.selected);
        list.btnMoveUpClick(c.tag);
        EXPECT_EQ(list.entries(), c.after);
        EXPECT_EQ(list.selected(), c.selectedAfter);
    }
}

// Remove needs a selection. Up needs one that is not first, and Down one that is not last.
TEST(CollectionFileListTest, ButtonsFollowTheSelectionAndTheList)
{
    struct Case {
        const char* name;
        QStringList entries;
        int selected;
        bool remove, up, down;
    } cases[] = {
        {"first of three", {"a", "b", "c"}, 0, true, false, true}, {"middle", {"a", "b", "c"}, 1, true, true, true},
        {"last", {"a", "b", "c"}, 2, true, true, false},           {"only", {"a"}, 0, true, false, false},
        {"nothing selected", {"a", "b"}, -1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CollectionFileList list = listOf(c.entries, c.selected);
        EXPECT_EQ(list.canRemove(), c.remove);
        EXPECT_EQ(list.canMoveUp(), c.up);
        EXPECT_EQ(list.canMoveDown(), c.down);
    }

    // Create needs a file name and at least one entry.
    CollectionFileList list = listOf({"a"}, 0);
    EXPECT_TRUE(list.canCreate(QStringLiteral("c.qhc")));
    EXPECT_FALSE(list.canCreate(QString()));
    list.btnRemoveFileClick();
    EXPECT_FALSE(list.canCreate(QStringLiteral("c.qhc"))) << "removing the only entry disables Create";
}

// Every entry ends with CR LF, the last one included. Selecting index 5 of two entries leaves
// nothing selected.
TEST(CollectionFileListTest, TextEndsEveryEntryWithCrLfAndSelectionStaysInRange)
{
    CollectionFileList list = listOf({"a.qch", "sub/b.qch"}, 5);
    EXPECT_EQ(list.selected(), -1);
    EXPECT_EQ(list.text(), QStringLiteral("a.qch\r\nsub/b.qch\r\n"));
    list.select(1);
    list.setEntries({"x"});
    EXPECT_EQ(list.selected(), -1) << "new entries, no selection";
}
