#include "app/SettingsStore.h"

#include "util/StringList.h"

#include <QSettings>

#include <memory>

namespace tarvel {

namespace {

std::unique_ptr<QSettings> openSettings(const QString& settingsFile)
{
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
    return list.Text().replace(QStringLiteral("\r\n"), QStringLiteral(";"));
}

QStringList DecodeCollectionFileList(const QString& stored)
{
    TStringList list;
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
    s.useQhelpgenerator = settings->value(QStringLiteral("UseQhelpgenerator"), false).toBool();
    return s;
}

void WriteStoredSettings(const StoredSettings& s, const QString& settingsFile)
{
    const auto settings = openSettings(settingsFile);
    settings->setValue(QStringLiteral("qhelpgenerator"), s.qhelpgenerator);
    settings->setValue(QStringLiteral("CollectionFile"), s.CollectionFile);
    settings->setValue(QStringLiteral("CollectionFileList"), EncodeCollectionFileList(s.CollectionFileList));
    settings->setValue(QStringLiteral("UseQhelpgenerator"), s.useQhelpgenerator);
    settings->sync();
}

} // namespace tarvel
