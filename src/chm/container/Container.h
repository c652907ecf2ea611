#pragma once
// An open help-file container: its directory and the reading of any entry's bytes
// from section 0 (stored) or section 1 (LZX-compressed).

#include "chm/container/CompressedSection.h"
#include "chm/container/Directory.h"

#include <memory>
#include <mutex>

namespace tarvel::chm {

struct ContainerOptions {
    // Decoded frames kept in memory; more go to a temporary file.
    qint64 frameCacheBytes = 8 * 1024 * 1024;
    // Threads decoding the compressed section ahead of the reads; 0 decodes on the
    // reading thread.
    int decodeThreads = 2;
    // Folder of the temporary file for decoded frames; empty: the system's.
    QString spillFolder;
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

    // readableLength, sectionLength, read, framesDecoded and spilledBytes may be
    // called from any number of threads at once, with limitSpill and
    // setSpillFolder too; the compressed section opens on the first of them that
    // needs it.
    //
    // How many bytes the section can hold from the entry's offset on, at most
    // its length: the bytes of it that can be read. Section 0 ends with the file,
    // section 1 with what its compressed bytes can decode to; an entry of another
    // section, or of a section that cannot be read, holds none.
    qint64 readableLength(const DirectoryEntry& entry);
    // The length of a section as readableLength counts it.
    qint64 sectionLength(qint64 section);

    // The entry's bytes; false with a message when they cannot be read.
    bool read(const DirectoryEntry& entry, QByteArray& out, QString* error);
    // The entry's bytes handed to sink piece by piece (a few KiB to a frame at a
    // time), so that an entry of any size passes through little memory. False with
    // a message when they cannot be read or the sink returned false.
    using Sink = CompressedSection::Sink;
    bool read(const DirectoryEntry& entry, const Sink& sink, QString* error);

    // Frames decoded so far (none when nothing compressed was read).
    qint64 framesDecoded();
    // At most this many more bytes of decoded frames go to the temporary file; by
    // default half the space free in its folder.
    void limitSpill(qint64 moreBytes);
    // Where decoded frames go from now on, unless some went to a file already.
    void setSpillFolder(const QString& folder);
    qint64 spilledBytes();

    // An LZX match of 257 bytes costs at least two bits (its symbol and its length
    // each take one), so compressed data decodes to at most about 1,028 times its
    // size. A section that claims more is damaged.
    static constexpr qint64 kMaxExpansion = 1030;

private:
    Container() = default;
    const DirectoryEntry* findSystemEntry(const char* name) const;
    bool readStored(qint64 offset, qint64 length, QByteArray& out, QString* error);
    bool readStored(qint64 offset, qint64 length, const Sink& sink, QString* error);
    // The entry lies in the compressed section as far as its length can be trusted;
    // false with a message otherwise.
    bool checkCompressed(const DirectoryEntry& entry, QString* error);
    // True the first time an entry of this directory is read (a copy made elsewhere
    // does not count).
    bool firstRead(const DirectoryEntry& entry);
    bool readSystemFile(const char* name, QByteArray& out, QString* error);
    bool openCompressedSection(QString* error);
    // The compressed section once opened, else null (which m_section1Error explains).
    CompressedSection* section1();

    std::unique_ptr<ByteSource> m_source;
    ContainerOptions m_options;
    ItsfHeader m_header;
    Directory m_directory;
    // Guards the opening of the compressed section and the fields below it.
    mutable std::mutex m_section1Lock;
    std::unique_ptr<CompressedSection> m_section1;
    std::vector<bool> m_readOnce; // per entry: a read of its compressed bytes began
    bool m_section1Tried = false;
    QString m_section1Error;
    qint64 m_section1Claimed = -1; // the length the section claims, when more than it can hold
    qint64 m_section1Compressed = 0;
    qint64 m_spillLimit = -1; // set before the section was opened
};

} // namespace tarvel::chm
