// TFrmQTMain's collection tab: the list of help files edited by the collection
// list's rules, Create running CollectionRun with the window as its host, and the
// collection project read back into the tab.

#include "ui/MainWindow.h"

#include "qthelp/collection/CollectionFileList.h"
#include "qthelp/collection/CollectionProjectReader.h"
#include "qthelp/collection/CollectionSettings.h"
#include "qthelp/run/CollectionRun.h"
#include "ui/ElipsisEdit.h"
#include "ui/RunRelay.h"
#include "util/Paths.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>

namespace tarvel {

CollectionSettings TFrmQTMain::collectionSettingsFromControls() const
{
    CollectionSettings s;
    s.EdQHC = EdQHC->text();
    s.lbCollectionFiles = collectionList().entries();
    s.EdQtHelpGenerator = EdQtHelpGenerator->text();
    s.edTitle = edTitle->text();
    s.edIcon = edIcon->text();
    s.edAboutMenuText = edAboutMenuText->text();
    s.edAboutDialogText = edAboutDialogText->text();
    s.edStartPageUrl = edStartPageUrl->text();
    s.edHomePageUrl = edHomePageUrl->text();
    s.edCacheDirectory = edCacheDirectory->text();
    s.cbEnableDocumentationManager = cbEnableDocumentationManager->isChecked();
    s.cbEnableAddressBar = cbEnableAddressBar->isChecked();
    s.cbEnableFilterFunctionality = cbEnableFilterFunctionality->isChecked();
    s.cbEnableFullTextSearchFallback = cbEnableFullTextSearchFallback->isChecked();
    return s;
}

bool TFrmQTMain::LoadCollectionProject(const QString& path, QString* error, bool takeList)
{
    // An empty collection field names no project (not a ".qhcp" in whatever the
    // working folder is).
    if (path.trimmed().isEmpty())
        return true;
    CollectionSettings s = collectionSettingsFromControls();
    // Another project sets every field: one it leaves out is empty (or, for a
    // flag, as the reader takes a missing one), not the previous project's.
    if (QFileInfo(ChangeFileExt(path, QStringLiteral(".qhcp"))).isFile()) {
        const CollectionSettings empty;
        s.edTitle = empty.edTitle;
        s.edIcon = empty.edIcon;
        s.edAboutMenuText = empty.edAboutMenuText;
        s.edAboutDialogText = empty.edAboutDialogText;
        s.edStartPageUrl = empty.edStartPageUrl;
        s.edHomePageUrl = empty.edHomePageUrl;
        s.edCacheDirectory = empty.edCacheDirectory;
    }
    std::optional<QStringList> registered;
    const bool ok = tarvel::LoadCollectionProject(path, s, error, takeList ? &registered : nullptr);
    // A flag that does not read as a boolean stops the reading; what was read
    // before it is shown, as it would be had the file ended there.
    edTitle->setText(s.edTitle);
    edIcon->setText(s.edIcon);
    edAboutMenuText->setText(s.edAboutMenuText);
    edAboutDialogText->setText(s.edAboutDialogText);
    edStartPageUrl->setText(s.edStartPageUrl);
    edHomePageUrl->setText(s.edHomePageUrl);
    edCacheDirectory->setText(s.edCacheDirectory);
    cbEnableDocumentationManager->setChecked(s.cbEnableDocumentationManager);
    cbEnableAddressBar->setChecked(s.cbEnableAddressBar);
    cbEnableFilterFunctionality->setChecked(s.cbEnableFilterFunctionality);
    cbEnableFullTextSearchFallback->setChecked(s.cbEnableFullTextSearchFallback);
    if (registered) {
        m_followingEntry.clear();
        CollectionFileList list;
        list.setEntries(*registered);
        showCollectionList(list);
    }
    return ok;
}

// The list box is the one place the entries and the selection live; the rules
// are CollectionFileList's, applied to a copy of it and shown back.
CollectionFileList TFrmQTMain::collectionList() const
{
    CollectionFileList list;
    QStringList entries;
    entries.reserve(lbCollectionFiles->count());
    for (int i = 0; i < lbCollectionFiles->count(); ++i)
        entries << lbCollectionFiles->item(i)->text();
    list.setEntries(entries);
    // The current row counts only while it is selected: a Ctrl+click takes the
    // selection away and leaves the current row where it was.
    const QListWidgetItem* current = lbCollectionFiles->currentItem();
    list.select(current && current->isSelected() ? lbCollectionFiles->currentRow() : -1);
    return list;
}

void TFrmQTMain::showCollectionList(const CollectionFileList& list)
{
    const QSignalBlocker quiet(lbCollectionFiles);
    if (collectionList().entries() != list.entries()) {
        lbCollectionFiles->clear();
        lbCollectionFiles->addItems(list.entries());
    }
    lbCollectionFiles->setCurrentRow(list.selected());
}

void TFrmQTMain::btnAddFileClick()
{
    const QStringList chosen =
        chooseFiles(QStringLiteral("CollectionHelpFile"), FileChoice::Open(QStringLiteral("Qt Help Files (*.qch)")),
                    ExtractFilePath(EdQHC->text()));
    addCollectionFiles(chosen);
    EnableButtons();
}

void TFrmQTMain::addCollectionFiles(const QStringList& files)
{
    if (files.isEmpty())
        return;
    m_followingEntry.clear();
    CollectionFileList list = collectionList();
    for (const QString& file : files)
        list.btnAddFileClick(MakeRelativePath(EdQHC->text(), file));
    showCollectionList(list);
    EnableButtons();
}

void TFrmQTMain::btnRemoveFileClick()
{
    m_followingEntry.clear();
    CollectionFileList list = collectionList();
    list.btnRemoveFileClick();
    showCollectionList(list);
    EnableButtons();
}

// Shared by "Move Up" and "Move Down": the direction is the button's Tag.
void TFrmQTMain::btnMoveUpClick()
{
    const QObject* button = sender();
    m_followingEntry.clear();
    CollectionFileList list = collectionList();
    list.btnMoveUpClick(button ? button->property("Tag").toInt() : 0);
    showCollectionList(list);
    EnableButtons();
}

void TFrmQTMain::lbCollectionFilesClick()
{
    EnableButtons();
}

// Create: the collection run works on a thread of its own, so the window
// answers meanwhile; Escape or closing the window stops it, after asking.
void TFrmQTMain::btnCreateCollectionClick()
{
    if (isRunning())
        return;
    auto run = std::make_shared<CollectionRun>(collectionSettingsFromControls(), *m_relay);
    m_collection = run;
    startRun(RunKind::Collection, [run] { run->btnCreateCollectionClick(); });
}

void TFrmQTMain::showMessage(const QString& text)
{
    if (m_services.showMessage)
        m_services.showMessage(this, text);
    else
        ReportError(text, true);
}

} // namespace tarvel
