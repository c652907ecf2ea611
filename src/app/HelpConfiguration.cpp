#include "app/HelpConfiguration.h"

#include "chm/CHMReader.h"
#include "qthelp/names/QtHelpNameRules.h"
#include "util/CodePages.h"
#include "util/Paths.h"
#include "util/StringList.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QStringDecoder>

#include <exception>
#include <optional>

namespace tarvel {

namespace {

const QString kConfigFile = QStringLiteral("qthelp.config.txt");
const QString kDefaultVirtualFolder = QStringLiteral("doc");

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

// Blanks become ".", ".", digits, ASCII letters and "_" stay, every other
// character is dropped; then, because qhelpgenerator takes only host names, runs
// of dots become one, dots at both ends go and every part between dots is cut
// to the 63 characters a host name's label may have.
QString hostNameFrom(const QString& text)
{
    constexpr qsizetype kMaxLabel = 63;
    QString filtered;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ')
            filtered += u'.';
        else if (u == u'.' || u == u'_' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z')
                 || (u >= u'a' && u <= u'z'))
            filtered += c;
    }
    QStringList labels;
    for (const QString& label : filtered.split(u'.', Qt::SkipEmptyParts))
        labels << label.left(kMaxLabel);
    return labels.join(u'.');
}

} // namespace

QString MakeNamespace(const QString& title, const QString& fileName)
{
    QString nameSpace = hostNameFrom(title);
    if (!NamespaceProblem(nameSpace).isEmpty())
        nameSpace = hostNameFrom(ExtractFileBaseName(fileName));
    if (!NamespaceProblem(nameSpace).isEmpty()) {
        // Assistant refuses a second help file with the namespace of one it has,
        // so help files whose names give nothing still get names of their own.
        const QByteArray name = ExtractFileName(fileName).toUtf8();
        nameSpace = QStringLiteral("chm.")
                    + QString::fromLatin1(QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex().left(8));
    }
    return nameSpace;
}

void ApplyHelpConfigurationText(const QString& text, ConversionSettings& s)
{
    TStringList lines;
    lines.setText(text);
    const auto value = [&](const QString& key) -> std::optional<QString> {
        for (const auto& e : lines.entries()) {
            const qsizetype eq = e.text.indexOf(u'=');
            if (eq >= 0 && QString::compare(e.text.left(eq), key, Qt::CaseInsensitive) == 0)
                return e.text.mid(eq + 1);
        }
        return std::nullopt;
    };
    s.edNamespace = value(QStringLiteral("NAMESPACE")).value_or(QString());
    // qhelpgenerator refuses an empty virtual folder: without the key, the folder
    // a help file without configuration gets.
    s.edVirtualFolder = value(QStringLiteral("VIRTUALFOLDER")).value_or(kDefaultVirtualFolder);
    s.edCustomFilterName = value(QStringLiteral("CUSTOMFILTERNAME")).value_or(QString());
    s.edCustomFilterAttributes = value(QStringLiteral("CUSTOMFILTERATTRIBUTES")).value_or(QString());
}

bool LoadHelpConfiguration(ConversionSettings& s)
{
    if (!QFileInfo(s.edCHM).isFile())
        return false;
    TCHMReader reader;
    reader.OpenFile(s.edCHM);
    return ApplyHelpConfiguration(reader, s);
}

bool ApplyHelpConfiguration(TCHMReader& reader, ConversionSettings& s)
{
    try {
        if (reader.FileExists(kConfigFile)) {
            ApplyHelpConfigurationText(decodeConfiguration(reader.GetFile(kConfigFile), reader.CodePage()), s);
            return true;
        } else {
            s.edNamespace = MakeNamespace(reader.Title(), reader.Filename());
            s.edVirtualFolder = kDefaultVirtualFolder;
            s.edCustomFilterName = reader.Title();
            s.edCustomFilterAttributes = LowerAscii(ExtractFileBaseName(reader.Filename()));
        }
    } catch (const std::exception&) {
        // The fields keep what was set before the error.
    }
    return false;
}

} // namespace tarvel
