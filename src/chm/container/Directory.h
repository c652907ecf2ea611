#pragma once
// The container's directory: the "ITSP" header and its listing chunks ("PMGL"),
// giving every entry's name, section, offset and length in directory order.

#include "chm/container/ItsfHeader.h"

#include <QStringList>

#include <vector>

namespace tarvel::chm {

struct DirectoryEntry {
    QByteArray name;    // UTF-8, "/" between levels; "::" names are the container's own
    qint64 section = 0; // 0 uncompressed, 1 compressed
    qint64 offset = 0;
    qint64 length = 0;
};

struct Directory {
    std::vector<DirectoryEntry> entries;
    qint64 chunkAreaEnd = 0; // where the chunks end: the content of version 2 files starts there
    QStringList problems;    // damage that was stepped over
};

// Appends the entries of one listing chunk. False when the chunk is damaged; the
// entries read before the damage are kept.
bool ParseListingChunk(const uchar* chunk, qint64 chunkSize, std::vector<DirectoryEntry>& out);

// Reads the directory header and every listing chunk from the first to the last
// (the chain between chunks and the header's first-chunk field are not trusted;
// Free Pascal's writer names chunk 1 as the first although chunk 0 lists files
// too). Index chunks ("PMGI") are skipped: every entry is held in memory anyway.
// False with a message when there is no usable directory header.
bool ReadDirectory(ByteSource& source, const ItsfHeader& header, Directory& out, QString* error);

} // namespace tarvel::chm
