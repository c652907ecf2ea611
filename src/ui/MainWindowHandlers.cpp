// TFrmQTMain: the button rules, the file choosers, the handlers of leaving a
// field, the keyboard, drops and the help button.

#include "ui/MainWindow.h"

#include "app/GeneratorDiscovery.h"
#include "app/ManualLocation.h"
#include "qthelp/collection/CollectionFileList.h"
#include "qthelp/run/CollectionRun.h"
#include "ui/ElipsisEdit.h"
#include "ui/RunRelay.h"
#include "ui/StatusLine.h"
#include "util/Paths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

namespace tarvel {

namespace {

bool isExistingFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool isHelpFileName(const QString& path)
{
    return LowerAscii(ExtractFileExt(path)) == u".chm";
}

// The help files among the dragged or dropped things: local files named ".chm".
QStringList helpFilesOf(const QMimeData* mime)
{
    QStringList paths;
    if (!mime)
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && isHelpFileName(url.toLocalFile()))
            paths << QFileInfo(url.toLocalFile()).absoluteFilePath();
    return paths;
}

// A typed or pasted path with what was put around it undone: blanks, the
// quotes a file manager or a shell adds, a file: address and a leading "~/".
QString untypedPath(QString text)
{
    text = text.trimmed();
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front())
        text = text.mid(1, text.size() - 2);
    if (text.startsWith(QStringLiteral("file:")))
        text = QUrl(text).toLocalFile();
    if (text == u"~" || text.startsWith(QStringLiteral("~/")))
        text = QDir::homePath() + text.mid(1);
    return text;
}

// The same, a relative path taken from the working directory.
QString typedPath(const QString& typed)
{
    const QString text = untypedPath(typed);
    return text.isEmpty() ? text : QFileInfo(text).absoluteFilePath();
}

// Qt's generator writes one of the formats: the formats of a Qt help file.
bool generatorWritesOneOf(const std::vector<const OutputFormat*>& formats)
{
    for (const OutputFormat* format : formats)
        if (format->needsGenerator)
            return true;
    return false;
}

// A collection holds Qt help files only: the outputs of the formats that
// qhelpgenerator, which builds a collection, can write too.
bool isQtHelpFileName(const QString& path)
{
    return generatorWritesOneOf(OutputFormatsForPath(path));
}

// The Qt help files among the dragged or dropped things.
QStringList qtHelpFilesOf(const QMimeData* mime)
{
    QStringList paths;
    if (!mime)
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && isQtHelpFileName(url.toLocalFile()))
            paths << QFileInfo(url.toLocalFile()).absoluteFilePath();
    return paths;
}

// The rows of the format table with the extension.
std::vector<const OutputFormat*> formatsWithExtension(const QString& extension)
{
    std::vector<const OutputFormat*> formats;
    for (const OutputFormat& format : OutputFormats())
        if (extension == QLatin1String(format.extension))
            formats.push_back(&format);
    return formats;
}

// "Qt help file" as a caption writes it: "Qt Help File".
QString captionCase(const QString& title)
{
    QStringList words = title.split(u' ');
    for (QString& word : words)
        if (!word.isEmpty())
            word[0] = word[0].toUpper();
    return words.join(u' ');
}

} // namespace

void TFrmQTMain::wireHandlers()
{
    connect(btnPublish, &QPushButton::clicked, this, &TFrmQTMain::btnPublishClick);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmQTMain::btnHelpClick);
    connect(BtnHelp2, &QPushButton::clicked, this, &TFrmQTMain::btnHelpClick);
    connect(btnOpenInAssistant, &QPushButton::clicked, this, &TFrmQTMain::btnOpenInAssistantClick);
    connect(btnShowInFolder, &QPushButton::clicked, this, &TFrmQTMain::btnShowInFolderClick);

    connect(edCHM, &TElipsisEdit::OnElipsisClick, this, &TFrmQTMain::EdCHMElipsisClick);
    connect(EdQCH, &TElipsisEdit::OnElipsisClick, this, &TFrmQTMain::EdQCHElipsisClick);
    connect(EdQtHelpGenerator, &TElipsisEdit::OnElipsisClick, this, &TFrmQTMain::EdQtHelpGeneratorElipsisClick);
    connect(EdQHC, &TElipsisEdit::OnElipsisClick, this, &TFrmQTMain::EdQHCElipsisClick);
    connect(edIcon, &TElipsisEdit::OnElipsisClick, this, &TFrmQTMain::edIconElipsisClick);
    connect(edAboutDialogText, &TElipsisEdit::OnElipsisClick, this, &TFrmQTMain::edAboutDialogTextElipsisClick);

    connect(EdQHC, &QLineEdit::textChanged, this, &TFrmQTMain::EdQHCChange);
    connect(cbUseQhelpgenerator, &QCheckBox::toggled, this, &TFrmQTMain::EnableButtons);
    // Only the user's choice changes the output; the window's own (following a
    // typed extension) does not.
    connect(cbOutputFormat, &QComboBox::activated, this, &TFrmQTMain::cbOutputFormatChange);
    onExit(edCHM, &TFrmQTMain::EdCHMExit);
    onExit(EdQCH, &TFrmQTMain::EdQCHExit);
    onExit(EdQHC, &TFrmQTMain::EdQHCExit);
    for (QLineEdit* edit : {edNamespace, edTitle, edAboutMenuText, edStartPageUrl, edHomePageUrl, edCacheDirectory})
        onExit(edit, &TFrmQTMain::edNamespaceExit);
    // Enter in a field of the convert tab converts, as the dialog's default button would.
    for (QLineEdit* edit : {static_cast<QLineEdit*>(edCHM), static_cast<QLineEdit*>(EdQCH), edNamespace,
                            edVirtualFolder, edCustomFilterName, edCustomFilterAttributes})
        connect(edit, &QLineEdit::returnPressed, this, &TFrmQTMain::convertFromField);
    // Escape stops a run, after asking.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (isRunning())
            askToStop(m_runKind == RunKind::Conversion ? QStringLiteral("Stop the conversion?")
                                                       : QStringLiteral("Stop creating the collection?"));
    });

    connect(btnCreateCollection, &QPushButton::clicked, this, &TFrmQTMain::btnCreateCollectionClick);
    connect(btnAddFile, &QPushButton::clicked, this, &TFrmQTMain::btnAddFileClick);
    connect(btnRemoveFile, &QPushButton::clicked, this, &TFrmQTMain::btnRemoveFileClick);
    connect(btnMoveUp, &QPushButton::clicked, this, &TFrmQTMain::btnMoveUpClick);
    connect(btnMoveDown, &QPushButton::clicked, this, &TFrmQTMain::btnMoveUpClick);
    // A click, or the keyboard, changes the selection that the buttons follow.
    connect(lbCollectionFiles, &QListWidget::itemSelectionChanged, this, &TFrmQTMain::lbCollectionFilesClick);
    // Qt help files dropped onto the list join the collection.
    lbCollectionFiles->setAcceptDrops(true);
    lbCollectionFiles->viewport()->setAcceptDrops(true);
    lbCollectionFiles->viewport()->installEventFilter(this);

    // What a run reports reaches the window on its own thread, in order.
    connect(m_relay, &RunRelay::line, this, &TFrmQTMain::ReportError);
    connect(m_relay, &RunRelay::progressed, this, &TFrmQTMain::progress);
    connect(m_relay, &RunRelay::folderShown, this, &TFrmQTMain::showFolder);
    connect(m_relay, &RunRelay::logCleared, this, [this] {
        MeErrors->clear();
        resetLogColour();
    });
    connect(m_relay, &RunRelay::messageShown, this, [this](const QString& text) { m_pendingMessages << text; });
    connect(m_relay, &RunRelay::assistantStarted, this, [this](const QString& assistant, const QStringList& args) {
        if (!CloseRequested && m_services.startProgram)
            m_services.startProgram(assistant, args);
    });
    connect(m_relay, &RunRelay::finished, this, &TFrmQTMain::runEnded);
}

// Leaving a field is losing the keyboard focus, whether or not the text changed
// (leaving an empty output field gives it the bare extension).
void TFrmQTMain::onExit(QLineEdit* edit, void (TFrmQTMain::*handler)())
{
    edit->installEventFilter(this);
    m_exitHandlers.append({edit, handler});
}

bool TFrmQTMain::eventFilter(QObject* watched, QEvent* event)
{
    // Qt help files dragged onto the collection list are added to it.
    if (watched == lbCollectionFiles->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (isRunning() || qtHelpFilesOf(drag->mimeData()).isEmpty())
                return false;
            drag->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList files = qtHelpFilesOf(drop->mimeData());
            if (isRunning() || files.isEmpty())
                return false;
            addCollectionFiles(files);
            drop->acceptProposedAction();
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        for (const auto& [edit, handler] : std::as_const(m_exitHandlers))
            if (edit == watched)
                (this->*handler)();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFrmQTMain::convertFromField()
{
    const QObject* field = sender();
    for (const auto& [edit, handler] : std::as_const(m_exitHandlers))
        if (edit == field)
            (this->*handler)();
    if (!isRunning() && btnPublish->isEnabled())
        btnPublishClick();
}

QString TFrmQTMain::convertBlocker() const
{
    const QString help = edCHM->text();
    if (help.isEmpty())
        return QStringLiteral("Choose the help file to convert.");
    if (const QString problem = HelpFileProblem(help); !problem.isEmpty())
        return problem;
    if (EdQCH->text().isEmpty())
        return QStringLiteral("Name the output file.");
    // Only a conversion with qhelpgenerator needs it.
    if (settingsFromControls().cbUseQhelpgenerator && !isExistingFile(EdQtHelpGenerator->text()))
        return QStringLiteral("qhelpgenerator was not found: choose it on the tab \"Program Options\", or convert "
                              "with Tarvel's own writer.");
    return QString();
}

void TFrmQTMain::EnableButtons()
{
    const CollectionFileList list = collectionList();
    if (isRunning()) {
        // Stop is the one action while a conversion works; the inputs of a run
        // stay as they are.
        btnPublish->setEnabled(m_runKind == RunKind::Conversion && !m_relay->stopRequested());
        for (QPushButton* b : {btnCreateCollection, btnRemoveFile, btnMoveUp, btnMoveDown})
            b->setEnabled(false);
        return;
    }
    // The generator writes Qt help files only: its option is grey, and says
    // why, while the output is of another format.
    const bool generator = generatorApplies();
    cbUseQhelpgenerator->setEnabled(generator);
    cbUseQhelpgenerator->setToolTip(
        generator ? m_generatorHint
                  : QStringLiteral("qhelpgenerator writes only Qt help files: a %1 is always written by Tarvel's own "
                                   "writer.")
                        .arg(QLatin1String(outputFormat().title)));
    const QString blocker = convertBlocker();
    btnPublish->setEnabled(blocker.isEmpty());
    // A grey button says why it is grey.
    btnPublish->setToolTip(blocker);
    btnCreateCollection->setEnabled(list.canCreate(EdQHC->text()));
    btnRemoveFile->setEnabled(list.canRemove());
    btnMoveUp->setEnabled(list.canMoveUp());
    btnMoveDown->setEnabled(list.canMoveDown());
}

void TFrmQTMain::takeHelpFile(const QString& path, bool fillCollection)
{
    // The fields typed for the help file before stay with that one.
    rememberHelpFields();
    m_takenHelpFile = path;
    clearRunEnd();
    // The entry of the help file before names that one's output, and stays.
    m_followingEntry.clear();
    edCHM->setText(path);
    const QString output = outputFor(path);
    if (fillCollection && EdQHC->text().isEmpty()) {
        EdQHC->setText(ChangeFileExt(edCHM->text(), QStringLiteral(".qhc")));
        CollectionFileList list = collectionList();
        if (list.entries().isEmpty() && isQtHelpFileName(output)) {
            // The entry names the output, wherever that goes, and follows it.
            m_followingEntry = MakeRelativePath(EdQHC->text(), output);
            list.setEntries({m_followingEntry});
            showCollectionList(list);
        }
    }
    setOutput(output);
    LoadHelpConfiguration();
    showHelpFileProblem();
}

QString TFrmQTMain::outputFor(const QString& helpFile) const
{
    const QString beside = ChangeFileExt(helpFile, chosenExtension());
    if (m_outputFolder.isEmpty() || !QFileInfo(m_outputFolder).isDir())
        return beside;
    return QDir(m_outputFolder).filePath(ExtractFileName(beside));
}

void TFrmQTMain::setOutput(const QString& path)
{
    if (EdQCH->text() != path)
        EdQCH->setText(path);
    chooseFormatOf(path);
    showOutputFormat();
    showOutputProblem();
    followOutputInCollection();
}

QString TFrmQTMain::chosenExtension() const
{
    const QString extension = cbOutputFormat->currentData().toString();
    return extension.isEmpty() ? QLatin1String(OutputFormats().front().extension) : extension;
}

const OutputFormat& TFrmQTMain::outputFormat() const
{
    std::vector<const OutputFormat*> named = OutputFormatsForPath(EdQCH->text());
    if (named.empty())
        named = formatsWithExtension(chosenExtension());
    return named.empty() ? OutputFormats().front() : *named.front();
}

void TFrmQTMain::chooseFormatOf(const QString& output)
{
    const std::vector<const OutputFormat*> named = OutputFormatsForPath(output);
    if (named.empty())
        return;
    const int entry = cbOutputFormat->findData(QString::fromLatin1(named.front()->extension));
    if (entry >= 0)
        cbOutputFormat->setCurrentIndex(entry);
}

void TFrmQTMain::showOutputFormat()
{
    const OutputFormat& format = outputFormat();
    const QString extension = QLatin1String(format.extension);
    lbQCH->setText(
        QStringLiteral("&Output %1 (%2):").arg(captionCase(QLatin1String(format.title)), extension.toUpper()));
    EdQCH->setToolTip(QStringLiteral("Path and name of the %1 output %2")
                          .arg(extension.mid(1).toUpper(), format.shape == OutputShape::Folder
                                                               ? QStringLiteral("folder")
                                                               : QStringLiteral("file")));
}

bool TFrmQTMain::generatorApplies() const
{
    std::vector<const OutputFormat*> named = OutputFormatsForPath(EdQCH->text());
    if (named.empty())
        named = formatsWithExtension(chosenExtension());
    return generatorWritesOneOf(named);
}

void TFrmQTMain::cbOutputFormatChange()
{
    const QString output = EdQCH->text();
    if (output.isEmpty()) {
        showOutputFormat();
        showOutputProblem();
    } else {
        setOutput(ChangeFileExt(output, chosenExtension()));
    }
    EnableButtons();
}

void TFrmQTMain::outputChosen(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QString help = edCHM->text();
    if (!help.isEmpty() && folder == QFileInfo(help).absolutePath())
        m_outputFolder.clear();
    else
        m_outputFolder = folder;
}

// A red line under the field while the output cannot be written where it names.
void TFrmQTMain::showOutputProblem()
{
    const QString output = EdQCH->text();
    const QString problem = output.isEmpty() ? QString() : OutputFileProblem(output, outputFormat().shape);
    const QString line =
        problem.isEmpty() ? QString() : QStringLiteral("Cannot write the output file: %1").arg(problem);
    lbQCHProblem->setText(line);
    lbQCHProblem->setToolTip(line);
    lbQCHProblem->setVisible(!line.isEmpty());
}

void TFrmQTMain::followOutputInCollection()
{
    // A collection holds no docset: the entry keeps naming the last Qt help
    // file while the output is one, and follows again when it is a Qt help file.
    if (m_followingEntry.isEmpty() || !isQtHelpFileName(EdQCH->text()))
        return;
    CollectionFileList list = collectionList();
    if (list.entries() != QStringList{m_followingEntry}) {
        m_followingEntry.clear();
        return;
    }
    m_followingEntry = MakeRelativePath(EdQHC->text(), EdQCH->text());
    list.setEntries({m_followingEntry});
    showCollectionList(list);
    EnableButtons();
}

void TFrmQTMain::clearRunEnd()
{
    m_finishedOutput.clear();
    m_statusKind = StatusKind::None;
    lbStatus->setFullText(QString());
    lbStatus->hide();
    lbStatusIcon->hide();
    btnOpenInAssistant->hide();
    btnShowInFolder->hide();
}

// A red line under the field says why the help file named there cannot be
// converted, instead of a Convert button that is grey without a word.
void TFrmQTMain::showHelpFileProblem()
{
    const QString help = edCHM->text();
    const QString problem = help.isEmpty() ? QString() : HelpFileProblem(help);
    lbCHMProblem->setText(problem);
    lbCHMProblem->setToolTip(problem);
    lbCHMProblem->setVisible(!problem.isEmpty());
}

void TFrmQTMain::EdCHMElipsisClick()
{
    const QString chosen = chooseFile(QStringLiteral("HelpFile"),
                                      FileChoice::Open(QStringLiteral("HTML Help Files (*.chm)")), edCHM->text());
    if (!chosen.isEmpty())
        takeHelpFile(chosen, true);
    EnableButtons();
}

// A path typed or pasted into the field counts once the field is left, as if
// it had been chosen.
void TFrmQTMain::EdCHMExit()
{
    const QString path = typedPath(edCHM->text());
    if (path == m_takenHelpFile) {
        if (edCHM->text() != path)
            edCHM->setText(path);
        // The file may have come (or gone) since it was taken.
        if (!m_helpDefaults)
            LoadHelpConfiguration();
        showHelpFileProblem();
        EnableButtons();
        return;
    }
    if (path.isEmpty()) {
        rememberHelpFields();
        m_takenHelpFile.clear();
        m_helpDefaults.reset();
        edCHM->clear();
        showHelpFileProblem();
    } else {
        takeHelpFile(path, true);
    }
    EnableButtons();
}

void TFrmQTMain::EdQCHElipsisClick()
{
    const QString key = QStringLiteral("OutputFile");
    const OutputFormat& format = outputFormat();
    const QString extension = QLatin1String(format.extension);
    QString chosen;
    if (format.shape == OutputShape::Folder) {
        // A save dialog would walk into an existing output folder as into any
        // other: the user chooses the folder to put it in, and the name stays
        // the field's (or the help file's). A chosen folder of the format's
        // own name is the output itself.
        const QString help = edCHM->text();
        const QString named = !EdQCH->text().isEmpty() ? EdQCH->text() : help.isEmpty() ? QString() : outputFor(help);
        const QString name =
            ChangeFileExt(named.isEmpty() ? QStringLiteral("Help") : ExtractFileName(named), extension);
        FileChoice choice;
        choice.folder = true;
        choice.title = QStringLiteral("The folder for the %1 %2").arg(QLatin1String(format.title), name);
        // Where the field points, else where the output was last chosen.
        choice.initial = QDir::cleanPath(named.isEmpty() ? m_chooserFolders.value(key)
                                                         : ExtractFilePath(initialChoice(key, named, QString())));
        if (!choice.initial.isEmpty() && !QFileInfo(choice.initial).isDir())
            choice.initial.clear();
        const QString folder = m_services.chooseFile ? m_services.chooseFile(this, choice) : QString();
        if (!folder.isEmpty()) {
            const QString cleaned = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
            const std::vector<const OutputFormat*> itsFormats = OutputFormatsForPath(cleaned);
            const bool isOutput = !itsFormats.empty() && itsFormats.front()->shape == OutputShape::Folder;
            chosen = isOutput ? ChangeFileExt(cleaned, QLatin1String(itsFormats.front()->extension))
                              : QDir(cleaned).filePath(name);
            m_chooserFolders.insert(key, QFileInfo(chosen).absolutePath());
        }
    } else {
        FileChoice choice =
            FileChoice::Open(QStringLiteral("%1s (*%2)").arg(captionCase(QLatin1String(format.title)), extension));
        choice.save = true;
        choice.defaultSuffix = extension.mid(1);
        chosen = chooseFile(key, choice, EdQCH->text());
    }
    if (!chosen.isEmpty()) {
        setOutput(chosen);
        outputChosen(chosen);
    }
    EnableButtons();
}

void TFrmQTMain::EdQtHelpGeneratorElipsisClick()
{
    const QString chosen =
        chooseFile(QStringLiteral("Generator"),
                   FileChoice::Open(QStringLiteral("Qt Help Generator (%1)").arg(ToolFileName("qhelpgenerator"))),
                   EdQtHelpGenerator->text());
    if (!chosen.isEmpty())
        EdQtHelpGenerator->setText(chosen);
    EnableButtons();
}

void TFrmQTMain::EdQHCElipsisClick()
{
    const QString preset = EdQHC->text().isEmpty() ? QString() : ChangeFileExt(EdQHC->text(), QStringLiteral(".qhc"));
    // The collection is made, or an existing one opened to be made again: a
    // Save dialog (a new name is welcome) that does not ask before "replacing",
    // since choosing a file replaces nothing.
    FileChoice choice = FileChoice::Open(QStringLiteral("Qt Help Collection Files (*.qhc *.qhcp)"));
    choice.save = true;
    choice.confirmOverwrite = false;
    choice.defaultSuffix = QStringLiteral("qhc");
    const QString chosen = chooseFile(QStringLiteral("CollectionFile"), choice, preset);
    if (chosen.isEmpty())
        return;
    EdQHC->setText(ChangeFileExt(chosen, QStringLiteral(".qhc")));
    // Another collection brings its own list of help files: Create must not
    // rebuild it with the list of the one before.
    QString why;
    if (!LoadCollectionProject(chosen, &why, true))
        showMessage(why);
    EnableButtons();
}

void TFrmQTMain::edIconElipsisClick()
{
    const QString chosen =
        chooseFile(QStringLiteral("Icon"), FileChoice::Open(QStringLiteral("Icon files (*.PNG *.png)")), edIcon->text(),
                   ExtractFilePath(EdQHC->text()));
    if (!chosen.isEmpty())
        edIcon->setText(MakeRelativePath(EdQHC->text(), chosen));
}

void TFrmQTMain::edAboutDialogTextElipsisClick()
{
    const QString chosen =
        chooseFile(QStringLiteral("AboutDialogText"), FileChoice::Open(QStringLiteral("Text files (*.txt)")),
                   edAboutDialogText->text(), ExtractFilePath(EdQHC->text()));
    if (!chosen.isEmpty())
        edAboutDialogText->setText(MakeRelativePath(EdQHC->text(), chosen));
}

// An empty field stays empty (Convert says why it is grey); a name gets the
// extension, and a relative one is taken in the folder where the output would
// go, and shown as the absolute path it stands for.
void TFrmQTMain::EdQCHExit()
{
    const bool typed = EdQCH->isModified();
    QString text = untypedPath(EdQCH->text());
    QString output;
    if (!text.isEmpty()) {
        if (QFileInfo(text).isRelative()) {
            const QString help = edCHM->text();
            const QString base = ExtractFilePath(help.isEmpty() ? QString() : outputFor(help));
            text = QDir(base.isEmpty() ? QDir::homePath() : base).filePath(text);
        }
        // An extension of a format chooses that format (written the table's
        // way); any other gets the chosen format's.
        output = QDir::cleanPath(text);
        const std::vector<const OutputFormat*> named = OutputFormatsForPath(output);
        output = ChangeFileExt(output, named.empty() ? chosenExtension() : QLatin1String(named.front()->extension));
    }
    setOutput(output);
    if (typed && !output.isEmpty())
        outputChosen(output);
    EdQCH->setModified(false);
    EnableButtons();
}

void TFrmQTMain::EdQHCExit()
{
    EdQHC->setText(ChangeFileExt(EdQHC->text(), QStringLiteral(".qhc")));
    followOutputInCollection();
}

void TFrmQTMain::EdQHCChange()
{
    EnableButtons();
}

void TFrmQTMain::edNamespaceExit()
{
    edNamespace->setText(edNamespace->text().replace(u' ', u'.'));
}

void TFrmQTMain::WMDropFiles(const QStringList& paths)
{
    // A help file dropped while a run works would change the fields under it.
    if (isRunning())
        return;
    for (const QString& path : paths) {
        if (!isHelpFileName(path))
            continue;
        takeHelpFile(path, false);
        EnableButtons();
    }
}

// Only a drag that carries a help file is taken; anything else is refused while
// it is dragged, so the pointer says so before it is let go.
void TFrmQTMain::dragEnterEvent(QDragEnterEvent* event)
{
    if (!isRunning() && !helpFilesOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFrmQTMain::dragMoveEvent(QDragMoveEvent* event)
{
    if (!isRunning() && !helpFilesOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFrmQTMain::dropEvent(QDropEvent* event)
{
    const QStringList paths = helpFilesOf(event->mimeData());
    if (isRunning() || paths.isEmpty()) {
        event->ignore();
        return;
    }
    WMDropFiles(paths);
    event->acceptProposedAction();
}

void TFrmQTMain::btnHelpClick()
{
    const QStringList folders = ManualFolders(m_services.programFolder);
    const ManualFiles manual = FindManual(folders);
    const QString assistant = FindAssistant(EdQtHelpGenerator->text());
    if (!assistant.isEmpty() && !manual.collection.isEmpty()) {
        if (m_services.startProgram)
            m_services.startProgram(assistant, {QStringLiteral("-collectionFile"), manual.collection});
        return;
    }
    if (!manual.helpFile.isEmpty() && m_services.openUrl && m_services.openUrl(QUrl::fromLocalFile(manual.helpFile)))
        return;
    // Nothing opened: say what is missing, so that the user knows what to install.
    if (!manual.collection.isEmpty())
        showMessage(QStringLiteral("Qt Assistant, which shows the manual %1, was not found. Install it (Debian "
                                   "package assistant-qt6) or choose the qhelpgenerator it lies beside.")
                        .arg(QDir::toNativeSeparators(manual.collection)));
    else if (!manual.helpFile.isEmpty())
        showMessage(QStringLiteral("No viewer for help files opened the manual %1.")
                        .arg(QDir::toNativeSeparators(manual.helpFile)));
    else
        showMessage(QStringLiteral("The manual (Tarvel.qhc, Tarvel.chm) was not found in any of these folders:\n%1")
                        .arg(QDir::toNativeSeparators(folders.join(u'\n'))));
}

} // namespace tarvel
