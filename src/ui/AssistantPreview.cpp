#include "ui/AssistantPreview.h"

#include "qthelp/run/CollectionRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEngineCore>
#include <QStandardPaths>

namespace tarvel {

QString PreviewCollectionPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
           + QStringLiteral("/tarvel/tarvel-preview.qhc");
}

bool PreparePreviewCollection(const QString& collection, const QString& qch, QString* error)
{
    const auto fail = [&](const QString& why) {
        *error = QStringLiteral("Cannot show \"%1\" in Qt Assistant: %2").arg(qch, why);
        return false;
    };
    if (!QFileInfo(qch).isFile())
        return fail(QStringLiteral("the file does not exist"));
    if (!QDir().mkpath(QFileInfo(collection).absolutePath()))
        return fail(QStringLiteral("cannot create the folder %1").arg(QFileInfo(collection).absolutePath()));
    {
        QHelpEngineCore engine(collection);
        engine.setReadOnly(false);
        if (!engine.setupData())
            return fail(engine.error());
        for (const QString& nameSpace : engine.registeredDocumentations())
            engine.unregisterDocumentation(nameSpace);
        if (!engine.registerDocumentation(QFileInfo(qch).absoluteFilePath()))
            return fail(engine.error());
    }
    // Assistant works on its own copy of a collection once it has opened it.
    const QString cached = AssistantCachedCollection(collection);
    if (!cached.isEmpty() && QFileInfo(cached).isFile())
        QFile::remove(cached);
    return true;
}

} // namespace tarvel
