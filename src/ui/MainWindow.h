#pragma once
// TFrmQTMain: the program's window. Its controls hold the settings of a
// conversion and of a collection; Convert runs the same ConversionRun as the
// batch entry, with the window as the run's host (log memo, progress bar,
// close requests); Create runs the same CollectionRun as the batch collection
// command, with message boxes and Assistant through the window.
// MainWindow.cpp: construction, layout, start-up and shut-down;
// MainWindowHandlers.cpp: button rules, choosers, leave handlers, drops, help;
// MainWindowRun.cpp: the conversion's host; MainWindowCollection.cpp: the
// collection tab's list, Create and the project read back.

#include "qthelp/run/RunHost.h"

#include <QMainWindow>
#include <QStringList>
#include <QUrl>

#include <functional>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace tarvel {

class CollectionFileList;
class TElipsisEdit;
struct CollectionSettings;
struct ConversionSettings;

// What a "..." button asks the open-file dialog.
struct FileChoice {
    QString filter;  // "HTML Help Files (*.chm)"
    QString initial; // folder part of the field, then the preset name (may be empty)
};

// What the window asks of the desktop and where it keeps its settings; tests put
// their own in.
struct WindowServices {
    QString settingsFile;  // empty: the user's settings (~/.config/BRELLIN/Tarvel.conf)
    QString programFolder; // the program's folder, where the search for its manual starts (ManualFolders)
    // The chosen file, or empty when the dialog was cancelled.
    std::function<QString(QWidget* parent, const FileChoice& choice)> chooseFile;
    std::function<void(const QString& program, const QStringList& arguments)> startProgram;
    // False when no program opened the address.
    std::function<bool(const QUrl& url)> openUrl;
    // A message box with the text; without one, the text is an error line of the log.
    std::function<void(QWidget* parent, const QString& text)> showMessage;

    // The real desktop: QFileDialog, a detached process, QDesktopServices,
    // QMessageBox.
    static WindowServices Desktop();
};

class TFrmQTMain : public QMainWindow, public RunHost {
    Q_OBJECT
public:
    explicit TFrmQTMain(WindowServices services = WindowServices::Desktop(), QWidget* parent = nullptr);
    ~TFrmQTMain() override;

    // Start-up: the about label, the generator, the collection settings, the buttons.
    void FormCreate();
    // Shut-down of an interactive run: the settings are written back.
    void FormDestroy();

    void EnableButtons();
    // Fills the four Qt help fields for the help file named in edCHM.
    void LoadHelpConfiguration();
    // The files of a drop, first to last; help files (".chm" in any case) are taken.
    void WMDropFiles(const QStringList& paths);

    // The run's host.
    void ReportError(const QString& line, bool isError) override;
    bool mayGoOn(RunStage stage) override;
    void showFolder(const QString& folder) override;
    void progress(RunStage stage, qint64 filesDone, qint64 filesTotal, qint64 bytesDone, qint64 bytesTotal) override;
    void clearLog() override;
    void showMessage(const QString& text) override;
    void startAssistant(const QString& assistant, const QStringList& arguments) override;

    // The conversion's inputs as the controls hold them.
    ConversionSettings settingsFromControls() const;
    // The collection's inputs as the controls hold them.
    CollectionSettings collectionSettingsFromControls() const;
    // Fills the collection tab's texts and flags from the project that belongs to
    // path (a collection file or its project); false with the reason in error when
    // the project cannot be read (the fields read until then keep their values).
    bool LoadCollectionProject(const QString& path, QString* error = nullptr);
    bool isRunning() const { return m_running; }
    // The result code of the last conversion (0 after success).
    int lastResultCode() const { return m_lastResultCode; }
    // The user asked the window to close; a running extraction stops at its next file.
    bool CloseRequested = false;

    // The controls, named as the settings they hold.
    QFrame* lineTop = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* lbInfo = nullptr;
    QTabWidget* pgMainOptions = nullptr;
    QWidget* tabStart = nullptr;
    QWidget* tabCollection = nullptr;
    QWidget* tabConfig = nullptr;

    TElipsisEdit* edCHM = nullptr;
    TElipsisEdit* EdQCH = nullptr;
    QPushButton* btnPublish = nullptr;
    QPushButton* btnHelp = nullptr;
    QGroupBox* gbOptions = nullptr;
    QLineEdit* edNamespace = nullptr;
    QLineEdit* edVirtualFolder = nullptr;
    QLineEdit* edCustomFilterName = nullptr;
    QLineEdit* edCustomFilterAttributes = nullptr;
    QCheckBox* cbCreateInlineCSS = nullptr;
    QCheckBox* cbKeepTemp = nullptr;
    // Options tab: Qt's qhelpgenerator writes the .qch instead of Tarvel's writer.
    QCheckBox* cbUseQhelpgenerator = nullptr;
    QPlainTextEdit* MeErrors = nullptr;
    QProgressBar* pbProgress = nullptr;

    TElipsisEdit* EdQHC = nullptr;
    QPushButton* btnCreateCollection = nullptr;
    QPushButton* BtnHelp2 = nullptr;
    QListWidget* lbCollectionFiles = nullptr;
    QPushButton* btnAddFile = nullptr;
    QPushButton* btnRemoveFile = nullptr;
    QPushButton* btnMoveUp = nullptr;
    QPushButton* btnMoveDown = nullptr;
    QGroupBox* gbQHCConfig = nullptr;
    QLineEdit* edTitle = nullptr;
    TElipsisEdit* edIcon = nullptr;
    QLineEdit* edAboutMenuText = nullptr;
    TElipsisEdit* edAboutDialogText = nullptr;
    QLineEdit* edStartPageUrl = nullptr;
    QLineEdit* edHomePageUrl = nullptr;
    QLineEdit* edCacheDirectory = nullptr;
    QCheckBox* cbEnableDocumentationManager = nullptr;
    QCheckBox* cbEnableAddressBar = nullptr;
    QCheckBox* cbEnableFilterFunctionality = nullptr;
    QCheckBox* cbEnableFullTextSearchFallback = nullptr;

    TElipsisEdit* EdQtHelpGenerator = nullptr;

signals:
    // The window was closed and no run is going on any more: the program may end.
    void closed();

public slots:
    void btnPublishClick();
    void btnHelpClick();

    void EdCHMElipsisClick();
    void EdQCHElipsisClick();
    void EdQtHelpGeneratorElipsisClick();
    void EdQHCElipsisClick();
    void edIconElipsisClick();
    void edAboutDialogTextElipsisClick();

    void EdQCHExit();
    void EdQHCExit();
    void EdQHCChange();
    void edNamespaceExit();

    // The collection tab's actions.
    void btnCreateCollectionClick();
    void btnAddFileClick();
    void btnRemoveFileClick();
    void btnMoveUpClick();
    void lbCollectionFilesClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildLayout();
    QWidget* buildStartTab();
    QWidget* buildCollectionTab();
    QWidget* buildConfigTab();
    void wireHandlers();
    // Calls handler when the user leaves edit.
    void onExit(QLineEdit* edit, void (TFrmQTMain::*handler)());
    QString chooseFile(const QString& filter, const QString& initial);
    void resetLogColour();
    // The collection list as the list box shows it, entries and selection; the
    // list's rules work on it and the result is shown again.
    CollectionFileList collectionList() const;
    void showCollectionList(const CollectionFileList& list);
    void idleProgress();

    WindowServices m_services;
    QList<QPair<QObject*, void (TFrmQTMain::*)()>> m_exitHandlers;
    bool m_running = false;
    int m_lastResultCode = 0;
};

} // namespace tarvel
