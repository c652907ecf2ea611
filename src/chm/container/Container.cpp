/*
 * Opens a container from a byte source by reading its header and directory, then serves entry
 * reads: section 0 bytes come straight from the source after the content offset, and section 1
 * bytes come through a CompressedSection built on the first call that needs it. Opening that
 * section reads the control data, reset table and span info as section 0 system files, cuts the
 * claimed length to what the compressed bytes could expand to, and hands it the offset and length
 * of every section 1 entry. One mutex guards the opening, the spill settings and the per-entry
 * first-read flags; the section pointer is fetched under it but used after it is released.
 */
#include "chm/container/Container.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace tarvel::chm {

namespace {
const char kContentName[] = "::DataSpace/Storage/MSCompressed/Content";
const char kControlName[] = "::DataSpace/Storage/MSCompressed/ControlData";
const char kSpanInfoName[] = "::DataSpace/Storage/MSCompressed/SpanInfo";
const char kResetTableName[] =
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";
} // namespace

std::unique_ptr<Container> Container::open(std::unique_ptr<ByteSource> source, QString* error,
                                           const ContainerOptions& options)
{
    std::unique_ptr<Container> c(new Container);
    c->m_source = std::move(source);
    c->m_options = options;
    if (!ReadItsfHeader(*c->m_source, c->m_header, error)
        || !ReadDirectory(*c->m_source, c->m_header, c->m_directory, error))
        return nullptr;
    // Below version 3 the header's content offset is replaced by the end of the directory's chunk
    // area, and every section 0 read is relative to it.
    if (c->m_header.version < 3)
        c->m_header.contentOffset = c->m_directory.chunkAreaEnd;
    return c;
}

const DirectoryEntry* Container::findSystemEntry(const char* name) const
{
    // The first entry with an exactly matching name wins; a later duplicate is never found.
    for (const DirectoryEntry& e : m_directory.entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

bool Container::readStored(qint64 offset, qint64 length, QByteArray& out, QString* error)
{
    const qint64 room = m_source->size() - m_header.contentOffset;
    // Compares without adding offset and length, so huge values cannot overflow: with room 1000,
    // offset 900 and length 200 fail because 200 > 100. If the content offset lies past the file's
    // end, room is negative and every read fails.
    if (offset < 0 || length < 0 || offset > room || length > room - offset) {
        *error = QStringLiteral("its data lies past the end of the file");
        return false;
    }
    bool ok = false;
    out = m_source->read(m_header.contentOffset + offset, length, &ok);
    if (!ok)
        *error = QStringLiteral("reading the help file failed");
    return ok;
}

bool Container::readStored(qint64 offset, qint64 length, const Sink& sink, QString* error)
{
    const qint64 room = m_source->size() - m_header.contentOffset;
    if (offset < 0 || length < 0 || offset > room || length > room - offset) {
        *error = QStringLiteral("its data lies past the end of the file");
        return false;
    }
    constexpr qint64 kPiece = 256 * 1024;
    // One buffer is reused for every piece and sized to the smaller of length and 256 KiB, so a
    // 10-byte entry allocates 10 bytes and a 1 MiB entry takes four passes.
    QByteArray piece(static_cast<qsizetype>(std::min(length, kPiece)), Qt::Uninitialized);
    for (qint64 done = 0; done < length;) {
        const qint64 n = std::min(length - done, kPiece);
        if (!m_source->readAt(m_header.contentOffset + offset + done, piece.data(), n)) {
            *error = QStringLiteral("reading the help file failed");
            return false;
        }
        // Pieces already handed on stay with the sink when it stops the read.
        if (!sink(piece.constData(), n)) {
            *error = QStringLiteral("its bytes could not be passed on");
            return false;
        }
        done += n;
    }
    return true;
}

bool Container::readSystemFile(const char* name, QByteArray& out, QString* error)
{
    const DirectoryEntry* e = findSystemEntry(name);
    // A system file must lie in section 0; one listed in another section counts as missing.
    if (!e || e->section != 0) {
        *error = QStringLiteral("%1 is missing").arg(QLatin1String(name));
        return false;
    }
    return readStored(e->offset, e->length, out, error);
}

CompressedSection* Container::section1()
{
    const std::lock_guard<std::mutex> guard(m_section1Lock);
    return m_section1.get();
}

qint64 Container::framesDecoded()
{
    CompressedSection* section = section1();
    return section ? section->framesDecoded() : 0;
}

qint64 Container::spilledBytes()
{
    CompressedSection* section = section1();
    return section ? section->spilledBytes() : 0;
}

bool Container::openCompressedSection(QString* error)
{
    const std::lock_guard<std::mutex> guard(m_section1Lock);
    // The first attempt's outcome is kept: later calls return it without retrying, with an empty
    // message after a success.
    if (m_section1Tried) {
        *error = m_section1Error;
        return m_section1 != nullptr;
    }
    m_section1Tried = true;
    const auto fail = [&](const QString& why) {
        m_section1Error = QStringLiteral("the compressed section cannot be read: ") + why;
        *error = m_section1Error;
        return false;
    };

    const DirectoryEntry* content = findSystemEntry(kContentName);
    if (!content || content->section != 0)
        return fail(QStringLiteral("its content is missing"));
    // Only the offset is checked here; a length running past the file is cut at the next step
    // instead of failing.
    if (content->offset < 0 || content->offset > m_source->size() - m_header.contentOffset)
        return fail(QStringLiteral("its content lies past the end of the file"));
    const qint64 start = m_header.contentOffset + content->offset;
    // A file cut short keeps the frames whose data is still there.
    const qint64 end = start + std::min(content->length, m_source->size() - start);

    QByteArray bytes;
    QString why;
    LzxParameters params;
    if (!readSystemFile(kControlName, bytes, &why) || !ParseControlData(bytes, params, &why))
        return fail(why);

    ResetTable table;
    qint64 length = -1;
    // The reset table is optional: when it cannot be read or parsed, or gives a negative length,
    // the length comes from the span info instead, with an empty table.
    if (readSystemFile(kResetTableName, bytes, &why) && ParseResetTable(bytes, table, &why))
        length = table.uncompressedLength;
    else
        table = ResetTable{};
    if (length < 0) {
        if (!readSystemFile(kSpanInfoName, bytes, &why) || !ParseSpanInfo(bytes, length, &why))
            return fail(why);
    }
    // More than the compressed bytes can hold is a damaged length: the section is
    // read only as far as they can reach, and the files beyond fail.
    const qint64 compressed = end - start;
    // Guards the multiply: above max / 1030 it would overflow, so carry saturates at the qint64
    // maximum; 1000 compressed bytes carry 1,030,000.
    const qint64 carry = compressed > std::numeric_limits<qint64>::max() / kMaxExpansion
                             ? std::numeric_limits<qint64>::max()
                             : compressed * kMaxExpansion;
    m_section1Compressed = compressed;
    // Only a cut length is recorded, which is what makes checkCompressed reject entries past the
    // new end.
    if (length > carry) {
        m_section1Claimed = length;
        length = carry;
    }
    std::vector<std::pair<qint64, qint64>> files;
    for (const DirectoryEntry& e : m_directory.entries)
        if (e.section == 1)
            files.emplace_back(e.offset, e.length);
    CompressedSection::Options options;
    options.cacheBudget = m_options.frameCacheBytes;
    options.workers = m_options.decodeThreads;
    options.spillFolder = m_options.spillFolder;
    m_section1 = std::make_unique<CompressedSection>(m_source.get(), start, end, params, std::move(table), length,
                                                     files, options);
    // A limit set before the section existed is applied now; after this, limitSpill passes
    // straight to the section.
    if (m_spillLimit >= 0)
        m_section1->limitSpill(m_spillLimit);
    m_readOnce.assign(m_directory.entries.size(), false);
    return true;
}

void Container::setSpillFolder(const QString& folder)
{
    const std::lock_guard<std::mutex> guard(m_section1Lock);
    m_options.spillFolder = folder;
    if (m_section1)
        m_section1->setSpillFolder(folder);
}

void Container::limitSpill(qint64 moreBytes)
{
    const std::lock_guard<std::mutex> guard(m_section1Lock);
    if (m_section1)
        m_section1->limitSpill(moreBytes);
    else
        m_spillLimit = std::max<qint64>(0, moreBytes);
}

bool Container::checkCompressed(const DirectoryEntry& entry, QString* error)
{
    // The section exists here because both read overloads open it first and the && stops on
    // failure. Entries are checked only when the length was cut; otherwise the section's own read
    // rejects a range outside it.
    const qint64 length = section1()->length();
    if (m_section1Claimed >= 0
        && (entry.offset < 0 || entry.length < 0 || entry.offset > length || entry.length > length - entry.offset)) {
        *error = QStringLiteral("the compressed section claims %1 bytes, more than its %2 compressed bytes can hold")
                     .arg(m_section1Claimed)
                     .arg(m_section1Compressed);
        return false;
    }
    return true;
}

bool Container::firstRead(const DirectoryEntry& entry)
{
    const DirectoryEntry* first = m_directory.entries.data();
    const std::less<const DirectoryEntry*> before;
    // std::less orders any two pointers, so an entry that is not an element of this directory,
    // such as a copy, is refused without an unspecified comparison.
    if (before(&entry, first) || !before(&entry, first + m_directory.entries.size()))
        return false;
    const auto index = static_cast<size_t>(&entry - first);
    const std::lock_guard<std::mutex> guard(m_section1Lock);
    // Before the section opens m_readOnce is empty, so nothing counts as a first read yet.
    if (index >= m_readOnce.size() || m_readOnce[index])
        return false;
    m_readOnce[index] = true;
    return true;
}

qint64 Container::sectionLength(qint64 section)
{
    // A content offset past the file's end gives 0, not a negative length.
    if (section == 0)
        return std::max<qint64>(0, m_source->size() - m_header.contentOffset);
    QString ignored;
    // The opening error is dropped: a section that cannot be opened holds 0 bytes.
    if (section == 1 && openCompressedSection(&ignored))
        return section1()->length();
    return 0;
}

qint64 Container::readableLength(const DirectoryEntry& entry)
{
    if (entry.length <= 0 || entry.offset < 0)
        return 0;
    const qint64 length = sectionLength(entry.section);
    if (entry.offset >= length)
        return 0;
    // With a section length of 1000, offset 900 and length 300 give 100.
    return std::min(entry.length, length - entry.offset);
}

bool Container::read(const DirectoryEntry& entry, const Sink& sink, QString* error)
{
    // An empty entry succeeds before its section is checked, even for an unknown section.
    if (entry.length == 0)
        return true;
    if (entry.section == 0)
        return readStored(entry.offset, entry.length, sink, error);
    if (entry.section != 1) {
        *error = QStringLiteral("it is stored in unknown section %1").arg(entry.section);
        return false;
    }
    // The entry is marked as read before the section reads it, so a failed read still uses up its
    // first read.
    return openCompressedSection(error) && checkCompressed(entry, error)
           && section1()->read(entry.offset, entry.length, sink, error, firstRead(entry));
}

bool Container::read(const DirectoryEntry& entry, QByteArray& out, QString* error)
{
    out.clear();
    if (entry.length == 0)
        return true;
    if (entry.section == 0)
        return readStored(entry.offset, entry.length, out, error);
    if (entry.section != 1) {
        *error = QStringLiteral("it is stored in unknown section %1").arg(entry.section);
        return false;
    }
    if (!openCompressedSection(error) || !checkCompressed(entry, error)
        || !section1()->read(entry.offset, entry.length, out, error, firstRead(entry))) {
        // Bytes appended before a failure are dropped, so the caller never sees a partial entry.
        out.clear();
        return false;
    }
    return true;
}

} // namespace tarvel::chm
