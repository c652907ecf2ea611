/*
 * Registers one Qt help file, alone, into a collection of its own and finds the page Assistant
 * should open first. PreparePreviewCollection creates the collection's folder, opens the
 * collection with a writable help engine, unregisters every namespace in it, registers the file,
 * and then deletes Assistant's cached copy. Each failure returns false, with a sentence naming the
 * help file in error. FirstContentsPage opens the help file itself through SQLite, reads its first
 * namespace and folder, and walks the stored contents until an entry with a reference appears. The
 * two functions share no state.
 */
#include "ui/AssistantPreview.h"

#include "qthelp/run/CollectionRun.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEngineCore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace tarvel {

QString PreviewCollectionPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
           + QStringLiteral("/tarvel/tarvel-preview.qhc");
}

bool PreparePreviewCollection(const QString& collection, const QString& qch, QString* error)
{
    // error is dereferenced on every failure, so callers must pass a non-null pointer.
    const auto fail = [&](const QString& why) {
        *error = QStringLiteral("Cannot show \"%1\" in Qt Assistant: %2").arg(qch, why);
        return false;
    };
    if (!QFileInfo(qch).isFile())
        return fail(QStringLiteral("the file does not exist"));
    if (!QDir().mkpath(QFileInfo(collection).absolutePath()))
        return fail(QStringLiteral("cannot create the folder %1").arg(QFileInfo(collection).absolutePath()));
    {
        // The engine exists only inside this block, so it is destroyed before the cached copy is
        // removed and true is returned.
        QHelpEngineCore engine(collection);
        engine.setReadOnly(false);
        if (!engine.setupData())
            return fail(engine.error());
        for (const QString& nameSpace : engine.registeredDocumentations())
            engine.unregisterDocumentation(nameSpace);
        // It is registered by absolute path, so the collection finds the file whatever the current
        // folder is later.
        if (!engine.registerDocumentation(QFileInfo(qch).absoluteFilePath()))
            return fail(engine.error());
    }
    // Assistant works on its own copy of a collection once it has opened it.
    const QString cached = AssistantCachedCollection(collection);
    if (!cached.isEmpty() && QFileInfo(cached).isFile())
        QFile::remove(cached);
    return true;
}

QString FirstContentsPage(const QString& qch)
{
    QString page;
    const QString connection = QStringLiteral("tarvel-first-contents-page");
    {
        // A named connection keeps this query apart from the application's default connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(qch);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            QString nameSpace;
            QString folder;
            // The namespace with the lowest Id is used; if none is found, no page is returned.
            if (q.exec(QStringLiteral("SELECT Name FROM NamespaceTable ORDER BY Id LIMIT 1")) && q.next())
                nameSpace = q.value(0).toString();
            if (q.exec(QStringLiteral("SELECT Name FROM FolderTable WHERE Id=1")) && q.next())
                folder = q.value(0).toString();
            // The contents are a big-endian stream of (depth, reference, title) in
            // pre-order; the first entry that leads somewhere is the start.
            if (!nameSpace.isEmpty() && q.exec(QStringLiteral("SELECT Data FROM ContentsTable ORDER BY Id"))) {
                while (page.isEmpty() && q.next()) {
                    const QByteArray data = q.value(0).toByteArray();
                    QDataStream stream(data);
                    stream.setByteOrder(QDataStream::BigEndian);
                    while (!stream.atEnd() && stream.status() == QDataStream::Ok) {
                        qint32 depth = 0;
                        QString ref;
                        QString title;
                        stream >> depth >> ref >> title;
                        // An entry with an empty reference leads nowhere and is skipped; its depth
                        // is read but never used.
                        if (stream.status() == QDataStream::Ok && !ref.isEmpty()) {
                            page = QStringLiteral("qthelp://%1/%2/%3").arg(nameSpace, folder, ref);
                            break;
                        }
                    }
                }
            }
        }
    }
    // Qt requires every QSqlDatabase handle on a connection to be gone before removeDatabase,
    // which is why db lives in the inner block.
    QSqlDatabase::removeDatabase(connection);
    return page;
}

} // namespace tarvel
