#pragma once
// The values kept between interactive runs: the generator path, the collection
// file and the collection's list of Qt help files, and the writer choice.

#include <QString>
#include <QStringList>

namespace tarvel {

struct StoredSettings {
    QString qhelpgenerator;
    QString CollectionFile;
    QStringList CollectionFileList;
    // The options tab's choice of Qt's generator for conversions ("UseQhelpgenerator").
    bool useQhelpgenerator = false;
};

// The list is stored as its entries each followed by ";" (a.qch;b.qch;).
QString EncodeCollectionFileList(const QStringList& entries);
// Every ";" ends an entry; line breaks do too; a trailing empty part gives none.
QStringList DecodeCollectionFileList(const QString& stored);

// Reads and writes the user's settings file (organisation "BRELLIN", application
// "Tarvel"); settingsFile overrides its location (tests).
StoredSettings ReadStoredSettings(const QString& settingsFile = QString());
void WriteStoredSettings(const StoredSettings& s, const QString& settingsFile = QString());

} // namespace tarvel
