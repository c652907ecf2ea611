// TFrmQTMain: construction, and the layout with every caption and hint. An "&"
// in a caption marks the letter that Alt takes to it; the letters differ among
// the tabs' captions and the controls of each tab.

#include "ui/MainWindow.h"

#include "app/GeneratorDiscovery.h"
#include "ui/ElipsisEdit.h"
#include "ui/RunRelay.h"
#include "ui/StatusLine.h"
#include "ui/WindowColours.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

// The logo lives in the library's resources, which a static library must load
// by name (outside any namespace).
static void initResources()
{
    Q_INIT_RESOURCE(tarvel);
}

namespace tarvel {

namespace {

QLabel* captionFor(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

QLineEdit* lineEdit(const char* name, const QString& hint)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setToolTip(hint);
    return edit;
}

TElipsisEdit* elipsisEdit(const char* name, const QString& hint)
{
    auto* edit = new TElipsisEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setToolTip(hint);
    return edit;
}

// A red line under a field that says what is wrong with its path. Its room is
// kept while it is hidden, so that the fields below do not move when it shows.
QLabel* problemLine(const char* name)
{
    auto* line = new QLabel;
    line->setObjectName(QString::fromLatin1(name));
    QPalette problem = line->palette();
    problem.setColor(QPalette::WindowText, ErrorTextColour(problem));
    line->setPalette(problem);
    line->setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setRetainSizeWhenHidden(true);
    line->setSizePolicy(policy);
    line->hide();
    return line;
}

QCheckBox* checkBox(const char* name, const QString& caption, const QString& hint, bool checked)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(hint);
    box->setChecked(checked);
    return box;
}

QPushButton* button(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The logo, scaled into the room it gets: 241 by 249 at most, down to 40 % of
// that in a low window.
class LogoLabel : public QLabel {
public:
    explicit LogoLabel(QPixmap logo) : m_logo(std::move(logo))
    {
        setAlignment(Qt::AlignCenter);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        setMinimumSize(kLogoSize * 2 / 5);
        setMaximumSize(kLogoSize);
        rescale(kLogoSize);
    }
    QSize sizeHint() const override { return kLogoSize; }
    QSize minimumSizeHint() const override { return kLogoSize * 2 / 5; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        rescale(size());
    }

private:
    static constexpr QSize kLogoSize{241, 249};
    void rescale(QSize room)
    {
        if (m_logo.isNull() || room.isEmpty())
            return;
        const qreal ratio = devicePixelRatioF();
        QPixmap scaled = m_logo.scaled(room * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        setPixmap(scaled);
    }
    QPixmap m_logo;
};

// A tab's page in a frameless scroll area: a window smaller than the page
// scrolls it instead of squeezing its fields.
QScrollArea* scrolled(QWidget* page, const char* name)
{
    auto* area = new QScrollArea;
    area->setObjectName(QString::fromLatin1(name));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(page);
    area->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    return area;
}

// The file manager shows the file itself where it offers the freedesktop.org
// interface for it; otherwise the folder is opened.
bool showInDesktopFileManager(const QString& file)
{
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(file).absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    // Only a file manager that is running or that the bus can start is asked;
    // a call to nobody would wait for its time-out.
    bool offered = false;
    if (bus.isConnected()) {
        if (QDBusConnectionInterface* names = bus.interface()) {
            offered = names->isServiceRegistered(service).value();
            if (!offered) {
                const QDBusReply<QStringList> startable = bus.call(QDBusMessage::createMethodCall(
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")));
                offered = startable.isValid() && startable.value().contains(service);
            }
        }
    }
    if (offered) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           service, QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder](QDBusPendingCallWatcher* w) {
            if (w->isError())
                QDesktopServices::openUrl(folder);
            w->deleteLater();
        });
        return true;
    }
    // No file manager on the bus: the folder opens in whatever opens folders.
    return QDesktopServices::openUrl(folder);
}

} // namespace

WindowServices WindowServices::Desktop()
{
    WindowServices s;
    s.programFolder = QCoreApplication::applicationDirPath();
    s.chooseFile = [](QWidget* parent, const FileChoice& choice) {
        // Like the system's dialogs with their default options: an open dialog
        // takes a typed name that does not exist; a save dialog asks before it
        // replaces a file.
        QFileDialog dialog(parent, choice.title, choice.initial, choice.filter);
        if (choice.folder) {
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return QString();
            return dialog.selectedFiles().constFirst();
        }
        dialog.setAcceptMode(choice.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(choice.defaultSuffix);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !choice.confirmOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    s.chooseFiles = [](QWidget* parent, const FileChoice& choice) {
        QFileDialog dialog(parent, QString(), choice.initial, choice.filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        if (dialog.exec() != QDialog::Accepted)
            return QStringList();
        return dialog.selectedFiles();
    };
    s.startProgram = [](const QString& program, const QStringList& arguments) {
        QProcess::startDetached(program, arguments);
    };
    // The Assistant of "Open in Assistant": one process, told by its remote
    // control to show the next file instead of a second Assistant on top of the
    // first. It is never deleted, since deleting a QProcess kills its program:
    // Assistant stays open when Tarvel ends (its stdin then just closes).
    static QProcess* assistant = nullptr;
    s.startAssistant = [](const QString& program, const QStringList& arguments) {
        if (assistant && assistant->state() == QProcess::NotRunning) {
            delete assistant;
            assistant = nullptr;
        }
        if (assistant) // still running: it is left to the user
            assistant = nullptr;
        auto* process = new QProcess;
        process->setProgram(program);
        process->setArguments(arguments + QStringList{QStringLiteral("-enableRemoteControl")});
        // Its output goes nowhere: no pipe that could fill, or break when Tarvel ends.
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start();
        if (!process->waitForStarted(10000)) {
            delete process;
            return false;
        }
        assistant = process;
        return true;
    };
    s.tellAssistant = [](const QStringList& commands) {
        if (!assistant || assistant->state() != QProcess::Running)
            return false;
        for (const QString& command : commands)
            assistant->write(command.toUtf8() + '\n');
        return assistant->waitForBytesWritten(5000);
    };
    s.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    s.showInFileManager = showInDesktopFileManager;
    s.showMessage = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, QStringLiteral("Quennet Tarvel"), text);
    };
    s.ask = [](QWidget* parent, const QString& question) {
        // Named, so that the window closes it when the run it is about ends first.
        QMessageBox box(QMessageBox::Question, QStringLiteral("Quennet Tarvel"), question,
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setObjectName(QStringLiteral("stopQuestion"));
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    return s;
}

TFrmQTMain::TFrmQTMain(WindowServices services, QWidget* parent) : QMainWindow(parent), m_services(std::move(services))
{
    initResources();
    setObjectName(QStringLiteral("FrmQTMain"));
    setWindowTitle(QStringLiteral("Quennet Tarvel"));
    // It opens at its usual size and may be resized and maximised; the log takes
    // the room it gains (FormCreate gives it back the size and place it was left at).
    resize(kDefaultWindowSize);
    m_relay = new RunRelay(this);
    buildLayout();
    wireHandlers();
    FormCreate();
}

TFrmQTMain::~TFrmQTMain()
{
    // The run holds the relay as its host: it must have ended before the relay goes.
    m_relay->requestStop();
    m_relay->wait();
    FormDestroy();
}

void TFrmQTMain::buildLayout()
{
    auto* client = new QWidget;
    setCentralWidget(client);

    lineTop = new QFrame;
    lineTop->setFrameShape(QFrame::HLine);
    lineTop->setFrameShadow(QFrame::Sunken);

    imgLogo = new LogoLabel(QPixmap(QStringLiteral(":/tarvel/logo.png")));
    imgLogo->setObjectName(QStringLiteral("imgLogo"));

    lbInfo = new QLabel;
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setTextFormat(Qt::RichText);
    lbInfo->setWordWrap(true);
    lbInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbInfo->setOpenExternalLinks(true);
    lbInfo->setAttribute(Qt::WA_TranslucentBackground);
    lbInfo->setFixedWidth(218);
    // A low window keeps the whole about text at hand: it scrolls.
    auto* info = new QScrollArea;
    info->setObjectName(QStringLiteral("lbInfoScroller"));
    info->setFrameShape(QFrame::NoFrame);
    info->setWidgetResizable(true);
    info->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    info->viewport()->setAutoFillBackground(false);
    auto* infoPage = new QWidget;
    infoPage->setAutoFillBackground(false);
    auto* infoLayout = new QVBoxLayout(infoPage);
    infoLayout->setContentsMargins(14, 0, 0, 0);
    infoLayout->addWidget(lbInfo);
    infoLayout->addStretch();
    info->setWidget(infoPage);
    info->setMinimumHeight(60);

    // The left column: the logo over the about text, 241 wide; in a low window
    // the logo gets smaller.
    auto* left = new QVBoxLayout;
    left->setSpacing(9);
    // The logo takes three sevenths of the column's height, up to its full size;
    // in a low window it shrinks along with the room of the about text.
    left->addWidget(imgLogo, 3, Qt::AlignHCenter | Qt::AlignTop);
    left->addWidget(info, 4);
    auto* leftColumn = new QWidget;
    leftColumn->setLayout(left);
    left->setContentsMargins(2, 2, 0, 6);
    leftColumn->setFixedWidth(243);

    pgMainOptions = new QTabWidget;
    pgMainOptions->setObjectName(QStringLiteral("pgMainOptions"));
    // Narrower than this, the fields would be too short to read a path in; the
    // window's least size (about 760 by 420) fits a 1600 by 1000 screen at
    // scale factor 2.
    pgMainOptions->setMinimumWidth(500);
    tabStart = scrolled(buildStartTab(), "tabStart");
    tabCollection = scrolled(buildCollectionTab(), "tabCollection");
    tabConfig = scrolled(buildConfigTab(), "tabConfig");
    pgMainOptions->addTab(tabStart, QStringLiteral("Convert HTML Help to &Qt Help"));
    pgMainOptions->addTab(tabCollection, QStringLiteral("Create Co&llection File"));
    pgMainOptions->addTab(tabConfig, QStringLiteral("&Program Options"));
    pgMainOptions->setCurrentIndex(0);

    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(0, 10, 17, 19);
    columns->setSpacing(2);
    columns->addWidget(leftColumn);
    columns->addWidget(pgMainOptions, 1);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(lineTop);
    layout->addLayout(columns, 1);
}

QWidget* TFrmQTMain::buildStartTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabStartPage"));

    edCHM = elipsisEdit("edCHM", QStringLiteral("Path and name of the source CHM file."));
    lbCHMProblem = problemLine("lbCHMProblem");
    EdQCH = elipsisEdit("EdQCH", QStringLiteral("Path and name of the QCH output file"));
    lbQCH = captionFor(QStringLiteral("&Output Qt Help File (.QCH):"), EdQCH);
    lbQCH->setObjectName(QStringLiteral("lbQCH"));
    // One entry per extension: the two ways to a Qt help file are one choice
    // here (the generator's is an option on the options tab).
    cbOutputFormat = new QComboBox;
    cbOutputFormat->setObjectName(QStringLiteral("cbOutputFormat"));
    for (const OutputFormat& format : OutputFormats()) {
        const QString extension = QLatin1String(format.extension);
        if (cbOutputFormat->findData(extension) < 0)
            cbOutputFormat->addItem(QStringLiteral("%1 (%2)").arg(QLatin1String(format.title), extension), extension);
    }
    cbOutputFormat->setToolTip(QStringLiteral("The format of the output: it changes the output's extension. A "
                                              "Qt help file is read by Qt Assistant, a Zeal docset by Zeal."));
    cbOutputFormat->setAccessibleName(QStringLiteral("Output format"));
    lbQCHProblem = problemLine("lbQCHProblem");
    btnPublish = button("btnPublish", QStringLiteral("&Convert"));
    btnPublish->setFixedSize(127, 75);
    btnHelp = button("btnHelp", QStringLiteral("&Help"));
    btnHelp->setFixedWidth(127);

    auto* files = new QGridLayout;
    files->setVerticalSpacing(2);
    files->addWidget(captionFor(QStringLiteral("&Source HTML Help File (.CHM):"), edCHM), 0, 0);
    files->addWidget(edCHM, 1, 0);
    files->addWidget(lbCHMProblem, 2, 0);
    // The format sits at the right end of the output's caption, so that the
    // field keeps its whole width for a path.
    auto* outputCaption = new QHBoxLayout;
    outputCaption->addWidget(lbQCH, 1, Qt::AlignBottom);
    outputCaption->addWidget(captionFor(QStringLiteral("Form&at:"), cbOutputFormat));
    outputCaption->addWidget(cbOutputFormat);
    files->addLayout(outputCaption, 3, 0);
    files->addWidget(EdQCH, 4, 0);
    files->addWidget(lbQCHProblem, 5, 0);
    files->addWidget(btnPublish, 0, 1, 5, 1, Qt::AlignBottom);
    files->setColumnStretch(0, 1);

    gbOptions = new QGroupBox(QStringLiteral("Qt Help Configuration"));
    gbOptions->setObjectName(QStringLiteral("gbOptions"));
    edNamespace =
        lineEdit("edNamespace", QStringLiteral("Create a unique namespace in the form "
                                               "\"companyname.productname.version\". The namespace is mandatory!"));
    edVirtualFolder =
        lineEdit("edVirtualFolder", QStringLiteral("Optional virtual folder for the Qt Help file. Default is \"doc\""));
    edCustomFilterName =
        lineEdit("edCustomFilterName",
                 QStringLiteral("Optional filter name (this is how the filtr is displayed in Qt Assistant)"));
    edCustomFilterAttributes =
        lineEdit("edCustomFilterAttributes",
                 QStringLiteral("One or more filter categories. Separate multiple filter values with commas."));
    auto* qtHelp = new QFormLayout(gbOptions);
    qtHelp->addRow(captionFor(QStringLiteral("&Namespace:"), edNamespace), edNamespace);
    qtHelp->addRow(captionFor(QStringLiteral("&Virtual Folder:"), edVirtualFolder), edVirtualFolder);
    qtHelp->addRow(captionFor(QStringLiteral("Custom &Filter Name:"), edCustomFilterName), edCustomFilterName);
    qtHelp->addRow(captionFor(QStringLiteral("Filter Attri&butes:"), edCustomFilterAttributes),
                   edCustomFilterAttributes);

    auto* helpColumn = new QVBoxLayout;
    helpColumn->addWidget(btnHelp);
    helpColumn->addStretch();
    auto* options = new QHBoxLayout;
    options->addWidget(gbOptions, 1);
    options->addLayout(helpColumn);

    cbCreateInlineCSS =
        checkBox("cbCreateInlineCSS", QStringLiteral("&Rewrite HTML pages and insert inline CSS (recommended)"),
                 QString(), true);
    cbKeepTemp =
        checkBox("cbKeepTemp", QStringLiteral("Debug option: &keep temporary files after compilation"),
                 QStringLiteral("The converter creates a temporary folder during compilation. Tick this option "
                                "to keep the temporary files for debugging."),
                 false);
    cbMergeHelpFiles = checkBox(
        "cbMergeHelpFiles", QStringLiteral("Convert the help files it &merges with it, into the same Qt help file"),
        QStringLiteral("A help file whose contents merge other help files found beside it gets their "
                       "pages, contents and index too. Untick it to convert the help file alone."),
        true);

    MeErrors = new QPlainTextEdit;
    MeErrors->setObjectName(QStringLiteral("MeErrors"));
    MeErrors->setReadOnly(true);
    // Long lines (paths, the generator's messages) wrap, so that no part of a
    // line hides beyond the right edge.
    MeErrors->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MeErrors->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    MeErrors->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The keyboard reaches the log, and its cursor shows where the focus is.
    MeErrors->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    // Below the log, one row: the bar while a conversion works, how it ended
    // afterwards.
    pbProgress = new QProgressBar;
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    lbStatus = new StatusLine;
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatusIcon = new QLabel;
    lbStatusIcon->setObjectName(QStringLiteral("lbStatusIcon"));
    lbStatusIcon->hide();
    btnOpenInAssistant = button("btnOpenInAssistant", QStringLiteral("Open &in Assistant"));
    btnShowInFolder = button("btnShowInFolder", QStringLiteral("Sho&w in Folder"));
    btnOpenInAssistant->setToolTip(QStringLiteral("Shows the new Qt help file in Qt Assistant"));
    btnShowInFolder->setToolTip(QStringLiteral("Shows the new Qt help file in the file manager"));
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(pbProgress, 1);
    runRow->addWidget(lbStatusIcon);
    runRow->addWidget(lbStatus, 1);
    runRow->addWidget(btnOpenInAssistant);
    runRow->addWidget(btnShowInFolder);
    idleProgress();
    pbProgress->hide();
    btnOpenInAssistant->hide();
    btnShowInFolder->hide();
    // The row keeps its height whichever of its parts shows.
    auto* runRowHolder = new QWidget;
    runRowHolder->setLayout(runRow);
    runRow->setContentsMargins(0, 0, 0, 0);
    runRowHolder->setFixedHeight(qMax(lbStatus->height(), btnShowInFolder->sizeHint().height()));

    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(files);
    layout->addLayout(options);
    layout->addWidget(cbCreateInlineCSS);
    layout->addWidget(cbKeepTemp);
    layout->addWidget(cbMergeHelpFiles);
    layout->addWidget(captionFor(QStringLiteral("Compiler Lo&g:"), MeErrors));
    layout->addWidget(MeErrors, 1);
    layout->addWidget(runRowHolder);
    // Tab goes from the output field to its format.
    setTabOrder(EdQCH, cbOutputFormat);
    return tab;
}

QWidget* TFrmQTMain::buildCollectionTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabCollectionPage"));

    EdQHC = elipsisEdit("EdQHC", QString());
    btnCreateCollection = button("btnCreateCollection", QStringLiteral("C&reate"));
    BtnHelp2 = button("BtnHelp2", QStringLiteral("&Help"));
    auto* top = new QGridLayout;
    top->addWidget(captionFor(QStringLiteral("Create Qt Help &Collection File (.QHC):"), EdQHC), 0, 0);
    top->addWidget(EdQHC, 1, 0);
    top->addWidget(btnCreateCollection, 1, 1);
    top->addWidget(BtnHelp2, 1, 2);
    top->setColumnStretch(0, 1);

    lbCollectionFiles = new QListWidget;
    lbCollectionFiles->setObjectName(QStringLiteral("lbCollectionFiles"));
    btnAddFile = button("btnAddFile", QStringLiteral("A&dd..."));
    btnRemoveFile = button("btnRemoveFile", QStringLiteral("Re&move"));
    btnMoveUp = button("btnMoveUp", QStringLiteral("Move &Up"));
    btnMoveUp->setProperty("Tag", -1);
    btnMoveDown = button("btnMoveDown", QStringLiteral("Move Do&wn"));
    btnMoveDown->setProperty("Tag", 1);
    auto* listButtons = new QVBoxLayout;
    for (QPushButton* b : {btnAddFile, btnRemoveFile, btnMoveUp, btnMoveDown})
        listButtons->addWidget(b);
    listButtons->addStretch();
    auto* list = new QGridLayout;
    list->addWidget(
        captionFor(QStringLiteral("This collection &includes the following help file(s):"), lbCollectionFiles), 0, 0);
    list->addWidget(lbCollectionFiles, 1, 0);
    list->addLayout(listButtons, 1, 1);
    list->setColumnStretch(0, 1);

    gbQHCConfig = new QGroupBox(QStringLiteral("Collection File Configuration"));
    gbQHCConfig->setObjectName(QStringLiteral("gbQHCConfig"));
    edTitle = lineEdit("edTitle", QStringLiteral("Help collection title - this text will be the window caption when "
                                                 "your help is displayed"));
    edIcon = elipsisEdit("edIcon", QStringLiteral("PNG icon for the help collection"));
    edAboutMenuText = lineEdit("edAboutMenuText", QStringLiteral("Caption for the \"About\" menu item"));
    edAboutDialogText = elipsisEdit(
        "edAboutDialogText", QStringLiteral("Text file that contains the text displayed in the About dialog box"));
    edStartPageUrl =
        lineEdit("edStartPageUrl", QStringLiteral("Initial page to load, syntax:  "
                                                  "\"qthelp://yournamespace/virtualfoldername/html_page.htm"));
    edHomePageUrl =
        lineEdit("edHomePageUrl", QStringLiteral("Page to load when \"Home\" button is clicked, syntax:  "
                                                 "\"qthelp://yournamespace/virtualfoldername/html_page.htm"));
    edCacheDirectory =
        lineEdit("edCacheDirectory", QStringLiteral("Specifies the cache directory that is used to store "
                                                    "index files needed for the full text search "));
    edCacheDirectory->setMaximumWidth(240);
    cbEnableDocumentationManager =
        checkBox("cbEnableDocumentationManager", QStringLiteral("Ena&ble Documentation Manager"),
                 QStringLiteral("Shows or hides the Documentation tab in the Preferences dialog. "), true);
    cbEnableAddressBar = checkBox("cbEnableAddressBar", QStringLiteral("Enable &Address Bar"),
                                  QStringLiteral("Enables or disables the address bar functionality."), true);
    cbEnableFilterFunctionality =
        checkBox("cbEnableFilterFunctionality", QStringLiteral("Enable &Filter Functionality"),
                 QStringLiteral(
                     "Enables or disables user accessible filter functionality, making it possible to prevent the user "
                     "from changing any filter when running Qt Assistant."),
                 true);
    cbEnableFullTextSearchFallback =
        checkBox("cbEnableFullTextSearchFallback", QStringLiteral("Enable Full Te&xt Search Fallback"),
                 QStringLiteral(
                     "Enables or disables the ability to fallback and use the full text search if a keyword cannot be "
                     "found in the index."),
                 true);

    auto* config = new QFormLayout;
    config->addRow(captionFor(QStringLiteral("&Title:"), edTitle), edTitle);
    config->addRow(captionFor(QStringLiteral("Ic&on:"), edIcon), edIcon);
    config->addRow(captionFor(QStringLiteral("About Me&nu Text:"), edAboutMenuText), edAboutMenuText);
    config->addRow(captionFor(QStringLiteral("About Dialo&g Text:"), edAboutDialogText), edAboutDialogText);
    config->addRow(captionFor(QStringLiteral("&Start Page URL:"), edStartPageUrl), edStartPageUrl);
    config->addRow(captionFor(QStringLiteral("Home Pag&e URL:"), edHomePageUrl), edHomePageUrl);
    config->addRow(captionFor(QStringLiteral("Cache Director&y:"), edCacheDirectory), edCacheDirectory);
    auto* flags = new QGridLayout;
    flags->addWidget(cbEnableDocumentationManager, 0, 0);
    flags->addWidget(cbEnableFullTextSearchFallback, 0, 1);
    flags->addWidget(cbEnableAddressBar, 1, 0);
    flags->addWidget(cbEnableFilterFunctionality, 2, 0);
    auto* group = new QVBoxLayout(gbQHCConfig);
    group->addLayout(config);
    group->addLayout(flags);

    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(top);
    layout->addLayout(list, 1);
    layout->addWidget(gbQHCConfig);
    return tab;
}

QWidget* TFrmQTMain::buildConfigTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabConfigPage"));
    EdQtHelpGenerator = elipsisEdit("EdQtHelpGenerator", QString());
    EdQtHelpGenerator->setReadOnly(true);
    cbUseQhelpgenerator = checkBox(
        "cbUseQhelpgenerator", QStringLiteral("Convert with qhelpgenerator instead of Tarvel's own &writer"),
        QStringLiteral("Tarvel writes Qt help files itself, on every processor. Tick this option to extract the "
                       "files and let qhelpgenerator write the Qt help file instead. Collections are always built "
                       "by qhelpgenerator."),
        false);
    m_generatorHint = cbUseQhelpgenerator->toolTip();
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(captionFor(QStringLiteral("Path to Qt Help &Generator (%1):").arg(ToolFileName("qhelpgenerator")),
                                 EdQtHelpGenerator));
    layout->addWidget(EdQtHelpGenerator);
    layout->addWidget(cbUseQhelpgenerator);
    layout->addStretch();
    return tab;
}

} // namespace tarvel
