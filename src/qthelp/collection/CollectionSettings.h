#pragma once
// The inputs of a help collection: the window fills them from its collection tab,
// the batch entry from the command line, LoadCollectionProject from a .qhcp.
// Field names follow the window's controls.

#include <QString>
#include <QStringList>

namespace tarvel {

struct CollectionSettings {
    QString EdQHC;                 // the collection file (.qhc) to produce
    QStringList lbCollectionFiles; // the .qch files, normally relative to EdQHC's folder
    QString EdQtHelpGenerator;     // path of qhelpgenerator
    QString edTitle;
    QString edIcon;
    QString edAboutMenuText;
    QString edAboutDialogText; // a text file shown in Assistant's About box
    QString edStartPageUrl;
    QString edHomePageUrl;
    QString edCacheDirectory;
    bool cbEnableDocumentationManager = true;
    bool cbEnableAddressBar = true;
    bool cbEnableFilterFunctionality = true;
    bool cbEnableFullTextSearchFallback = true;
};

} // namespace tarvel
