#include "app/HelpConfiguration.h"

#include "chm/CHMReader.h"
#include "util/CodePages.h"
#include "util/Paths.h"
#include "util/StringList.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <exception>

namespace tarvel {

namespace {

const QString kConfigFile = QStringLiteral("qthelp.config.txt");

// By byte-order mark (UTF-8, UTF-16); without one in the help file's code page.
QString decodeConfiguration(const QByteArray& bytes, int codePage)
{
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        if (*bom == QStringConverter::Utf8 || *bom == QStringConverter::Utf16LE || *bom == QStringConverter::Utf16BE) {
            QStringDecoder decoder(*bom);
            return decoder.decode(bytes);
        }
    }
    return DecodeCodePage(bytes, codePage);
}

} // namespace

QString MakeNamespace(const QString& title, const QString& fileName)
{
    QString result;
    for (const QChar c : title) {
        const char16_t u = c.unicode();
        if (u == u' ')
            result += u'.';
        else if (u == u'.' || u == u'_' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z')
                 || (u >= u'a' && u <= u'z'))
            result += c;
    }
    if (result.isEmpty())
        result = ExtractFileBaseName(fileName);
    // One left-to-right pass that does not rescan its own output: "..." gives "..".
    QString out;
    for (qsizetype i = 0; i < result.size(); ++i) {
        out += result[i];
        if (result[i] == u'.' && i + 1 < result.size() && result[i + 1] == u'.')
            ++i;
    }
    return out;
}

void ApplyHelpConfigurationText(const QString& text, ConversionSettings& s)
{
    TStringList lines;
    lines.setText(text);
    const auto value = [&](const QString& key) {
        for (const auto& e : lines.entries()) {
            const qsizetype eq = e.text.indexOf(u'=');
            if (eq >= 0 && QString::compare(e.text.left(eq), key, Qt::CaseInsensitive) == 0)
                return e.text.mid(eq + 1);
        }
        return QString();
    };
    s.edNamespace = value(QStringLiteral("NAMESPACE"));
    s.edVirtualFolder = value(QStringLiteral("VIRTUALFOLDER"));
    s.edCustomFilterName = value(QStringLiteral("CUSTOMFILTERNAME"));
    s.edCustomFilterAttributes = value(QStringLiteral("CUSTOMFILTERATTRIBUTES"));
}

void LoadHelpConfiguration(ConversionSettings& s)
{
    if (!QFileInfo(s.edCHM).isFile())
        return;
    try {
        TCHMReader reader;
        reader.OpenFile(s.edCHM);
        if (reader.FileExists(kConfigFile)) {
            ApplyHelpConfigurationText(decodeConfiguration(reader.GetFile(kConfigFile), reader.CodePage()), s);
        } else {
            s.edNamespace = MakeNamespace(reader.Title(), reader.Filename());
            s.edVirtualFolder = QStringLiteral("doc");
            s.edCustomFilterName = reader.Title();
            s.edCustomFilterAttributes = LowerAscii(ExtractFileBaseName(reader.Filename()));
        }
    } catch (const std::exception&) {
        // The fields keep what was set before the error.
    }
}

} // namespace tarvel
