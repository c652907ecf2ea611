// NOT YET BUILT: the reading of the help file's metadata ("#STRINGS", "#SYSTEM",
// "#WINDOWS") replaces this file. Until then OpenFile finds no metadata and
// treats the step as done.

#include "chm/CHMReader.h"

namespace tarvel {

bool TCHMReader::ReadSystemInfo()
{
    return true;
}

} // namespace tarvel
