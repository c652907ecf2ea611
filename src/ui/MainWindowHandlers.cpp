// TFrmQTMain: the button rules, the file choosers, the handlers of leaving a
// field, drops and the help button.

#include "ui/MainWindow.h"

#include "app/GeneratorDiscovery.h"
#include "app/HelpConfiguration.h"
#include "app/ManualLocation.h"
#include "qthelp/collection/CollectionFileList.h"
#include "qthelp/run/CollectionRun.h"
#include "qthelp/run/ConversionSettings.h"
#include "ui/ElipsisEdit.h"
#include "util/Paths.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>

namespace tarvel {

namespace {

bool isExistingFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

void TFrmQTMain::wireHandlers()
{
    connect(btnPublish, &QPushButton::clicked, this, &TFrmQTMain::btnPublishClick);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmQTMain::btnHelpClick);
    connect(BtnHelp2, &QPushButton::clicked, this, &TFrmQTMain::btnHelpClick);

    connect(edCHM, &TElipsisEdit::OnElipsisClick, this, &TFrmQTMain::EdCHMElipsisClick);
    connect(EdQCH, &TElipsisEdit::OnElipsisClick, this, &TFrmQTMain::EdQCHElipsisClick);
    connect(EdQtHelpGenerator, &TElipsisEdit::OnElipsisClick, this, &TFrmQTMain::EdQtHelpGeneratorElipsisClick);
    connect(EdQHC, &TElipsisEdit::OnElipsisClick, this, &TFrmQTMain::EdQHCElipsisClick);
    connect(edIcon, &TElipsisEdit::OnElipsisClick, this, &TFrmQTMain::edIconElipsisClick);
    connect(edAboutDialogText, &TElipsisEdit::OnElipsisClick, this, &TFrmQTMain::edAboutDialogTextElipsisClick);

    connect(EdQHC, &QLineEdit::textChanged, this, &TFrmQTMain::EdQHCChange);
    connect(cbUseQhelpgenerator, &QCheckBox::toggled, this, &TFrmQTMain::EnableButtons);
    onExit(EdQCH, &TFrmQTMain::EdQCHExit);
    onExit(EdQHC, &TFrmQTMain::EdQHCExit);
    for (QLineEdit* edit : {edNamespace, edTitle, edAboutMenuText, edStartPageUrl, edHomePageUrl, edCacheDirectory})
        onExit(edit, &TFrmQTMain::edNamespaceExit);

    connect(btnCreateCollection, &QPushButton::clicked, this, &TFrmQTMain::btnCreateCollectionClick);
    connect(btnAddFile, &QPushButton::clicked, this, &TFrmQTMain::btnAddFileClick);
    connect(btnRemoveFile, &QPushButton::clicked, this, &TFrmQTMain::btnRemoveFileClick);
    connect(btnMoveUp, &QPushButton::clicked, this, &TFrmQTMain::btnMoveUpClick);
    connect(btnMoveDown, &QPushButton::clicked, this, &TFrmQTMain::btnMoveUpClick);
    // A click, or the keyboard, changes the selection that the buttons follow.
    connect(lbCollectionFiles, &QListWidget::itemSelectionChanged, this, &TFrmQTMain::lbCollectionFilesClick);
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
    if (event->type() == QEvent::FocusOut) {
        for (const auto& [edit, handler] : std::as_const(m_exitHandlers))
            if (edit == watched)
                (this->*handler)();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFrmQTMain::EnableButtons()
{
    // Only a conversion with qhelpgenerator needs it.
    btnPublish->setEnabled(isExistingFile(edCHM->text()) && !EdQCH->text().isEmpty()
                           && (!cbUseQhelpgenerator->isChecked() || isExistingFile(EdQtHelpGenerator->text())));
    const CollectionFileList list = collectionList();
    btnCreateCollection->setEnabled(list.canCreate(EdQHC->text()));
    btnRemoveFile->setEnabled(list.canRemove());
    btnMoveUp->setEnabled(list.canMoveUp());
    btnMoveDown->setEnabled(list.canMoveDown());
}

void TFrmQTMain::LoadHelpConfiguration()
{
    ConversionSettings s = settingsFromControls();
    tarvel::LoadHelpConfiguration(s);
    edNamespace->setText(s.edNamespace);
    edVirtualFolder->setText(s.edVirtualFolder);
    edCustomFilterName->setText(s.edCustomFilterName);
    edCustomFilterAttributes->setText(s.edCustomFilterAttributes);
}

QString TFrmQTMain::chooseFile(const QString& filter, const QString& initial)
{
    return m_services.chooseFile ? m_services.chooseFile(this, FileChoice{filter, initial}) : QString();
}

void TFrmQTMain::EdCHMElipsisClick()
{
    const QString chosen = chooseFile(QStringLiteral("HTML Help Files (*.chm)"), edCHM->text());
    if (!chosen.isEmpty()) {
        edCHM->setText(chosen);
        EdQCH->setText(ChangeFileExt(chosen, QStringLiteral(".qch")));
        if (EdQHC->text().isEmpty()) {
            EdQHC->setText(ChangeFileExt(edCHM->text(), QStringLiteral(".qhc")));
            CollectionFileList list = collectionList();
            if (list.entries().isEmpty()) {
                list.setEntries({MakeRelativePath(EdQHC->text(), EdQCH->text())});
                showCollectionList(list);
            }
        }
        LoadHelpConfiguration();
    }
    EnableButtons();
}

void TFrmQTMain::EdQCHElipsisClick()
{
    const QString chosen = chooseFile(QStringLiteral("Qt Help Files (*.qch)"), EdQCH->text());
    if (!chosen.isEmpty())
        EdQCH->setText(chosen);
    EnableButtons();
}

void TFrmQTMain::EdQtHelpGeneratorElipsisClick()
{
    const QString chosen = chooseFile(QStringLiteral("Qt Help Generator (%1)").arg(ToolFileName("qhelpgenerator")),
                                      EdQtHelpGenerator->text());
    if (!chosen.isEmpty())
        EdQtHelpGenerator->setText(chosen);
    EnableButtons();
}

void TFrmQTMain::EdQHCElipsisClick()
{
    const QString preset = EdQHC->text().isEmpty() ? QString() : ChangeFileExt(EdQHC->text(), QStringLiteral(".qhc"));
    const QString chosen = chooseFile(QStringLiteral("Qt Help Collection Files (*.qhc *.qhcp)"), preset);
    if (chosen.isEmpty())
        return;
    EdQHC->setText(ChangeFileExt(chosen, QStringLiteral(".qhc")));
    QString why;
    if (!LoadCollectionProject(chosen, &why))
        showMessage(why);
}

void TFrmQTMain::edIconElipsisClick()
{
    const QString chosen = chooseFile(QStringLiteral("Icon files (*.PNG *.png)"), edIcon->text());
    if (!chosen.isEmpty())
        edIcon->setText(MakeRelativePath(EdQHC->text(), chosen));
}

void TFrmQTMain::edAboutDialogTextElipsisClick()
{
    const QString chosen = chooseFile(QStringLiteral("Text files (*.txt)"), edAboutDialogText->text());
    if (!chosen.isEmpty())
        edAboutDialogText->setText(MakeRelativePath(EdQHC->text(), chosen));
}

void TFrmQTMain::EdQCHExit()
{
    EdQCH->setText(ChangeFileExt(EdQCH->text(), QStringLiteral(".qch")));
}

void TFrmQTMain::EdQHCExit()
{
    EdQHC->setText(ChangeFileExt(EdQHC->text(), QStringLiteral(".qhc")));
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
    // A help file dropped while a conversion runs would change the fields under it.
    if (m_running)
        return;
    for (const QString& path : paths) {
        if (LowerAscii(ExtractFileExt(path)) != u".chm")
            continue;
        edCHM->setText(path);
        EdQCH->setText(ChangeFileExt(path, QStringLiteral(".qch")));
        LoadHelpConfiguration();
        EnableButtons();
    }
}

void TFrmQTMain::dragEnterEvent(QDragEnterEvent* event)
{
    if (!m_running && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFrmQTMain::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << QFileInfo(url.toLocalFile()).absoluteFilePath();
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
