// NOT YET BUILT: the reading of text popups from the help file's ".txt" files
// replaces this file. Until then no popup topics are collected.

#include "chm/CHMReader.h"

namespace tarvel {

void TCHMReader::ReadTextPopups(const QString& path)
{
    Q_UNUSED(path);
}

} // namespace tarvel
