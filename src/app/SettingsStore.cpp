/*
 * Keeps the settings between runs in QSettings, either in a given INI file or in the per-user
 * place for the organisation and application names. Each read or write opens its own QSettings
 * object. The collection list becomes one string: the line breaks of a string list's text are
 * turned into ";", and reading reverses this. Remembered help fields are stored as an indexed
 * array capped at kMaxRememberedHelpFiles. Chooser folders are stored as a group with one key per
 * chooser name.
 */
#include "app/SettingsStore.h"

#include "util/StringList.h"

#include <QSettings>

#include <memory>

namespace tarvel {

namespace {

const QString kHelpFields = QStringLiteral("HelpFields");
const QString kChooserFolders = QStringLiteral("ChooserFolders");

std::unique_ptr<QSettings> openSettings(const QString& settingsFile)
{
    // A non-empty path is opened as an INI file, so tests can use a file of their own. Otherwise
    // the organisation and application names pick the platform's default place and format.
    if (!settingsFile.isEmpty())
        return std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
    // ~/.config/BRELLIN/Tarvel.conf
    return std::make_unique<QSettings>(QStringLiteral("BRELLIN"), QStringLiteral("Tarvel"));
}

} // namespace

QString EncodeCollectionFileList(const QStringList& entries)
{
    TStringList list;
    for (const QString& e : entries)
        list.Add(e);
    // The "\r\n" breaks between the entries of the list's text become ";", so the stored value
    // holds no line break.
    return list.Text().replace(QStringLiteral("\r\n"), QStringLiteral(";"));
}

QStringList DecodeCollectionFileList(const QString& stored)
{
    TStringList list;
    // The string is copied before replace because stored is const. "a.qch;b.qch;" becomes two
    // lines of text, and the list's own text parsing decides what an empty last part yields.
    list.setText(QString(stored).replace(u';', QStringLiteral("\r\n")));
    QStringList out;
    for (const auto& e : list.entries())
        out << e.text;
    return out;
}

StoredSettings ReadStoredSettings(const QString& settingsFile)
{
    const auto settings = openSettings(settingsFile);
    StoredSettings s;
    s.qhelpgenerator = settings->value(QStringLiteral("qhelpgenerator")).toString();
    s.CollectionFile = settings->value(QStringLiteral("CollectionFile")).toString();
    s.CollectionFileList = DecodeCollectionFileList(settings->value(QStringLiteral("CollectionFileList")).toString());
    // The defaults for missing keys (false here, true for RewritePages and MergeHelpFiles) match
    // the struct's initialisers, so a first run behaves like a fresh StoredSettings.
    s.useQhelpgenerator = settings->value(QStringLiteral("UseQhelpgenerator"), false).toBool();
    s.lastHelpFile = settings->value(QStringLiteral("LastHelpFile")).toString();
    s.lastOutputFile = settings->value(QStringLiteral("LastOutputFile")).toString();
    s.outputFolder = settings->value(QStringLiteral("OutputFolder")).toString();
    s.rewritePages = settings->value(QStringLiteral("RewritePages"), true).toBool();
    s.outputFormat = settings->value(QStringLiteral("OutputFormat")).toString();
    s.mergeHelpFiles = settings->value(QStringLiteral("MergeHelpFiles"), true).toBool();
    s.windowGeometry = settings->value(QStringLiteral("WindowGeometry")).toByteArray();

    const int count = settings->beginReadArray(kHelpFields);
    // Reading stops at the cap even when the file holds more rows: 60 stored rows give the first
    // 50. Rows without a help file are dropped because the path is the key, and they do not count
    // toward the cap.
    for (int i = 0; i < count && s.helpFields.size() < kMaxRememberedHelpFiles; ++i) {
        settings->setArrayIndex(i);
        RememberedHelpFields f;
        f.helpFile = settings->value(QStringLiteral("helpFile")).toString();
        f.edNamespace = settings->value(QStringLiteral("namespace")).toString();
        f.edVirtualFolder = settings->value(QStringLiteral("virtualFolder")).toString();
        f.edCustomFilterName = settings->value(QStringLiteral("customFilterName")).toString();
        f.edCustomFilterAttributes = settings->value(QStringLiteral("customFilterAttributes")).toString();
        if (!f.helpFile.isEmpty())
            s.helpFields << f;
    }
    settings->endArray();

    settings->beginGroup(kChooserFolders);
    // Inside the group each child key is a chooser's name and its value that chooser's folder.
    for (const QString& chooser : settings->childKeys())
        s.chooserFolders.insert(chooser, settings->value(chooser).toString());
    settings->endGroup();
    return s;
}

void WriteStoredSettings(const StoredSettings& s, const QString& settingsFile)
{
    const auto settings = openSettings(settingsFile);
    settings->setValue(QStringLiteral("qhelpgenerator"), s.qhelpgenerator);
    settings->setValue(QStringLiteral("CollectionFile"), s.CollectionFile);
    settings->setValue(QStringLiteral("CollectionFileList"), EncodeCollectionFileList(s.CollectionFileList));
    settings->setValue(QStringLiteral("UseQhelpgenerator"), s.useQhelpgenerator);
    settings->setValue(QStringLiteral("LastHelpFile"), s.lastHelpFile);
    settings->setValue(QStringLiteral("LastOutputFile"), s.lastOutputFile);
    settings->setValue(QStringLiteral("OutputFolder"), s.outputFolder);
    settings->setValue(QStringLiteral("RewritePages"), s.rewritePages);
    settings->setValue(QStringLiteral("OutputFormat"), s.outputFormat);
    settings->setValue(QStringLiteral("MergeHelpFiles"), s.mergeHelpFiles);
    // An empty geometry leaves the stored one in place rather than clearing it.
    if (!s.windowGeometry.isEmpty())
        settings->setValue(QStringLiteral("WindowGeometry"), s.windowGeometry);

    // The array is removed first. Without this, writing 3 rows over 5 stored ones would leave rows
    // 4 and 5 behind as stale keys.
    settings->remove(kHelpFields);
    settings->beginWriteArray(kHelpFields);
    // The same cap as on reading, so at most 50 rows are written whatever the list holds.
    for (qsizetype i = 0; i < s.helpFields.size() && i < kMaxRememberedHelpFiles; ++i) {
        const RememberedHelpFields& f = s.helpFields[i];
        settings->setArrayIndex(int(i));
        settings->setValue(QStringLiteral("helpFile"), f.helpFile);
        settings->setValue(QStringLiteral("namespace"), f.edNamespace);
        settings->setValue(QStringLiteral("virtualFolder"), f.edVirtualFolder);
        settings->setValue(QStringLiteral("customFilterName"), f.edCustomFilterName);
        settings->setValue(QStringLiteral("customFilterAttributes"), f.edCustomFilterAttributes);
    }
    settings->endArray();

    // Removing the group first makes choosers that are no longer in the map, or whose folder is
    // now empty, disappear from the file.
    settings->remove(kChooserFolders);
    settings->beginGroup(kChooserFolders);
    for (auto it = s.chooserFolders.cbegin(); it != s.chooserFolders.cend(); ++it)
        if (!it.value().isEmpty())
            settings->setValue(it.key(), it.value());
    settings->endGroup();
    // sync writes to storage now instead of relying on the object's destruction when the function
    // returns.
    settings->sync();
}

} // namespace tarvel
