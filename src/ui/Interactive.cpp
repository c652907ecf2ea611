#include "ui/Interactive.h"

#include "BuildInfo.h"
#include "app/ModeTest.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

namespace tarvel {

namespace {

// TARVEL_SCREENSHOTS=FOLDER: the window shows each tab in turn, saves what the
// display shows of it as tab-1.png, tab-2.png, ... in FOLDER, and closes. For
// looking at the window on a machine without a desktop (tools/screenshots.sh).
void takeScreenshots(TFrmQTMain& window, const QString& folder)
{
    QDir().mkpath(folder);
    auto next = std::make_shared<std::function<void(int)>>();
    *next = [&window, folder, next](int tab) {
        if (tab >= window.pgMainOptions->count()) {
            window.close();
            return;
        }
        window.pgMainOptions->setCurrentIndex(tab);
        // Let the display draw the tab before it is grabbed.
        QTimer::singleShot(700, &window, [&window, folder, next, tab] {
            QPixmap shot = window.screen()->grabWindow(window.winId());
            if (shot.isNull())
                shot = window.grab();
            shot.save(QDir(folder).filePath(QStringLiteral("tab-%1.png").arg(tab + 1)));
            (*next)(tab + 1);
        });
    };
    QTimer::singleShot(1000, &window, [next] { (*next)(0); });
}

// TARVEL_SCREENSHOTS_PALETTE=dark (with TARVEL_SCREENSHOTS or alone): a dark
// palette, as a dark desktop gives one, for looking at the window's colours on
// a display without a desktop theme.
void useDarkPalette()
{
    QApplication::setStyle(QStringLiteral("Fusion"));
    QPalette p;
    const QColor window(0x35, 0x35, 0x35);
    const QColor base(0x2a, 0x2a, 0x2a);
    const QColor disabled(0x80, 0x80, 0x80);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x6a, 0xb0, 0xff));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::PlaceholderText, disabled);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    QApplication::setPalette(p);
}

} // namespace

int RunInteractive(int argc, char** argv)
{
    // The start-up sends a command line without a display to the usage text.
    if (!HasDisplay())
        return 2;
    QApplication app(argc, argv);
    // The desktop entry installed with the program: Wayland desktops take its
    // name and icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral(TARVEL_DESKTOP_ID));
    if (qEnvironmentVariable("TARVEL_SCREENSHOTS_PALETTE") == u"dark")
        useDarkPalette();
    // The program ends when the window says so: a window closed during a run
    // goes away at once, but the run must clean up before the event loop ends.
    QApplication::setQuitOnLastWindowClosed(false);
    TFrmQTMain window;
    QObject::connect(&window, &TFrmQTMain::closed, &app, &QApplication::quit, Qt::QueuedConnection);
    window.show();
    // "tarvel HELP.chm", as the desktop starts it for a help file opened with
    // Tarvel: the window starts with that help file, as if it had been dropped.
    const QStringList args = QApplication::arguments();
    if (args.size() == 2)
        window.WMDropFiles({QDir::current().absoluteFilePath(args[1])});
    if (const QString folder = qEnvironmentVariable("TARVEL_SCREENSHOTS"); !folder.isEmpty())
        takeScreenshots(window, folder);
    return app.exec();
}

} // namespace tarvel
