#pragma once
// The program's version strings, taken from the build.

#include <QString>

namespace tarvel {

struct TVersionInfo {
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTradeMark;
    QString OriginalFileName;
    QString ProductName;
    QString ProductVersion;
    QString Comments;

    // The values of the running build; values the build does not set are empty.
    static TVersionInfo Create();
};

} // namespace tarvel
