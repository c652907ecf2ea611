// The window's room: it grows and shrinks with the log taking the room, fits a
// small screen at twice the scale (or with a larger font) by scrolling a tab's
// page and shrinking the logo, and comes back at the size it was left at. Its
// signal colours read on a light and on a dark palette; the problem line under
// a field moves nothing; the log shows where the keyboard is.

#include "support/TestSupport.h"
#include "ui/ElipsisEdit.h"
#include "ui/WindowColours.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>

using namespace tarvel;
using namespace tarvel::test;

namespace {

using WindowLayout = WindowFixture;

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, Qt::white);
    return p;
}

QPalette lightPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    return p;
}

} // namespace

// About 780 by 460 is the least the window asks for, which at scale factor 2
// fits a 1600 by 1000 screen, with the usual font and with a 13-point one.
// Larger, the log takes the room; smaller than the convert tab, the tab scrolls
// and the logo shrinks.
TEST_F(WindowLayout, GrowsWithTheLogAndFitsASmallScreen)
{
    const QFont usual = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(usual); });
    for (const int points : {0, 13}) {
        SCOPED_TRACE(points ? "a 13-point font" : "the usual font");
        if (points) {
            QFont larger = usual;
            larger.setPointSize(points);
            QApplication::setFont(larger);
        }
        QFile::remove(settingsFile); // not the size the case before left
        TFrmQTMain& w = window();
        EXPECT_FALSE(w.windowFlags() & Qt::CustomizeWindowHint) << "the desktop's own frame, with maximise";
        EXPECT_EQ(w.size(), QSize(907, 613).boundedTo(w.screen()->availableGeometry().size() - QSize(16, 48)));
        w.show();
        settle();
        // At the width the first start takes where the screen has room, the
        // tabs' captions need no scroll arrows.
        w.resize(qMax(907, w.sizeHint().width() + 8), 613);
        settle();
        EXPECT_GE(w.pgMainOptions->width(), w.pgMainOptions->tabBar()->sizeHint().width());
        const QSize least = w.minimumSizeHint();
        EXPECT_LE(least.width(), 780);
        EXPECT_LE(least.height(), 460);
        EXPECT_GT(least.width(), 700) << "fields keep a width to read a path in";
        EXPECT_LE(w.minimumSize().width(), 780);

        w.resize(907, 613);
        settle();
        const QSize logAtStart = w.MeErrors->size();
        w.resize(1400, 950);
        settle();
        EXPECT_GE(w.MeErrors->height(), logAtStart.height() + 250) << "the window grew by 337";
        EXPECT_GE(w.MeErrors->width(), logAtStart.width() + 400);

        w.resize(780, 460);
        settle();
        EXPECT_EQ(w.size(), QSize(780, 460));
        auto* page = qobject_cast<QScrollArea*>(w.tabStart);
        ASSERT_NE(page, nullptr);
        EXPECT_GT(page->verticalScrollBar()->maximum(), 0) << "the convert tab scrolls instead of clipping";
        EXPECT_LT(w.imgLogo->height(), 249);
        EXPECT_LE(w.imgLogo->pixmap().deviceIndependentSize().height(), w.imgLogo->height());
        // Every field keeps a usable width.
        EXPECT_GE(w.EdQCH->width(), 250);
        closeWindow();
    }
}

// The size is remembered always, and the place where the platform lets a
// program place its window.
TEST_F(WindowLayout, ComesBackAtTheSizeItWasLeftAt)
{
    {
        TFrmQTMain& w = window();
        w.show();
        w.resize(1000, 700);
        settle();
        closeWindow();
    }
    EXPECT_FALSE(QSettings(settingsFile, QSettings::IniFormat).value(QStringLiteral("WindowGeometry")).isNull());
    TFrmQTMain& w = window();
    EXPECT_EQ(w.size(), QSize(1000, 700));
}

TEST(WindowColours, ReadOnLightAndDarkPalettes)
{
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(ContrastRatio(QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77)), 1.0, 0.001);
    QPalette grey;
    grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    grey.setColor(QPalette::Base, QColor(0x90, 0x90, 0x90));
    grey.setColor(QPalette::Text, Qt::black);
    const struct {
        const char* name;
        QPalette palette;
    } cases[] = {{"light", lightPalette()}, {"dark", darkPalette()}, {"middle grey", grey}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QColor text = ErrorTextColour(c.palette);
        EXPECT_GE(ContrastRatio(text, c.palette.color(QPalette::Window)), 4.5);
        const QColor base = ErrorBaseColour(c.palette);
        EXPECT_GE(ContrastRatio(base, c.palette.color(QPalette::Text)), 4.5);
        EXPECT_NE(base, c.palette.color(QPalette::Base)) << "the log's colour changes";
        // Both are red: more red than green or blue.
        EXPECT_GT(text.red(), text.green() + 40);
        EXPECT_GT(base.red() - base.green(),
                  c.palette.color(QPalette::Base).red() - c.palette.color(QPalette::Base).green());
    }
}

// On a dark palette the problem line is a red that reads on it.
TEST_F(WindowLayout, TheProblemLineReadsOnADarkPalette)
{
    const QPalette usual = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(usual); });
    QApplication::setPalette(darkPalette());
    TFrmQTMain& w = window();
    for (QLabel* line : {w.lbCHMProblem, w.lbQCHProblem})
        EXPECT_GE(ContrastRatio(line->palette().color(QPalette::WindowText), darkPalette().color(QPalette::Window)),
                  4.5)
            << line->objectName().toStdString();
}

// The red line under the help file's field and under the output's takes its
// room before it shows: nothing below moves when it appears.
TEST_F(WindowLayout, AProblemLineMovesNothing)
{
    TFrmQTMain& w = window();
    w.show();
    settle();
    const int outputAt = w.EdQCH->mapTo(&w, QPoint()).y();
    const int groupAt = w.gbOptions->mapTo(&w, QPoint()).y();
    w.edCHM->setText(path(QStringLiteral("missing.chm")));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w.edCHM, &out);
    w.EdQCH->setText(path(QStringLiteral("no/such/folder/out")));
    w.EdQCH->setModified(true);
    QCoreApplication::sendEvent(w.EdQCH, &out);
    settle();
    EXPECT_TRUE(w.lbCHMProblem->isVisible());
    EXPECT_TRUE(w.lbQCHProblem->isVisible());
    EXPECT_EQ(w.EdQCH->mapTo(&w, QPoint()).y(), outputAt);
    EXPECT_EQ(w.gbOptions->mapTo(&w, QPoint()).y(), groupAt);
}

// The keyboard reaches the log, and its cursor shows that it has the focus.
// The rewrite and merge options are remembered; keeping temporary files is not,
// since it would fill the temporary folder on every later run.
TEST_F(WindowLayout, TheLogTakesTheKeyboardAndTwoOptionsAreRemembered)
{
    {
        TFrmQTMain& w = window();
        EXPECT_TRUE(w.MeErrors->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        EXPECT_NE(w.MeErrors->focusPolicy(), Qt::NoFocus);
        w.cbCreateInlineCSS->setChecked(false);
        w.cbMergeHelpFiles->setChecked(false);
        w.cbKeepTemp->setChecked(true);
        closeWindow();
    }
    TFrmQTMain& w = window();
    EXPECT_FALSE(w.cbCreateInlineCSS->isChecked());
    EXPECT_FALSE(w.cbMergeHelpFiles->isChecked());
    EXPECT_FALSE(w.cbKeepTemp->isChecked());
}
