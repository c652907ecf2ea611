// TFrmQTMain: start-up and shut-down with the stored settings, and what the
// window remembers of the user's work between sessions: the last help file and
// output, the Qt help fields typed for each help file, the folder of each file
// chooser.

#include "ui/MainWindow.h"

#include "app/GeneratorDiscovery.h"
#include "app/HelpConfiguration.h"
#include "app/VersionInfo.h"
#include "BuildInfo.h"
#include "qthelp/collection/CollectionFileList.h"
#include "ui/ElipsisEdit.h"
#include "util/Paths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include <memory>

namespace tarvel {

namespace {

// The about label; %1 the first five characters of the file version, %2 the copyright.
const char* const kAboutText =
    "<p style=\"font-size:14pt\"><b>Tarvel %1</b></p>"
    "<p style=\"font-size:11pt\">Brought to you by the makers of <b>Quennet</b>, an authoring tool for "
    "help files, user manuals and technical documentation.</p>"
    "<p style=\"font-size:11pt\">%2<br>Free software under the GNU General Public License, version 3 or "
    "later.</p>"
    "<p style=\"font-size:11pt\"><b>Web:</b><br><a href=\"%3\">%4</a></p>";

bool sameFields(const RememberedHelpFields& a, const RememberedHelpFields& b)
{
    return a.edNamespace == b.edNamespace && a.edVirtualFolder == b.edVirtualFolder
           && a.edCustomFilterName == b.edCustomFilterName && a.edCustomFilterAttributes == b.edCustomFilterAttributes;
}

} // namespace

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
    m_helpFields = stored.helpFields;
    m_chooserFolders = stored.chooserFolders;
    m_outputFolder = stored.outputFolder;
    cbCreateInlineCSS->setChecked(stored.rewritePages);
    cbMergeHelpFiles->setChecked(stored.mergeHelpFiles);
    if (stored.windowGeometry.isEmpty() || !restoreGeometry(stored.windowGeometry)) {
        // The first start: the usual size, wider when a larger desktop font needs
        // it for the tabs' captions, where that fits the screen; else as much of
        // the screen as the desktop leaves free (at scale factor 2 a 1600 by 1000
        // screen holds 800 by 500 of the window's pixels).
        const QSize wanted(qMax(kDefaultWindowSize.width(), sizeHint().width() + 8), kDefaultWindowSize.height());
        if (const QScreen* display = screen()) {
            const QSize room = display->availableGeometry().size() - QSize(16, 48); // the frame
            resize(wanted.boundedTo(room).expandedTo(minimumSizeHint()));
        }
    }
    QString projectError;
    const bool projectLoaded = LoadCollectionProject(EdQHC->text(), &projectError);
    // A project that cannot be read does not end the start-up: the stored list
    // is still shown, or the list written back at the end would lose it.
    CollectionFileList list = collectionList();
    if (list.entries().isEmpty()) {
        list.setEntries(stored.CollectionFileList);
        showCollectionList(list);
    }

    // The format chosen last; an output named in another format chooses that one.
    for (const OutputFormat& format : OutputFormats())
        if (stored.outputFormat == QLatin1String(format.word)) {
            cbOutputFormat->setCurrentIndex(qMax(0, cbOutputFormat->findData(QString::fromLatin1(format.extension))));
            break;
        }

    // The convert tab as it was left: the help file with its fields, and the output.
    if (!stored.lastHelpFile.isEmpty()) {
        edCHM->setText(stored.lastHelpFile);
        m_takenHelpFile = stored.lastHelpFile;
        LoadHelpConfiguration();
        showHelpFileProblem();
    }
    setOutput(stored.lastOutputFile);

    CloseRequested = false;
    EnableButtons();
    if (!projectLoaded)
        showMessage(projectError);
}

void TFrmQTMain::FormDestroy()
{
    setAcceptDrops(false);
    rememberHelpFields();
    StoredSettings s;
    s.qhelpgenerator = EdQtHelpGenerator->text();
    s.CollectionFile = EdQHC->text();
    s.CollectionFileList = collectionList().entries();
    s.useQhelpgenerator = cbUseQhelpgenerator->isChecked();
    s.lastHelpFile = edCHM->text();
    s.lastOutputFile = EdQCH->text();
    s.helpFields = m_helpFields;
    s.chooserFolders = m_chooserFolders;
    s.outputFolder = m_outputFolder;
    s.rewritePages = cbCreateInlineCSS->isChecked();
    s.mergeHelpFiles = cbMergeHelpFiles->isChecked();
    s.outputFormat = QLatin1String(outputFormat().word);
    s.windowGeometry = saveGeometry();
    WriteStoredSettings(s, m_services.settingsFile);
}

void TFrmQTMain::LoadHelpConfiguration()
{
    ConversionSettings s = settingsFromControls();
    m_helpDefaults.reset();
    // A help file that is not there gives no fields: those of the help before
    // would be taken for its own.
    if (!QFileInfo(s.edCHM).isFile()) {
        for (QLineEdit* field : {edNamespace, edVirtualFolder, edCustomFilterName, edCustomFilterAttributes})
            field->clear();
        return;
    }
    m_helpHasOwnConfiguration = tarvel::LoadHelpConfiguration(s);
    const QString key = QFileInfo(s.edCHM).absoluteFilePath();
    m_helpDefaults =
        RememberedHelpFields{key, s.edNamespace, s.edVirtualFolder, s.edCustomFilterName, s.edCustomFilterAttributes};
    // What the user typed for this help file last time, unless the help's own
    // configuration file says what its fields are.
    RememberedHelpFields fields = *m_helpDefaults;
    if (!m_helpHasOwnConfiguration) {
        for (const RememberedHelpFields& r : std::as_const(m_helpFields))
            if (r.helpFile == key) {
                fields = r;
                break;
            }
    }
    edNamespace->setText(fields.edNamespace);
    edVirtualFolder->setText(fields.edVirtualFolder);
    edCustomFilterName->setText(fields.edCustomFilterName);
    edCustomFilterAttributes->setText(fields.edCustomFilterAttributes);
}

// Kept only where they differ from what the help file gives by itself, the most
// recent first; fields set back to those are forgotten.
void TFrmQTMain::rememberHelpFields()
{
    if (!m_helpDefaults || m_helpHasOwnConfiguration)
        return;
    const RememberedHelpFields now{m_helpDefaults->helpFile, edNamespace->text(), edVirtualFolder->text(),
                                   edCustomFilterName->text(), edCustomFilterAttributes->text()};
    m_helpFields.removeIf([&](const RememberedHelpFields& r) { return r.helpFile == now.helpFile; });
    if (!sameFields(now, *m_helpDefaults))
        m_helpFields.prepend(now);
    while (m_helpFields.size() > kMaxRememberedHelpFiles)
        m_helpFields.removeLast();
}

QString TFrmQTMain::chooseFile(const QString& key, FileChoice choice, const QString& fieldText, const QString& base)
{
    if (!m_services.chooseFile)
        return QString();
    choice.initial = initialChoice(key, fieldText, base);
    const QString chosen = m_services.chooseFile(this, choice);
    if (!chosen.isEmpty())
        m_chooserFolders.insert(key, QFileInfo(chosen).absolutePath());
    return chosen;
}

QStringList TFrmQTMain::chooseFiles(const QString& key, FileChoice choice, const QString& fieldText,
                                    const QString& base)
{
    if (!m_services.chooseFiles)
        return {};
    choice.multiple = true;
    choice.initial = initialChoice(key, fieldText, base);
    const QStringList chosen = m_services.chooseFiles(this, choice);
    if (!chosen.isEmpty())
        m_chooserFolders.insert(key, QFileInfo(chosen.constFirst()).absolutePath());
    return chosen;
}

QString TFrmQTMain::initialChoice(const QString& key, const QString& fieldText, const QString& base) const
{
    QString initial = fieldText;
    if (!initial.isEmpty() && QFileInfo(initial).isRelative() && !base.isEmpty())
        initial = QDir(base).filePath(initial);
    // Where the field points, if that folder is still there; else where this
    // chooser was last closed, with the field's name preset.
    const QString folder = ExtractFilePath(initial);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        const QString remembered = m_chooserFolders.value(key);
        if (!remembered.isEmpty() && QFileInfo(remembered).isDir()) {
            const QString name = ExtractFileName(initial);
            initial = name.isEmpty() ? remembered : QDir(remembered).filePath(name);
        }
    }
    return initial;
}

} // namespace tarvel
