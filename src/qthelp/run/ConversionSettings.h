#pragma once
// The inputs of one conversion: the window fills them from its controls when
// Convert is pressed, the batch entry from the command line. Field names follow
// the window's controls.

#include <QString>

namespace tarvel {

struct ConversionSettings {
    QString edCHM;             // source .chm
    QString EdQCH;             // output .qch
    QString EdQtHelpGenerator; // path of qhelpgenerator
    QString edNamespace;
    QString edVirtualFolder;
    QString edCustomFilterName;
    QString edCustomFilterAttributes;
    bool cbCreateInlineCSS = true; // rewrite pages, lower-case file names
    bool cbKeepTemp = false;       // keep the temporary folder
    QString LogFileName;           // batch log file; empty: standard output
};

} // namespace tarvel
