// TCHMReader: the help file's metadata and the conversions of its byte strings.

#include "chm/CHMReader.h"

#include "chm/SystemInfo.h"
#include "util/CodePages.h"
#include "util/Paths.h"

namespace tarvel {

QString TCHMReader::WideValue(const QByteArray& S) const
{
    // The text ends at the first zero byte, as a C string does.
    const qsizetype zero = S.indexOf('\0');
    return DecodeCodePage(zero < 0 ? S : S.left(zero), fCodePage);
}

QByteArray TCHMReader::AnsiValue(const QString& S) const
{
    return EncodeCodePage(S, fCodePage);
}

bool TCHMReader::ReadSystemInfo()
{
    fBaseHHC.clear();
    fBaseHHK.clear();
    fTitle.clear();
    fMainWindow.clear();
    fDefaultTopic.clear();
    fDisplayFont = "MS Sans Serif,8,0";
    fLangID = 1033;

    if (fFileList.IndexOf(QStringLiteral("#STRINGS")) >= 0) {
        try {
            fStrings = GetFile(QStringLiteral("#STRINGS"));
        } catch (const ECHMFileError&) {
            // Without the string pool, window strings read as empty.
        }
    }

    SystemRecords records;
    if (fFileList.IndexOf(QStringLiteral("#SYSTEM")) >= 0) {
        try {
            ReadSystemRecords(GetFile(QStringLiteral("#SYSTEM")), records);
        } catch (const ECHMFileError&) {
        }
    }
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
    return true;
}

void TCHMReader::ReadWindows()
{
    fWindows.Clear();
    if (fFileList.IndexOf(QStringLiteral("#WINDOWS")) < 0)
        return;
    QByteArray windows;
    try {
        windows = GetFile(QStringLiteral("#WINDOWS"));
    } catch (const ECHMFileError&) {
        return;
    }
    ReadWindowDefinitions(windows, fStrings, WideValue(fMainWindow), [this](const QByteArray& b) { return WideValue(b); },
                          fBaseHHC, fBaseHHK, fWindows);
}

} // namespace tarvel
