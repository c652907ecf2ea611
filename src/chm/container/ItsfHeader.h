#pragma once
// The file header of a help-file container ("ITSF", versions 2 and 3): where the
// directory and the content of section 0 lie.

#include "chm/container/ByteSource.h"

namespace tarvel::chm {

struct ItsfHeader {
    quint32 version = 0;
    quint32 lcid = 0;
    qint64 directoryOffset = 0; // the directory header ("ITSP") and its chunks
    qint64 directoryLength = 0;
    qint64 contentOffset = 0; // section 0 data; version 2 files derive it from the directory
};

// False with a message when the source does not start with a usable header. The
// second GUID is not checked: some writers repeat the first one there.
bool ReadItsfHeader(ByteSource& source, ItsfHeader& out, QString* error);

} // namespace tarvel::chm
