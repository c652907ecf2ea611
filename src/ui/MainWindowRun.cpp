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
#include "ui/WindowColours.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

namespace tarvel {

namespace {

// The bar's steps: fine enough for 20,000 files.
constexpr int kProgressSteps = 1000;

// Numbers inside English texts are written the English way, whatever the
// user's locale: "20,201", "0.1 s".
const QLocale& english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString seconds(qint64 ms)
{
    return english().toString(double(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

// Qt Assistant shows the outputs of the formats that Qt's generator writes
// too: Qt help files.
bool opensInAssistant(const OutputFormat& format)
{
    for (const OutputFormat& other : OutputFormats())
        if (other.needsGenerator && qstrcmp(other.extension, format.extension) == 0)
            return true;
    return false;
}

// "1 file", "2 files", "20,201 files".
QString counted(qint64 n, const char* one, const char* many)
{
    return english().toString(n) + u' ' + QLatin1String(n == 1 ? one : many);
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
    // The option stays ticked, grey, while the output is of a format Qt's
    // generator does not write; the run is not asked for it then.
    s.cbUseQhelpgenerator = cbUseQhelpgenerator->isChecked() && generatorApplies();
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
    const ConversionSettings settings = settingsFromControls();
    m_runOutputKind = OutputChoiceOf(settings).kind;
    auto run = std::make_shared<ConversionRun>(settings, *m_relay);
    m_conversion = run;
    startRun(RunKind::Conversion, [run] { run->run(); });
}

void TFrmQTMain::startRun(RunKind kind, std::function<void()> job)
{
    m_runKind = kind;
    setRunning(true);
    m_runClock.start();
    if (kind == RunKind::Conversion) {
        clearRunEnd();
        idleProgress();
        pbProgress->show();
    }
    m_relay->start(std::move(job));
}

// While a run works its inputs stay as they are; the log, the tabs, Help and
// Stop stay at the user's hand.
void TFrmQTMain::setRunning(bool running)
{
    for (QWidget* w : std::initializer_list<QWidget*>{edCHM, EdQCH, cbOutputFormat, gbOptions, cbCreateInlineCSS,
                                                      cbKeepTemp, cbMergeHelpFiles, EdQHC, lbCollectionFiles,
                                                      btnAddFile, gbQHCConfig, EdQtHelpGenerator, cbUseQhelpgenerator})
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
        // Tinted from the log's own colours, not from a tint already given.
        palette.setColor(QPalette::Base, ErrorBaseColour(QApplication::palette(MeErrors)));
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
        // The generator prints a handful of steps that say nothing of how far it
        // is: the bar stays full after the files, with the stage's text (a bar
        // without range would show no text at all).
        pbProgress->setRange(0, kProgressSteps);
        pbProgress->setValue(kProgressSteps);
        pbProgress->setFormat(QStringLiteral("Generating the Qt help file"));
        return;
    }
    // Files and bytes weigh alike: many small pages and a few large pictures both move the bar.
    double share = filesTotal > 0 ? double(filesDone) / double(filesTotal) : 0.0;
    if (bytesTotal > 0)
        share = (share + double(bytesDone) / double(bytesTotal)) / 2.0;
    const QLocale& locale = english();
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
    // A question whether to stop the run has no object any more.
    for (QMessageBox* question : findChildren<QMessageBox*>(QStringLiteral("stopQuestion")))
        question->reject();
    setRunning(false);
    // Stop was pressed from the keyboard: the focus is where it was, on Convert.
    if (std::exchange(m_focusBackToPublish, false))
        btnPublish->setFocus(Qt::OtherFocusReason);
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
                   StatusKind::Done);
        ReportError(QStringLiteral("Stopped"), false);
        return;
    }
    if (run.resultCode() != 0) {
        const QString reason = run.failureReason();
        showStatus(QStringLiteral("Failed after %1: %2").arg(elapsed, reason.section(u'\n', 0, 0)), StatusKind::Failed);
        lbStatus->setToolTip(reason);
        return;
    }
    const QString written = QStringLiteral("%1, %2, %3")
                                .arg(counted(run.filesWritten(), "file", "files"),
                                     counted(run.contentsWritten(), "contents entry", "contents entries"),
                                     counted(run.keywordsWritten(), "keyword", "keywords"));
    const ConversionLosses& losses = run.losses();
    if (losses.any()) {
        // A damaged help converts, but not whole: what it lost comes first, so
        // that it shows even when the line is cut.
        showStatus(QStringLiteral("Converted with losses in %1: %2 of %3 could not be read from the help file, "
                                  "%4 lost their page (see the log). Written: %5")
                       .arg(elapsed, english().toString(losses.filesUnread),
                            counted(losses.filesPlanned, "file", "files"),
                            counted(losses.targetsLost, "contents entry or keyword", "contents entries and keywords"),
                            written),
                   StatusKind::Warning);
    } else {
        showStatus(QStringLiteral("Converted in %1: %2").arg(elapsed, written), StatusKind::Done);
    }
    m_finishedOutput = QFileInfo(EdQCH->text()).absoluteFilePath();
    const OutputFormat& format = OutputFormatOf(m_runOutputKind);
    btnShowInFolder->setToolTip(
        QStringLiteral("Shows the new %1 in the file manager").arg(QLatin1String(format.title)));
    btnShowInFolder->show();
    // Qt Assistant shows Qt help files only.
    if (!opensInAssistant(format))
        return;
    btnOpenInAssistant->show();
    const QString assistant = FindAssistant(EdQtHelpGenerator->text());
    btnOpenInAssistant->setEnabled(!assistant.isEmpty());
    btnOpenInAssistant->setToolTip(assistant.isEmpty()
                                       ? QStringLiteral("Qt Assistant was not found (Debian package assistant-qt6)")
                                       : QStringLiteral("Shows the new Qt help file in Qt Assistant"));
}

// The status line's text, with an icon for a warning and a failure, so that
// neither depends on seeing a colour.
void TFrmQTMain::showStatus(const QString& text, StatusKind kind)
{
    m_statusKind = kind;
    QPalette palette = QApplication::palette();
    if (kind == StatusKind::Failed)
        palette.setColor(QPalette::WindowText, ErrorTextColour(palette));
    lbStatus->setPalette(palette);
    lbStatus->setFullText(text);
    const int side = lbStatus->fontMetrics().height() + 4;
    switch (kind) {
    case StatusKind::Warning:
        lbStatusIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side, side));
        lbStatusIcon->setToolTip(QStringLiteral("Warning"));
        lbStatusIcon->show();
        break;
    case StatusKind::Failed:
        lbStatusIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(side, side));
        lbStatusIcon->setToolTip(QStringLiteral("Failed"));
        lbStatusIcon->show();
        break;
    default:
        lbStatusIcon->clear();
        lbStatusIcon->hide();
        break;
    }
}

// The first time Qt Assistant starts on a collection of Tarvel's own that
// holds the new file; while that Assistant runs, later files are shown in it by
// its remote control, instead of a second Assistant on top of the first.
void TFrmQTMain::btnOpenInAssistantClick()
{
    const QString assistant = FindAssistant(EdQtHelpGenerator->text());
    if (m_finishedOutput.isEmpty() || assistant.isEmpty() || !opensInAssistant(OutputFormatOf(m_runOutputKind)))
        return;
    // Opened at the help's first page, not at an empty one.
    const QString start = FirstContentsPage(m_finishedOutput);
    // A file converted again is registered again: Assistant reads it anew.
    QStringList commands{QStringLiteral("unregister ") + m_finishedOutput,
                         QStringLiteral("register ") + m_finishedOutput};
    if (!start.isEmpty())
        commands << QStringLiteral("setSource ") + start << QStringLiteral("syncContents");
    if (m_services.tellAssistant && m_services.tellAssistant(commands))
        return;
    const QString collection = PreviewCollectionPath();
    QString why;
    if (!PreparePreviewCollection(collection, m_finishedOutput, &why)) {
        showMessage(why);
        return;
    }
    QStringList arguments{QStringLiteral("-collectionFile"), collection};
    if (!start.isEmpty())
        arguments << QStringLiteral("-showUrl") << start;
    if (m_services.startAssistant && !m_services.startAssistant(assistant, arguments))
        showMessage(QStringLiteral("Qt Assistant (%1) could not be started.").arg(QDir::toNativeSeparators(assistant)));
}

void TFrmQTMain::btnShowInFolderClick()
{
    if (m_finishedOutput.isEmpty() || !m_services.showInFileManager)
        return;
    if (!m_services.showInFileManager(m_finishedOutput))
        showMessage((OutputFormatOf(m_runOutputKind).shape == OutputShape::Folder
                         ? QStringLiteral("No file manager was found to show %1. It is in the folder %2.")
                         : QStringLiteral("No file manager was found to show %1. The file is in the folder %2."))
                        .arg(QFileInfo(m_finishedOutput).fileName(),
                             QDir::toNativeSeparators(QFileInfo(m_finishedOutput).absolutePath())));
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
        // The grey button would hand the focus on to Help: it waits in the log.
        if (btnPublish->hasFocus()) {
            m_focusBackToPublish = true;
            MeErrors->setFocus(Qt::OtherFocusReason);
        }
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
