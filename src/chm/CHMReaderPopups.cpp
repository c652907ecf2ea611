// TCHMReader: the popup topics of the help file's plain-text popup files.

#include "chm/CHMReader.h"

namespace tarvel {

void TCHMReader::ReadTextPopups(const QString& path)
{
    // A popup file that cannot be read leaves the help without its popups, not
    // without its pages.
    const auto bytes = ReadIfListed(path);
    if (bytes && IsTextPopupFile(*bytes))
        ReadTextPopupTopics(*bytes, Codec(), fTextPopups);
}

} // namespace tarvel
