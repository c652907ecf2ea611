// TCHMReader: the help file's metadata ("#SYSTEM", "#STRINGS") and window
// definitions ("#WINDOWS").

#include "chm/CHMReader.h"

#include "chm/SystemInfo.h"
#include "util/CodePages.h"
#include "util/Paths.h"

namespace tarvel {

bool TCHMReader::ReadSystemInfo()
{
    fBaseHHC.clear();
    fBaseHHK.clear();
    fTitle.clear();
    fMainWindow.clear();
    fDefaultTopic.clear();
    fDisplayFont = "MS Sans Serif,8,0";
    fLangID = 1033;

    // Without the string pool, window strings read as empty. Kept while the
    // windows are read.
    fStrings = ReadIfListed(QStringLiteral("#STRINGS")).value_or(QByteArray());

    SystemRecords records;
    if (const auto system = ReadIfListed(QStringLiteral("#SYSTEM")))
        ReadSystemRecords(*system, records);
    fBaseHHC = records.baseHHC;
    fBaseHHK = records.baseHHK;
    fMainWindow = records.mainWindow;
    if (!records.displayFont.isEmpty())
        fDisplayFont = records.displayFont;
    if (records.hasLocale) {
        fLCID = records.lcid != 0 ? records.lcid : SystemDefaultLCID();
        fLangID = static_cast<quint16>(fLCID & 0xFFFF);
        fCodePage = static_cast<quint16>(CodePageFromLCID(fLCID));
        fCharset = static_cast<quint16>(CharsetFromCodePage(fCodePage));
        fDBCS = records.dbcs;
        fFTS = records.fullTextSearch;
        fHasKLinks = records.hasKLinks;
        fHasALinks = records.hasALinks;
    }

    ReadWindows();
    // Only the context map reads the pool again; a pool of tens of megabytes
    // must not stay in memory through a whole conversion for it.
    fStrings = QByteArray();

    // Sitemaps that neither the system data nor the main window name: the first
    // listed file with the extension.
    for (const auto& entry : fFileList.entries()) {
        if (!fBaseHHC.isEmpty() && !fBaseHHK.isEmpty())
            break;
        const QString ext = LowerAscii(ExtractFileExt(entry.text, kChmDelims));
        if (fBaseHHC.isEmpty() && ext == u".hhc")
            fBaseHHC = AnsiValue(entry.text);
        else if (fBaseHHK.isEmpty() && ext == u".hhk")
            fBaseHHK = AnsiValue(entry.text);
    }

    fTitle = WideValue(records.title);
    fDefaultTopic = WideValue(records.defaultTopic);
    const qsizetype zero = records.defaultTopic.indexOf('\0');
    m_defaultTopicBytes = zero < 0 ? records.defaultTopic : records.defaultTopic.left(zero);
    return true;
}

void TCHMReader::ReadWindows()
{
    fWindows.Clear();
    if (const auto windows = ReadIfListed(QStringLiteral("#WINDOWS")))
        ReadWindowDefinitions(*windows, fStrings, WideValue(fMainWindow), Codec(), fBaseHHC, fBaseHHK, fWindows,
                              &m_notes);
}

} // namespace tarvel
