#pragma once
// One run of the collection tab's "Create" (or of the batch collection command):
// writes the collection project beside the collection file, runs the help
// generator on it, and opens the new collection in Qt Assistant. Like the
// conversion run it asks its host (RunHost) for everything outside itself.

#include "qthelp/collection/CollectionSettings.h"
#include "qthelp/run/HostedRun.h"

#include <QString>

namespace tarvel {

class CollectionRun : public HostedRun {
public:
    CollectionRun(CollectionSettings settings, RunHost& host);

    // DoCreateCollection with the collection file and list of the settings, Qt
    // Assistant started and failures shown as messages.
    void btnCreateCollectionClick();

    // Writes the project for qhcFile from the settings and FileList (one help
    // file per line) and runs the generator; the collection file is replaced only
    // when the generator succeeded. Then, with ClearMessages, the log is emptied;
    // Assistant's cached copy of the collection is deleted; and unless Silent,
    // Assistant is started on the collection. A failure is a message with
    // ClearMessages, otherwise an error line.
    void DoCreateCollection(const QString& qhcFile, const QString& FileList, bool Silent, bool ClearMessages);

private:
    // Steps that can fail after the checks; false after an error line.
    bool create(const QString& qhcFile, const QString& FileList);

    CollectionSettings m_settings;
};

// The generator of a collection: "qcollectiongenerator" beside the help generator
// when there is one (older Qt), otherwise the help generator itself.
QString CollectionGenerator(const QString& helpGenerator);

// Qt Assistant beside the help generator, else in the running Qt's binaries
// folder (Debian keeps the generator in libexec and Assistant in bin); empty when
// there is none.
QString FindAssistant(const QString& helpGenerator);

// Where Qt Assistant keeps its copy of the collection file qhcFile:
// <generic data folder>/QtProject/Assistant/<file name of qhcFile>; empty when
// the data folder is not known.
QString AssistantCachedCollection(const QString& qhcFile);

} // namespace tarvel
