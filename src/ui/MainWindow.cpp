// TFrmQTMain: construction, layout with every caption and hint, start-up and
// shut-down. Handlers: MainWindowHandlers.cpp; the conversion: MainWindowRun.cpp;
// the collection tab: MainWindowCollection.cpp.

#include "ui/MainWindow.h"

#include "app/GeneratorDiscovery.h"
#include "app/SettingsStore.h"
#include "app/VersionInfo.h"
#include "BuildInfo.h"
#include "qthelp/collection/CollectionFileList.h"
#include "ui/ElipsisEdit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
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

// The about label; %1 the first five characters of the file version, %2 the copyright.
const char* const kAboutText =
    "<p style=\"font-size:14pt\"><b>Tarvel %1</b></p>"
    "<p style=\"font-size:11pt\">Brought to you by the makers of <b>Quennet</b>, an authoring tool for "
    "help files, user manuals and technical documentation.</p>"
    "<p style=\"font-size:11pt\">%2</p>"
    "<p style=\"font-size:11pt\"><b>Web:</b><br><a href=\"%3\">%4</a></p>";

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

} // namespace

WindowServices WindowServices::Desktop()
{
    WindowServices s;
    s.programFolder = QCoreApplication::applicationDirPath();
    s.chooseFile = [](QWidget* parent, const FileChoice& choice) {
        // Like the system's open dialog with its default options: a typed name
        // that does not exist is accepted.
        QFileDialog dialog(parent, QString(), choice.initial, choice.filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    s.startProgram = [](const QString& program, const QStringList& arguments) {
        QProcess::startDetached(program, arguments);
    };
    s.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    s.showMessage = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, QStringLiteral("Quennet Tarvel"), text);
    };
    return s;
}

TFrmQTMain::TFrmQTMain(WindowServices services, QWidget* parent) : QMainWindow(parent), m_services(std::move(services))
{
    initResources();
    setObjectName(QStringLiteral("FrmQTMain"));
    setWindowTitle(QStringLiteral("Quennet Tarvel"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(907, 613);
    buildLayout();
    wireHandlers();
    FormCreate();
}

TFrmQTMain::~TFrmQTMain()
{
    FormDestroy();
}

void TFrmQTMain::buildLayout()
{
    auto* client = new QWidget;
    setCentralWidget(client);

    lineTop = new QFrame(client);
    lineTop->setFrameShape(QFrame::HLine);
    lineTop->setFrameShadow(QFrame::Sunken);
    lineTop->setGeometry(0, 0, 907, 2);

    imgLogo = new QLabel(client);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setGeometry(2, 4, 241, 249);
    imgLogo->setAlignment(Qt::AlignCenter);
    imgLogo->setPixmap(
        QPixmap(QStringLiteral(":/tarvel/logo.png")).scaled(241, 249, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    lbInfo = new QLabel(client);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setGeometry(16, 262, 218, 326);
    lbInfo->setTextFormat(Qt::RichText);
    lbInfo->setWordWrap(true);
    lbInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbInfo->setOpenExternalLinks(true);
    lbInfo->setAttribute(Qt::WA_TranslucentBackground);

    pgMainOptions = new QTabWidget(client);
    pgMainOptions->setObjectName(QStringLiteral("pgMainOptions"));
    pgMainOptions->setGeometry(245, 12, 645, 582);
    tabStart = buildStartTab();
    tabCollection = buildCollectionTab();
    tabConfig = buildConfigTab();
    pgMainOptions->addTab(tabStart, QStringLiteral("Convert HTML Help to Qt Help"));
    pgMainOptions->addTab(tabCollection, QStringLiteral("Create Collection File"));
    pgMainOptions->addTab(tabConfig, QStringLiteral("Program Options"));
    pgMainOptions->setCurrentIndex(0);
}

QWidget* TFrmQTMain::buildStartTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabStart"));

    edCHM = elipsisEdit("edCHM", QStringLiteral("Path and name of the source CHM file."));
    edCHM->setReadOnly(true);
    EdQCH = elipsisEdit("EdQCH", QStringLiteral("Path and name of the QCH output file"));
    btnPublish = button("btnPublish", QStringLiteral("Convert"));
    btnPublish->setFixedSize(127, 75);
    btnHelp = button("btnHelp", QStringLiteral("Help"));
    btnHelp->setFixedWidth(127);

    auto* files = new QGridLayout;
    files->addWidget(captionFor(QStringLiteral("Source HTML Help File (.CHM):"), edCHM), 0, 0);
    files->addWidget(edCHM, 1, 0);
    files->addWidget(captionFor(QStringLiteral("Output Qt Help File (.QCH):"), EdQCH), 2, 0);
    files->addWidget(EdQCH, 3, 0);
    files->addWidget(btnPublish, 0, 1, 4, 1, Qt::AlignBottom);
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
    qtHelp->addRow(captionFor(QStringLiteral("Namespace:"), edNamespace), edNamespace);
    qtHelp->addRow(captionFor(QStringLiteral("Virtual Folder:"), edVirtualFolder), edVirtualFolder);
    qtHelp->addRow(captionFor(QStringLiteral("Custom Filter Name:"), edCustomFilterName), edCustomFilterName);
    qtHelp->addRow(captionFor(QStringLiteral("Filter Attributes:"), edCustomFilterAttributes),
                   edCustomFilterAttributes);

    auto* helpColumn = new QVBoxLayout;
    helpColumn->addWidget(btnHelp);
    helpColumn->addStretch();
    auto* options = new QHBoxLayout;
    options->addWidget(gbOptions, 1);
    options->addLayout(helpColumn);

    cbCreateInlineCSS = checkBox(
        "cbCreateInlineCSS", QStringLiteral("Rewrite HTML pages and insert inline CSS (recommended)"), QString(), true);
    cbKeepTemp =
        checkBox("cbKeepTemp", QStringLiteral("Debug option: keep temporary files after compilation"),
                 QStringLiteral("The converter creates a temporary folder during compilation. Tick this option "
                                "to keep the temporary files for debugging."),
                 false);

    MeErrors = new QPlainTextEdit;
    MeErrors->setObjectName(QStringLiteral("MeErrors"));
    MeErrors->setReadOnly(true);
    MeErrors->setLineWrapMode(QPlainTextEdit::NoWrap);
    MeErrors->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    pbProgress = new QProgressBar;
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    idleProgress();

    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(files);
    layout->addLayout(options);
    layout->addWidget(cbCreateInlineCSS);
    layout->addWidget(cbKeepTemp);
    layout->addWidget(captionFor(QStringLiteral("Compiler Log:"), MeErrors));
    layout->addWidget(MeErrors, 1);
    layout->addWidget(pbProgress);
    return tab;
}

QWidget* TFrmQTMain::buildCollectionTab()
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabCollection"));

    EdQHC = elipsisEdit("EdQHC", QString());
    btnCreateCollection = button("btnCreateCollection", QStringLiteral("Create"));
    BtnHelp2 = button("BtnHelp2", QStringLiteral("Help"));
    auto* top = new QGridLayout;
    top->addWidget(captionFor(QStringLiteral("Create Qt Help Collection File (.QHC):"), EdQHC), 0, 0);
    top->addWidget(EdQHC, 1, 0);
    top->addWidget(btnCreateCollection, 1, 1);
    top->addWidget(BtnHelp2, 1, 2);
    top->setColumnStretch(0, 1);

    lbCollectionFiles = new QListWidget;
    lbCollectionFiles->setObjectName(QStringLiteral("lbCollectionFiles"));
    btnAddFile = button("btnAddFile", QStringLiteral("Add..."));
    btnRemoveFile = button("btnRemoveFile", QStringLiteral("Remove"));
    btnMoveUp = button("btnMoveUp", QStringLiteral("Move Up"));
    btnMoveUp->setProperty("Tag", -1);
    btnMoveDown = button("btnMoveDown", QStringLiteral("Move Down"));
    btnMoveDown->setProperty("Tag", 1);
    auto* listButtons = new QVBoxLayout;
    for (QPushButton* b : {btnAddFile, btnRemoveFile, btnMoveUp, btnMoveDown})
        listButtons->addWidget(b);
    listButtons->addStretch();
    auto* list = new QGridLayout;
    list->addWidget(
        captionFor(QStringLiteral("This collection includes the following help file(s):"), lbCollectionFiles), 0, 0);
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
        checkBox("cbEnableDocumentationManager", QStringLiteral("Enable Documentation Manager"),
                 QStringLiteral("Shows or hides the Documentation tab in the Preferences dialog. "), true);
    cbEnableAddressBar = checkBox("cbEnableAddressBar", QStringLiteral("Enable Address Bar"),
                                  QStringLiteral("Enables or disables the address bar functionality."), true);
    cbEnableFilterFunctionality =
        checkBox("cbEnableFilterFunctionality", QStringLiteral("Enable Filter Functionality"),
                 QStringLiteral(
                     "Enables or disables user accessible filter functionality, making it possible to prevent the user "
                     "from changing any filter when running Qt Assistant."),
                 true);
    cbEnableFullTextSearchFallback =
        checkBox("cbEnableFullTextSearchFallback", QStringLiteral("Enable Full Text Search Fallback"),
                 QStringLiteral(
                     "Enables or disables the ability to fallback and use the full text search if a keyword cannot be "
                     "found in the index."),
                 true);

    auto* config = new QFormLayout;
    config->addRow(captionFor(QStringLiteral("Title:"), edTitle), edTitle);
    config->addRow(captionFor(QStringLiteral("Icon:"), edIcon), edIcon);
    config->addRow(captionFor(QStringLiteral("About Menu Text:"), edAboutMenuText), edAboutMenuText);
    config->addRow(captionFor(QStringLiteral("About Dialog Text:"), edAboutDialogText), edAboutDialogText);
    config->addRow(captionFor(QStringLiteral("Start Page URL:"), edStartPageUrl), edStartPageUrl);
    config->addRow(captionFor(QStringLiteral("Home Page URL:"), edHomePageUrl), edHomePageUrl);
    config->addRow(captionFor(QStringLiteral("Cache Directory:"), edCacheDirectory), edCacheDirectory);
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
    tab->setObjectName(QStringLiteral("tabConfig"));
    EdQtHelpGenerator = elipsisEdit("EdQtHelpGenerator", QString());
    EdQtHelpGenerator->setReadOnly(true);
    cbUseQhelpgenerator = checkBox(
        "cbUseQhelpgenerator", QStringLiteral("Convert with qhelpgenerator instead of Tarvel's own writer"),
        QStringLiteral("Tarvel writes Qt help files itself, on every processor. Tick this option to extract the "
                       "files and let qhelpgenerator write the Qt help file instead. Collections are always built "
                       "by qhelpgenerator."),
        false);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(captionFor(QStringLiteral("Path to Qt Help Generator (%1):").arg(ToolFileName("qhelpgenerator")),
                                 EdQtHelpGenerator));
    layout->addWidget(EdQtHelpGenerator);
    layout->addWidget(cbUseQhelpgenerator);
    layout->addStretch();
    return tab;
}

void TFrmQTMain::FormCreate()
{
    setAcceptDrops(true);
    const TVersionInfo version = TVersionInfo::Create();
    lbInfo->setText(QString::fromLatin1(kAboutText)
                        .arg(version.FileVersion.left(5).toHtmlEscaped(), version.LegalCopyright.toHtmlEscaped(),
                             QStringLiteral(TARVEL_WEBSITE), QUrl(QStringLiteral(TARVEL_WEBSITE)).host()));

    const StoredSettings stored = ReadStoredSettings(m_services.settingsFile);
    // The search below ~/Qt may take a while: the window stays alive meanwhile.
    EdQtHelpGenerator->setText(
        FindQtHelpGenerator(DefaultGeneratorPlaces(stored.qhelpgenerator), [] { QCoreApplication::processEvents(); }));
    EdQHC->setText(stored.CollectionFile);
    cbUseQhelpgenerator->setChecked(stored.useQhelpgenerator);
    QString projectError;
    const bool projectLoaded = LoadCollectionProject(EdQHC->text(), &projectError);
    // A project that cannot be read does not end the start-up: the stored list
    // is still shown, or the list written back at the end would lose it.
    CollectionFileList list = collectionList();
    if (list.entries().isEmpty()) {
        list.setEntries(stored.CollectionFileList);
        showCollectionList(list);
    }
    CloseRequested = false;
    EnableButtons();
    if (!projectLoaded)
        showMessage(projectError);
}

void TFrmQTMain::FormDestroy()
{
    setAcceptDrops(false);
    StoredSettings s;
    s.qhelpgenerator = EdQtHelpGenerator->text();
    s.CollectionFile = EdQHC->text();
    s.CollectionFileList = collectionList().entries();
    s.useQhelpgenerator = cbUseQhelpgenerator->isChecked();
    WriteStoredSettings(s, m_services.settingsFile);
}

} // namespace tarvel
