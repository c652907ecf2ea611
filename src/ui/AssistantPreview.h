#pragma once
// Shows a finished Qt help file in Qt Assistant. Assistant opens collections, not
// help files; registering the file into the user's own collection would change
// it for good, and an older file of the same namespace there would win. So the
// file is registered, alone, into a collection of Tarvel's own.

#include <QString>

namespace tarvel {

// Where that collection lives: tarvel/tarvel-preview.qhc in the user's cache
// folder (~/.cache).
QString PreviewCollectionPath();

// Makes the collection at collection hold qch and nothing else, and deletes
// Assistant's copy of it, so that Assistant reads the new one. False with the
// reason in error.
bool PreparePreviewCollection(const QString& collection, const QString& qch, QString* error);

// The address of the first page of the Qt help file's contents
// ("qthelp://namespace/folder/page.htm"), for Assistant to open it; empty when
// the file has no contents or cannot be read.
QString FirstContentsPage(const QString& qch);

} // namespace tarvel
