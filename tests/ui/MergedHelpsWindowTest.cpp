// The convert tab's check box for merged help files fills the setting the run
// reads: ticked (the default), the master and the helps it merges go into one Qt
// help file; unticked, the master alone.

#include "support/HelpSets.h"
#include "support/QchFile.h"
#include "support/TestSupport.h"
#include "WindowFixture.h"
#include "ui/ElipsisEdit.h"

#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace tarvel;
using namespace tarvel::test;

namespace {

class MergedHelpsWindow : public WindowFixture {};

} // namespace

TEST_F(MergedHelpsWindow, TheCheckBoxChoosesWhetherMergedHelpsAreConverted)
{
    TARVEL_NEED_TOOL("chmcmd");
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("in"))));
    const QString master = BuildMergedHelpSet(path(QStringLiteral("in")));
    ASSERT_FALSE(master.isEmpty());
    TFrmQTMain& w = window();
    w.WMDropFiles({master});
    for (const bool merge : {true, false}) {
        SCOPED_TRACE(merge);
        const QString output = path(merge ? QStringLiteral("merged.qch") : QStringLiteral("alone.qch"));
        w.EdQCH->setText(output);
        w.cbMergeHelpFiles->setChecked(merge);
        w.EnableButtons();
        ASSERT_TRUE(w.btnPublish->isEnabled());
        ASSERT_TRUE(clickAndWait(w.btnPublish));
        ASSERT_EQ(w.lastResultCode(), 0) << w.MeErrors->toPlainText().toStdString();
        QchFile qch;
        ASSERT_TRUE(qch.read(output)) << qch.error().toStdString();
        EXPECT_EQ(qch.findFile(QStringLiteral("reference/api/func.htm")) != nullptr, merge);
        EXPECT_NE(qch.findFile(QStringLiteral("intro.htm")), nullptr);
    }
}
