#pragma once
// An open help-file container: its directory and the reading of any entry's bytes
// from section 0 (stored) or section 1 (LZX-compressed).

#include "chm/container/CompressedSection.h"
#include "chm/container/Directory.h"

#include <memory>

namespace tarvel::chm {

struct ContainerOptions {
    // Decoded frames kept in memory; more go to a temporary file.
    qint64 frameCacheBytes = 24 * 1024 * 1024;
    // Threads decoding the compressed section ahead of the reads; 0 decodes on the
    // reading thread.
    int decodeThreads = 2;
};

class Container {
public:
    // Reads the header and the directory; null with a message when the source is
    // not a container whose directory can be read.
    static std::unique_ptr<Container> open(std::unique_ptr<ByteSource> source, QString* error,
                                           const ContainerOptions& options = {});

    const ItsfHeader& header() const { return m_header; }
    const std::vector<DirectoryEntry>& entries() const { return m_directory.entries; }
    // Damage in the directory that was stepped over.
    const QStringList& problems() const { return m_directory.problems; }

    // The entry's bytes; false with a message when they cannot be read.
    bool read(const DirectoryEntry& entry, QByteArray& out, QString* error);

    // Frames decoded so far (none when nothing compressed was read).
    qint64 framesDecoded() const { return m_section1 ? m_section1->framesDecoded() : 0; }

private:
    Container() = default;
    const DirectoryEntry* findSystemEntry(const char* name) const;
    bool readStored(qint64 offset, qint64 length, QByteArray& out, QString* error);
    bool readSystemFile(const char* name, QByteArray& out, QString* error);
    bool openCompressedSection(QString* error);

    std::unique_ptr<ByteSource> m_source;
    ContainerOptions m_options;
    ItsfHeader m_header;
    Directory m_directory;
    std::unique_ptr<CompressedSection> m_section1;
    std::vector<bool> m_readOnce;   // per entry: its compressed bytes were read
    bool m_section1Tried = false;
    QString m_section1Error;
};

} // namespace tarvel::chm
