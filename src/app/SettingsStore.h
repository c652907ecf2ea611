#pragma once
// The values kept between interactive runs: the generator path, the collection
// file and the collection's list of Qt help files, and the writer choice; and
// what the window remembers of the user's work: the last help and output files,
// the Qt help fields typed for a help file, the last folder of each file chooser.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace tarvel {

// The four Qt help fields as the user left them for one help file.
struct RememberedHelpFields {
    QString helpFile; // the help file's absolute path, the key
    QString edNamespace;
    QString edVirtualFolder;
    QString edCustomFilterName;
    QString edCustomFilterAttributes;
};

// Help files whose fields are remembered; the oldest beyond it are forgotten.
inline constexpr qsizetype kMaxRememberedHelpFiles = 50;

struct StoredSettings {
    QString qhelpgenerator;
    QString CollectionFile;
    QStringList CollectionFileList;
    // The options tab's choice of Qt's generator for conversions ("UseQhelpgenerator").
    bool useQhelpgenerator = false;

    QString lastHelpFile;   // "LastHelpFile": the convert tab's help file
    QString lastOutputFile; // "LastOutputFile": and its output
    // "HelpFields": the fields typed per help file, the most recent first.
    QList<RememberedHelpFields> helpFields;
    // "ChooserFolders/<chooser>": the folder each file chooser was last closed in.
    QMap<QString, QString> chooserFolders;
    // "OutputFolder": the folder the user chose for outputs, away from their help
    // files; empty: each output goes beside its help file.
    QString outputFolder;
    // "RewritePages" and "MergeHelpFiles": the convert tab's two options.
    bool rewritePages = true;
    bool mergeHelpFiles = true;
    // "OutputFormat": the word of the format chosen for outputs ("qch",
    // "docset"); empty: the first format.
    QString outputFormat;
    // "WindowGeometry": the window's size, and its place where the platform
    // lets a program place its window (QWidget::saveGeometry).
    QByteArray windowGeometry;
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
