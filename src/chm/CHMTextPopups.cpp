// TCHMReader: the popup topics of the help file's plain-text popup files.

#include "chm/CHMReader.h"

namespace tarvel {

void TCHMReader::ReadTextPopups(const QString& path)
{
    const QByteArray bytes = GetFile(path);
    if (IsTextPopupFile(bytes))
        ReadTextPopupTopics(bytes, [this](const QByteArray& b) { return WideValue(b); }, fTextPopups);
}

} // namespace tarvel
