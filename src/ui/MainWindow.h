#pragma once
// TFrmQTMain: the program's window. Its controls hold the settings of a
// conversion and of a collection; Convert runs the same ConversionRun as the
// batch entry, Create the same CollectionRun as the batch collection command,
// each on a thread of its own with RunRelay as the run's host, so that the
// window answers while the run works and can stop it at once.
// MainWindow.cpp: construction, layout with every caption and hint;
// MainWindowSettings.cpp: start-up, shut-down and what is remembered;
// MainWindowHandlers.cpp: button rules, choosers, leave handlers, drops, help;
// MainWindowRun.cpp: a run from start to its end, the log, the status line,
// stopping and closing; MainWindowCollection.cpp: the collection tab's list,
// Create and the project read back.

#include "app/SettingsStore.h"
#include "qthelp/run/ConversionSettings.h"
#include "qthelp/run/RunHost.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QSize>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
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
class CollectionRun;
class ConversionRun;
class RunRelay;
class StatusLine;
class TElipsisEdit;
struct CollectionSettings;

// The size the window opens at the first time.
inline constexpr QSize kDefaultWindowSize{907, 613};

// What a "..." button asks the file dialog.
struct FileChoice {
    QString filter;  // "HTML Help Files (*.chm)"
    QString initial; // folder part of the field, then the preset name (may be empty)
    // A Save dialog: its button says "Save", and it asks before replacing a file.
    bool save = false;
    // A Save dialog that takes an existing file without asking (the file is
    // opened, not replaced, when it is chosen).
    bool confirmOverwrite = true;
    // Several files may be chosen (chooseFiles).
    bool multiple = false;
    // A folder is chosen, not a file: the dialog opens in initial (a folder).
    bool folder = false;
    QString title;         // the dialog's title; empty: the platform's own
    QString defaultSuffix; // put on a name typed without extension ("qch")

    // An open dialog with the filter.
    static FileChoice Open(const QString& filter)
    {
        FileChoice c;
        c.filter = filter;
        return c;
    }
};

// What the window asks of the desktop and where it keeps its settings; tests put
// their own in.
struct WindowServices {
    QString settingsFile;  // empty: the user's settings (~/.config/BRELLIN/Tarvel.conf)
    QString programFolder; // the program's folder, where the search for its manual starts (ManualFolders)
    // The chosen file, or empty when the dialog was cancelled.
    std::function<QString(QWidget* parent, const FileChoice& choice)> chooseFile;
    // The chosen files of a dialog that takes several; empty when cancelled.
    std::function<QStringList(QWidget* parent, const FileChoice& choice)> chooseFiles;
    std::function<void(const QString& program, const QStringList& arguments)> startProgram;
    // Starts Qt Assistant with its remote control (-enableRemoteControl is
    // added to arguments) and keeps it at hand; false when it did not start.
    std::function<bool(const QString& assistant, const QStringList& arguments)> startAssistant;
    // Sends the remote-control commands to the Assistant started last; false
    // when none started by this program runs any more.
    std::function<bool(const QStringList& commands)> tellAssistant;
    // False when no program opened the address.
    std::function<bool(const QUrl& url)> openUrl;
    // Shows the file in the desktop's file manager; false when no file manager
    // was found to show it.
    std::function<bool(const QString& file)> showInFileManager;
    // A message box with the text; without one, the text is an error line of the log.
    std::function<void(QWidget* parent, const QString& text)> showMessage;
    // A question with Yes and No; without one, the answer is yes.
    std::function<bool(QWidget* parent, const QString& question)> ask;

    // The real desktop: QFileDialog, a detached process, QDesktopServices, the
    // file manager's D-Bus interface, QMessageBox.
    static WindowServices Desktop();
};

class TFrmQTMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmQTMain(WindowServices services = WindowServices::Desktop(), QWidget* parent = nullptr);
    // A run that still works is stopped and waited for.
    ~TFrmQTMain() override;

    // Start-up: the about label, the generator, the collection settings, what
    // was remembered, the buttons.
    void FormCreate();
    // Shut-down of an interactive run: the settings are written back.
    void FormDestroy();

    void EnableButtons();
    // Fills the four Qt help fields for the help file named in edCHM: from its
    // qthelp.config.txt, else as the user left them for it, else from the help.
    void LoadHelpConfiguration();
    // The files of a drop, first to last; help files (".chm" in any case) are taken.
    void WMDropFiles(const QStringList& paths);

    // A line of the log; isError colours the log.
    void ReportError(const QString& line, bool isError);
    // A message box (or, without one, an error line).
    void showMessage(const QString& text);

    // The conversion's inputs as the controls hold them.
    ConversionSettings settingsFromControls() const;
    // The collection's inputs as the controls hold them.
    CollectionSettings collectionSettingsFromControls() const;
    // Fills the collection tab's texts and flags from the project that belongs to
    // path (a collection file or its project), and with takeList its list of help
    // files too; false with the reason in error when the project cannot be read
    // (the fields read until then keep their values).
    bool LoadCollectionProject(const QString& path, QString* error = nullptr, bool takeList = false);
    // A conversion or a collection run is working.
    bool isRunning() const { return m_runKind != RunKind::None; }
    // The result code of the last conversion (0 after success).
    int lastResultCode() const { return m_lastResultCode; }
    // Why Convert is not enabled, as the user reads it; empty when it is.
    QString convertBlocker() const;
    // How the status line shows the end of the last conversion.
    enum class StatusKind { None, Done, Warning, Failed };
    StatusKind statusKind() const { return m_statusKind; }
    // The folder the user chose for outputs, away from the help files; empty:
    // each output goes beside its help file.
    QString outputFolder() const { return m_outputFolder; }
    // The user closed the window; the program ends when no run works any more.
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
    // Under the help file's field: why the named help file cannot be converted.
    QLabel* lbCHMProblem = nullptr;
    // The output field's caption, which names the chosen format.
    QLabel* lbQCH = nullptr;
    TElipsisEdit* EdQCH = nullptr;
    // Beside the output field: the format of the output, one entry per
    // extension (a Qt help file, a Zeal docset). Choosing one changes the
    // field's extension; a typed extension chooses its entry.
    QComboBox* cbOutputFormat = nullptr;
    // Under the output field: why the output cannot be written there.
    QLabel* lbQCHProblem = nullptr;
    // Convert; Stop while a conversion works.
    QPushButton* btnPublish = nullptr;
    QPushButton* btnHelp = nullptr;
    QGroupBox* gbOptions = nullptr;
    QLineEdit* edNamespace = nullptr;
    QLineEdit* edVirtualFolder = nullptr;
    QLineEdit* edCustomFilterName = nullptr;
    QLineEdit* edCustomFilterAttributes = nullptr;
    QCheckBox* cbCreateInlineCSS = nullptr;
    QCheckBox* cbKeepTemp = nullptr;
    // The help files its contents merge are converted with the help (ConversionSettings::cbMergeHelpFiles).
    QCheckBox* cbMergeHelpFiles = nullptr;
    // Options tab: Qt's qhelpgenerator writes the .qch instead of Tarvel's writer.
    QCheckBox* cbUseQhelpgenerator = nullptr;
    QPlainTextEdit* MeErrors = nullptr;
    // Below the log: the bar while a conversion works, then how it ended, with
    // the finished file's two buttons.
    QProgressBar* pbProgress = nullptr;
    StatusLine* lbStatus = nullptr;
    // Left of the status line: the icon of a warning or a failure.
    QLabel* lbStatusIcon = nullptr;
    QPushButton* btnOpenInAssistant = nullptr;
    QPushButton* btnShowInFolder = nullptr;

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
    // A conversion or a collection run has ended and the window shows its end.
    void runFinished();
    // The window was closed and no run is going on any more: the program may end.
    void closed();

public slots:
    // Convert, or Stop while a conversion works.
    void btnPublishClick();
    void btnHelpClick();
    void btnOpenInAssistantClick();
    void btnShowInFolderClick();

    void EdCHMElipsisClick();
    void EdQCHElipsisClick();
    void EdQtHelpGeneratorElipsisClick();
    void EdQHCElipsisClick();
    void edIconElipsisClick();
    void edAboutDialogTextElipsisClick();

    // Leaving the help file's field takes a typed or pasted path as a chosen one.
    void EdCHMExit();
    void EdQCHExit();
    // The user chose another entry of cbOutputFormat.
    void cbOutputFormatChange();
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
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class RunKind { None, Conversion, Collection };

    void buildLayout();
    QWidget* buildStartTab();
    QWidget* buildCollectionTab();
    QWidget* buildConfigTab();
    void wireHandlers();
    // Calls handler when the user leaves edit.
    void onExit(QLineEdit* edit, void (TFrmQTMain::*handler)());
    // Enter in a field of the convert tab: the field is left, then Convert.
    void convertFromField();
    // Asks the file dialog for the chooser named key; the dialog opens where the
    // field's text points (relative to base when it is relative), else where
    // that chooser was last closed. The chosen file's folder is remembered.
    QString chooseFile(const QString& key, FileChoice choice, const QString& fieldText,
                       const QString& base = QString());
    // The same with a dialog that takes several files.
    QStringList chooseFiles(const QString& key, FileChoice choice, const QString& fieldText,
                            const QString& base = QString());
    QString initialChoice(const QString& key, const QString& fieldText, const QString& base) const;
    // A help file chosen, typed or dropped: the output, the Qt help fields, and
    // for a chosen or typed one the collection when it is still empty.
    void takeHelpFile(const QString& path, bool fillCollection);
    void showHelpFileProblem();
    // Where a new help file's output goes: into the folder the user chose for
    // outputs while it exists, else beside the help file.
    QString outputFor(const QString& helpFile) const;
    // The output field names path (the window's own choice, not the user's):
    // its problem is shown and the collection entry the window added follows it.
    void setOutput(const QString& path);
    // The user chose or typed path as the output: its folder becomes the folder
    // of later outputs, or, beside the help file, the default again.
    void outputChosen(const QString& path);
    void showOutputProblem();
    void followOutputInCollection();
    // The extension of the output format chosen beside the output field (".qch").
    QString chosenExtension() const;
    // The first row of the format table for the output's format: the format the
    // output field's name says, else the chosen one.
    const OutputFormat& outputFormat() const;
    // Chooses the entry of the format the output's name says, if it says one.
    void chooseFormatOf(const QString& output);
    // The caption and the hint of the output field for the chosen format.
    void showOutputFormat();
    // Qt's generator can write the output the window would ask for: the option
    // that asks for it applies.
    bool generatorApplies() const;
    // The end of the previous conversion disappears with the help file it was of.
    void clearRunEnd();
    // The fields the user typed for the current help file, kept for next time.
    void rememberHelpFields();
    void resetLogColour();
    // The collection list as the list box shows it, entries and selection; the
    // list's rules work on it and the result is shown again.
    CollectionFileList collectionList() const;
    void showCollectionList(const CollectionFileList& list);
    // Help files chosen or dropped onto the list, in their order, each relative
    // to the collection file.
    void addCollectionFiles(const QStringList& files);

    // A run and its end.
    void startRun(RunKind kind, std::function<void()> job);
    void setRunning(bool running);
    void progress(RunStage stage, qint64 filesDone, qint64 filesTotal, qint64 bytesDone, qint64 bytesTotal);
    void showFolder(const QString& folder);
    void runEnded();
    void showConversionEnd(const ConversionRun& run);
    void showStatus(const QString& text, StatusKind kind);
    void idleProgress();
    // Stops the run when the user says yes to question (or nobody is asked).
    bool askToStop(const QString& question);
    void stopRun();

    WindowServices m_services;
    QList<QPair<QObject*, void (TFrmQTMain::*)()>> m_exitHandlers;
    RunRelay* m_relay = nullptr;
    RunKind m_runKind = RunKind::None;
    std::shared_ptr<ConversionRun> m_conversion;
    std::shared_ptr<CollectionRun> m_collection;
    QElapsedTimer m_runClock;
    int m_lastResultCode = 0;
    StatusKind m_statusKind = StatusKind::None;
    QString m_finishedOutput; // the output of the last conversion that succeeded
    // The format of the last conversion's output, the one that runs or ran last.
    OutputKind m_runOutputKind = OutputKind::QchByWriter;
    bool m_outputExisted = false;  // the output file was there when the conversion started
    QStringList m_pendingMessages; // what the run asked to show, shown when it has ended

    // What is remembered between sessions beyond the three stored values.
    QList<RememberedHelpFields> m_helpFields;
    QMap<QString, QString> m_chooserFolders;
    QString m_outputFolder;
    // The generator option's hint while the option applies.
    QString m_generatorHint;
    // The collection entry the window put into an empty list for the first help
    // file: it follows the output until the user edits the list.
    QString m_followingEntry;
    // Stop was pressed with the keyboard focus on it: the focus returns to it
    // when the run has ended.
    bool m_focusBackToPublish = false;
    QString m_takenHelpFile; // the help file the fields below belong to
    // What the help file gives its four fields by itself, and whether that is
    // its own configuration file (which wins over what the user typed).
    std::optional<RememberedHelpFields> m_helpDefaults;
    bool m_helpHasOwnConfiguration = false;
};

} // namespace tarvel
