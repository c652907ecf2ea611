/*
 * Fills the version record from the build's macros and fixed names. Company name, trademark and
 * comments stay empty.
 */
#include "app/VersionInfo.h"

#include "BuildInfo.h"

namespace tarvel {

TVersionInfo TVersionInfo::Create()
{
    TVersionInfo v;
    v.FileDescription = QStringLiteral("Converts compiled HTML Help files into Qt help files");
    v.FileVersion = QStringLiteral(TARVEL_VERSION_FULL);
    v.InternalName = QStringLiteral("tarvel");
    v.LegalCopyright = QStringLiteral(TARVEL_COPYRIGHT);
    v.OriginalFileName = QStringLiteral("tarvel");
    v.ProductName = QStringLiteral("Tarvel");
    v.ProductVersion = QStringLiteral(TARVEL_VERSION);
    return v;
}

} // namespace tarvel
