#include "ui/Interactive.h"

#include "app/ModeTest.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

namespace tarvel {

int RunInteractive(int argc, char** argv)
{
    // The start-up sends a command line without a display to the usage text.
    if (!HasDisplay())
        return 2;
    QApplication app(argc, argv);
    // The full window with its three tabs is not built yet; until it is, this window
    // points users to the batch command line.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tarvel"));
    window.setFixedSize(907, 613);
    auto* label = new QLabel(QStringLiteral(
        "The conversion window is not available in this build.\n"
        "Convert from a terminal: tarvel in.chm -o out.qch [options]"));
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.show();
    return app.exec();
}

} // namespace tarvel
