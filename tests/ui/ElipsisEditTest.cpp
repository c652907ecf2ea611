// The path field with its "..." button: the button's place, name and cursor, the
// text margin, the shared enabled state, the click event and the tooltip rule.

#include "ui/ElipsisEdit.h"
#include "WindowFixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace tarvel;
using namespace tarvel::test;

TEST(ElipsisEdit, ButtonSitsSquareInsideTheRightEdgeAndKeepsTextFromRunningUnderIt)
{
    testApplication();
    TElipsisEdit edit;
    edit.setObjectName(QStringLiteral("EdQCH"));
    edit.resize(300, 26);
    edit.show();
    QToolButton* button = edit.button();
    EXPECT_EQ(button->objectName(), u"EdQCH_browse_button");
    EXPECT_EQ(button->text(), u"...");
    EXPECT_EQ(button->geometry(), QRect(300 - 26, 0, 26, 26));
    EXPECT_EQ(edit.textMargins().right(), 26);
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(edit.cursor().shape(), Qt::IBeamCursor);
    EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);

    edit.resize(200, 30);
    EXPECT_EQ(button->geometry(), QRect(200 - 30, 0, 30, 30));
    EXPECT_EQ(edit.textMargins().right(), 30);

    edit.setButtonVisible(false);
    EXPECT_FALSE(edit.ButtonVisible());
    EXPECT_EQ(edit.textMargins().right(), 0);
    edit.setButtonVisible(true);
    EXPECT_EQ(edit.textMargins().right(), 30);

    // A field that takes no typing does not look like one that does.
    const QColor typing = edit.palette().color(QPalette::Base);
    edit.setReadOnly(true);
    EXPECT_EQ(edit.palette().color(QPalette::Base), edit.palette().color(QPalette::Window));
    EXPECT_NE(edit.palette().color(QPalette::Base), typing);
    edit.setReadOnly(false);
    EXPECT_EQ(edit.palette().color(QPalette::Base), typing);
}

TEST(ElipsisEdit, ClickFiresOnElipsisClickWithTheEditAndFollowsTheEnabledState)
{
    testApplication();
    TElipsisEdit edit;
    edit.show();
    QSignalSpy clicks(&edit, &TElipsisEdit::OnElipsisClick);
    QTest::mouseClick(edit.button(), Qt::LeftButton);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.at(0).at(0).value<TElipsisEdit*>(), &edit);

    edit.setEnabled(false);
    EXPECT_FALSE(edit.button()->isEnabled());
    QTest::mouseClick(edit.button(), Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 1);
    edit.setEnabled(true);
    EXPECT_TRUE(edit.button()->isEnabled());
}

// A path shows as the tooltip unless the field has a tooltip of its own that is
// not a path; any other text clears a path tooltip.
TEST(ElipsisEdit, TooltipFollowsPathsButNeverReplacesADesignedHint)
{
    testApplication();
    const struct {
        const char* hint;
        const char* text;
        const char* tooltip;
    } cases[] = {
        {"", "/home/u/help.chm", "/home/u/help.chm"},
        {"", "C:\\Docs\\help.chm", "C:\\Docs\\help.chm"},
        {"", "help.chm", ""},
        {"/old/path.chm", "/new/path.chm", "/new/path.chm"},
        {"/old/path.chm", "plain", ""},
        {"Path and name of the source CHM file.", "/home/u/help.chm", "Path and name of the source CHM file."},
        {"Path and name of the source CHM file.", "", "Path and name of the source CHM file."},
    };
    for (const auto& c : cases) {
        TElipsisEdit edit;
        edit.setToolTip(QString::fromUtf8(c.hint));
        edit.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(edit.toolTip(), QString::fromUtf8(c.tooltip)) << c.hint << " / " << c.text;
    }
}
