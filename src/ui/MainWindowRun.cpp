// TFrmQTMain as the host of a conversion: Convert runs ConversionRun with the
// window's settings; the log memo, the progress bar and a close request follow it.

#include "ui/MainWindow.h"

#include "qthelp/run/ConversionRun.h"
#include "ui/ElipsisEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTabWidget>

namespace tarvel {

namespace {

// The log's colour once a run reported an error.
const QColor kErrorColour(255, 128, 128);

// The bar's steps: fine enough for 20,000 files.
constexpr int kProgressSteps = 1000;

} // namespace

ConversionSettings TFrmQTMain::settingsFromControls() const
{
    ConversionSettings s;
    s.edCHM = edCHM->text();
    s.EdQCH = EdQCH->text();
    s.EdQtHelpGenerator = EdQtHelpGenerator->text();
    s.edNamespace = edNamespace->text();
    s.edVirtualFolder = edVirtualFolder->text();
    s.edCustomFilterName = edCustomFilterName->text();
    s.edCustomFilterAttributes = edCustomFilterAttributes->text();
    s.cbCreateInlineCSS = cbCreateInlineCSS->isChecked();
    s.cbKeepTemp = cbKeepTemp->isChecked();
    s.cbUseQhelpgenerator = cbUseQhelpgenerator->isChecked();
    return s;
}

void TFrmQTMain::btnPublishClick()
{
    if (m_running)
        return;
    MeErrors->clear();
    resetLogColour();
    m_running = true;
    // The settings and both action buttons stay as they are until the run ends.
    pgMainOptions->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // Whichever way the run ends, the window is given back to the user.
    const auto restore = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        pgMainOptions->setEnabled(true);
        idleProgress();
        m_running = false;
        if (CloseRequested)
            emit closed();
    });
    m_lastResultCode = 1;
    ConversionRun run(settingsFromControls(), *this);
    run.run();
    m_lastResultCode = run.resultCode();
}

void TFrmQTMain::ReportError(const QString& line, bool isError)
{
    MeErrors->appendPlainText(line);
    if (isError) {
        QPalette palette = MeErrors->palette();
        palette.setColor(QPalette::Base, kErrorColour);
        MeErrors->setPalette(palette);
    }
}

void TFrmQTMain::resetLogColour()
{
    MeErrors->setPalette(QPalette());
}

// While files are written the window answers the user between two files; a
// close request stops the run there. A running generator is let finish.
bool TFrmQTMain::mayGoOn(RunStage stage)
{
    if (stage != RunStage::Generating)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return stage == RunStage::Generating || !CloseRequested;
}

void TFrmQTMain::showFolder(const QString& folder)
{
    if (m_services.openUrl)
        m_services.openUrl(QUrl::fromLocalFile(folder));
}

void TFrmQTMain::progress(RunStage stage, qint64 filesDone, qint64 filesTotal, qint64 bytesDone, qint64 bytesTotal)
{
    pbProgress->setTextVisible(true);
    if (stage == RunStage::Generating) {
        // The generator prints a handful of steps that say nothing of how far it is.
        pbProgress->setRange(0, 0);
        pbProgress->setFormat(QStringLiteral("Generating the Qt help file"));
        return;
    }
    // Files and bytes weigh alike: many small pages and a few large pictures both move the bar.
    double share = filesTotal > 0 ? double(filesDone) / double(filesTotal) : 0.0;
    if (bytesTotal > 0)
        share = (share + double(bytesDone) / double(bytesTotal)) / 2.0;
    const QLocale locale;
    pbProgress->setFormat((stage == RunStage::Writing ? QStringLiteral("Writing: %1 of %2 files, %3 of %4")
                                                      : QStringLiteral("Extracting: %1 of %2 files, %3 of %4"))
                              .arg(locale.toString(filesDone), locale.toString(filesTotal),
                                   locale.formattedDataSize(bytesDone), locale.formattedDataSize(bytesTotal)));
    pbProgress->setRange(0, kProgressSteps);
    pbProgress->setValue(int(share * kProgressSteps));
}

void TFrmQTMain::idleProgress()
{
    pbProgress->setFormat(QString());
    pbProgress->setTextVisible(false);
    pbProgress->setRange(0, kProgressSteps);
    pbProgress->setValue(0);
}

// Closing is never refused. During a run the window goes away at once, the
// extraction stops at its next file, and the program ends when the run has
// cleaned up.
void TFrmQTMain::closeEvent(QCloseEvent* event)
{
    CloseRequested = true;
    event->accept();
    if (!m_running)
        emit closed();
}

} // namespace tarvel
