// TFrmQTMain and its runs: Convert starts ConversionRun on a thread of its own
// with RunRelay as its host; the log, the progress bar and the status line
// follow it; Stop, Escape and closing the window stop it at once.

#include "ui/MainWindow.h"

#include "qthelp/run/CollectionRun.h"
#include "qthelp/run/ConversionRun.h"
#include "ui/AssistantPreview.h"
#include "ui/ElipsisEdit.h"
#include "ui/RunRelay.h"
#include "ui/StatusLine.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>

namespace tarvel {

namespace {

// The log's colour once a run reported an error.
const QColor kErrorColour(255, 128, 128);
// The status line's colour for a run that failed.
const QColor kFailureColour(190, 0, 0);

// The bar's steps: fine enough for 20,000 files.
constexpr int kProgressSteps = 1000;

QString seconds(qint64 ms)
{
    return QLocale().toString(double(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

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
    s.cbMergeHelpFiles = cbMergeHelpFiles->isChecked();
    s.cbUseQhelpgenerator = cbUseQhelpgenerator->isChecked();
    return s;
}

void TFrmQTMain::btnPublishClick()
{
    if (m_runKind == RunKind::Conversion) {
        stopRun();
        return;
    }
    if (isRunning())
        return;
    rememberHelpFields();
    MeErrors->clear();
    resetLogColour();
    m_lastResultCode = 1;
    m_finishedOutput.clear();
    m_outputExisted = QFileInfo::exists(EdQCH->text());
    auto run = std::make_shared<ConversionRun>(settingsFromControls(), *m_relay);
    m_conversion = run;
    startRun(RunKind::Conversion, [run] { run->run(); });
}

void TFrmQTMain::startRun(RunKind kind, std::function<void()> job)
{
    m_runKind = kind;
    setRunning(true);
    m_runClock.start();
    if (kind == RunKind::Conversion) {
        lbStatus->hide();
        btnOpenInAssistant->hide();
        btnShowInFolder->hide();
        idleProgress();
        pbProgress->show();
    }
    m_relay->start(std::move(job));
}

// While a run works its inputs stay as they are; the log, the tabs, Help and
// Stop stay at the user's hand.
void TFrmQTMain::setRunning(bool running)
{
    for (QWidget* w : std::initializer_list<QWidget*>{edCHM, EdQCH, gbOptions, cbCreateInlineCSS, cbKeepTemp,
                                                      cbMergeHelpFiles, EdQHC, lbCollectionFiles, btnAddFile,
                                                      gbQHCConfig, EdQtHelpGenerator, cbUseQhelpgenerator})
        w->setEnabled(!running);
    btnPublish->setText(running && m_runKind == RunKind::Conversion ? QStringLiteral("S&top")
                                                                    : QStringLiteral("&Convert"));
    btnPublish->setToolTip(running && m_runKind == RunKind::Conversion
                               ? QStringLiteral("Stops the conversion; the output file stays as it was (Esc)")
                               : QString());
    if (running)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
    EnableButtons();
}

void TFrmQTMain::ReportError(const QString& line, bool isError)
{
    // The log follows its last line, unless the user has scrolled up to read.
    QScrollBar* bar = MeErrors->verticalScrollBar();
    const bool follow = bar->value() >= bar->maximum();
    MeErrors->appendPlainText(line);
    if (follow)
        bar->setValue(bar->maximum());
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

void TFrmQTMain::showFolder(const QString& folder)
{
    // A window the user closed opens nothing any more.
    if (!CloseRequested && m_services.openUrl)
        m_services.openUrl(QUrl::fromLocalFile(folder));
}

void TFrmQTMain::progress(RunStage stage, qint64 filesDone, qint64 filesTotal, qint64 bytesDone, qint64 bytesTotal)
{
    if (m_runKind != RunKind::Conversion)
        return;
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

// The run's last report has arrived: the window is given back to the user, with
// the end of the run in sight.
void TFrmQTMain::runEnded()
{
    const RunKind kind = std::exchange(m_runKind, RunKind::None);
    setRunning(false);
    if (kind == RunKind::Conversion && m_conversion) {
        m_lastResultCode = m_conversion->resultCode();
        showConversionEnd(*m_conversion);
    }
    m_conversion.reset();
    m_collection.reset();
    EnableButtons();
    // What the run had to say comes with the window given back, not over a
    // window that still looks busy.
    for (const QString& text : std::exchange(m_pendingMessages, {}))
        showMessage(text);
    emit runFinished();
    if (CloseRequested)
        emit closed();
}

void TFrmQTMain::showConversionEnd(const ConversionRun& run)
{
    const QString elapsed = seconds(m_runClock.elapsed());
    pbProgress->hide();
    idleProgress();
    lbStatus->show();
    if (run.stopped()) {
        showStatus(m_outputExisted
                       ? QStringLiteral("Stopped after %1; the output file was left as it was.").arg(elapsed)
                       : QStringLiteral("Stopped after %1; no output file was written.").arg(elapsed),
                   false);
        ReportError(QStringLiteral("Stopped"), false);
        return;
    }
    if (run.resultCode() != 0) {
        const QString reason = run.failureReason();
        showStatus(QStringLiteral("Failed after %1: %2").arg(elapsed, reason.section(u'\n', 0, 0)), true);
        lbStatus->setToolTip(reason);
        return;
    }
    const QLocale locale;
    showStatus(QStringLiteral("Converted in %1: %2 files, %3 contents entries, %4 keywords")
                   .arg(elapsed, locale.toString(run.filesWritten()), locale.toString(run.contentsWritten()),
                        locale.toString(run.keywordsWritten())),
               false);
    m_finishedOutput = QFileInfo(EdQCH->text()).absoluteFilePath();
    btnOpenInAssistant->show();
    btnShowInFolder->show();
    const QString assistant = FindAssistant(EdQtHelpGenerator->text());
    btnOpenInAssistant->setEnabled(!assistant.isEmpty());
    btnOpenInAssistant->setToolTip(assistant.isEmpty()
                                       ? QStringLiteral("Qt Assistant was not found (Debian package assistant-qt6)")
                                       : QStringLiteral("Shows the new Qt help file in Qt Assistant"));
}

void TFrmQTMain::showStatus(const QString& text, bool failed)
{
    QPalette palette = lbStatus->palette();
    palette.setColor(QPalette::WindowText,
                     failed ? kFailureColour : QApplication::palette().color(QPalette::WindowText));
    lbStatus->setPalette(palette);
    lbStatus->setFullText(text);
}

void TFrmQTMain::btnOpenInAssistantClick()
{
    const QString assistant = FindAssistant(EdQtHelpGenerator->text());
    if (m_finishedOutput.isEmpty() || assistant.isEmpty())
        return;
    const QString collection = PreviewCollectionPath();
    QString why;
    if (!PreparePreviewCollection(collection, m_finishedOutput, &why)) {
        showMessage(why);
        return;
    }
    QStringList arguments{QStringLiteral("-collectionFile"), collection};
    // Opened at the help's first page, not at an empty one.
    if (const QString start = FirstContentsPage(m_finishedOutput); !start.isEmpty())
        arguments << QStringLiteral("-showUrl") << start;
    if (m_services.startProgram)
        m_services.startProgram(assistant, arguments);
}

void TFrmQTMain::btnShowInFolderClick()
{
    if (!m_finishedOutput.isEmpty() && m_services.showInFileManager)
        m_services.showInFileManager(m_finishedOutput);
}

bool TFrmQTMain::askToStop(const QString& question)
{
    if (!isRunning())
        return true;
    if (m_services.ask && !m_services.ask(this, question))
        return false;
    // The run may have ended while the question was open.
    if (isRunning())
        stopRun();
    return true;
}

void TFrmQTMain::stopRun()
{
    if (!isRunning() || m_relay->stopRequested())
        return;
    m_relay->requestStop();
    if (m_runKind == RunKind::Conversion) {
        btnPublish->setEnabled(false);
        pbProgress->setFormat(QStringLiteral("Stopping..."));
        pbProgress->setTextVisible(true);
    }
}

// An idle window closes at once. During a run the user is asked: yes stops the
// run and the window goes; the program ends once the run has cleaned up, which
// a stopped run does at once.
void TFrmQTMain::closeEvent(QCloseEvent* event)
{
    if (!isRunning()) {
        CloseRequested = true;
        event->accept();
        emit closed();
        return;
    }
    const QString question = m_runKind == RunKind::Conversion
                                 ? QStringLiteral("A conversion is running. Stop it and close the window?")
                                 : QStringLiteral("A collection is being created. Stop it and close the window?");
    if (!askToStop(question)) {
        event->ignore();
        return;
    }
    CloseRequested = true;
    event->accept();
    if (!isRunning())
        emit closed();
}

} // namespace tarvel
