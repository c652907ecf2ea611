/*
 * Opens a compiled help file's container, builds the tree of its storage names and lists every
 * file with the bytes its section can supply. After that, files are found by internal path and can
 * be read whole, copied to a device or passed in pieces to a callback. Opening refuses a help with
 * no listed file, one whose files add up to far more than their section, and one whose metadata
 * cannot be read. It also records notes about names it left out. Lookups throw ECHMFileError, and
 * the query helpers turn that into false, -1 or a position that sorts last.
 */
#include "chm/CHMReader.h"

#include "chm/container/Container.h"
#include "chm/container/StorageTree.h"
#include "chm/container/ByteSource.h"
#include "util/LogQuote.h"
#include "util/Paths.h"

#include <QIODevice>

#include <limits>

namespace tarvel {

namespace {

// A line about files left out names this many of them.
constexpr qsizetype kShownLeftOutNames = 5;

// Splits an internal path into the names to open, as the file-name functions of
// the help system do: each step takes the text after the last "\" or ":" and keeps
// what stands before that character, a ":" included, for the next step. There is
// one more component than there are "\" characters, so "a:b\c" opens b\c, a leading
// "\" gives an empty first component and a path written with "/" is one name.
QStringList SplitInternalPath(const QString& path)
{
    const qsizetype count = path.count(u'\\') + 1;
    QStringList parts;
    QString rest = path;
    // For "a:b\c", count is 2. The first step stops at "\", takes "c" and leaves "a:b". The second
    // step stops at ":", takes "b" and leaves "a:". The result is ["b", "c"].
    for (qsizetype k = 0; k < count; ++k) {
        qsizetype p = rest.size() - 1;
        while (p >= 0 && rest.at(p) != u'\\' && rest.at(p) != u':')
            --p;
        parts.prepend(rest.mid(p + 1));
        if (p < 0)
            rest.clear();
        else
            rest.truncate(rest.at(p) == u':' ? p + 1 : p);
    }
    return parts;
}

// The name's extension, lower-cased, is ".txt". (A name ending so has its last
// "." four characters from the end, with no "\" or ":" after it.)
bool hasTextExtension(const QString& name)
{
    // Only the last four characters are compared, so "A.TXT" and ".txt" alone both match.
    return name.size() >= 4 && LowerAscii(name.right(4)) == u".txt";
}

// Sizes come from the help file's directory: a sum of them must not overflow.
qint64 AddSizes(qint64 a, qint64 b)
{
    // The sum saturates instead of wrapping. A huge listed total therefore stays at the maximum
    // and still exceeds any allowed bound.
    return a > std::numeric_limits<qint64>::max() - b ? std::numeric_limits<qint64>::max() : a + b;
}

} // namespace

TCHMReader::TCHMReader() = default;

TCHMReader::~TCHMReader()
{
    // Destruction releases the tree and the container through CloseFile.
    CloseFile();
}

bool TCHMReader::OpenFile(const QString& aFilename)
{
    auto source = std::make_unique<chm::FileSource>();
    QString why;
    if (!source->open(aFilename, &why)) {
        // A failed open of a new file still closes any help that was open before it, so the reader
        // never keeps the old file after a failed call.
        if (!fFilename.isEmpty())
            CloseFile();
        m_errorMessage = why;
        return false;
    }
    return OpenFile(std::move(source), aFilename);
}

bool TCHMReader::OpenFile(std::unique_ptr<chm::ByteSource> source, const QString& aFilename)
{
    // The message and notes are reset on each open, so they describe only this file.
    m_errorMessage.clear();
    m_notes.clear();
    try {
        // CloseFile runs only when a file was open, and it empties the lists that this open
        // rebuilds.
        if (!fFilename.isEmpty())
            CloseFile();
        fFilename = aFilename;
        fFilenameW = aFilename;

        QString why;
        chm::ContainerOptions options;
        // A spill folder set before opening is handed to the container. SetSpillFolder forwards
        // later changes to an open container.
        options.spillFolder = m_spillFolder;
        m_container = chm::Container::open(std::move(source), &why, options);
        if (!m_container) {
            m_errorMessage = why;
            return false;
        }
        m_tree = std::make_unique<chm::StorageTree>(m_container->entries());
        // With seven names left out, the note gives 7, the first five names quoted, and ", ..."
        // after them.
        if (const QStringList& leftOut = m_tree->leftOut(); !leftOut.isEmpty()) {
            QStringList shown;
            for (qsizetype i = 0; i < leftOut.size() && i < kShownLeftOutNames; ++i)
                shown << u'"' + QuoteForLog(leftOut[i]) + u'"';
            m_notes << QStringLiteral("Files left out because their names lead outside the help file, to no name or "
                                      "to the name of another file: %1 (%2%3)")
                           .arg(leftOut.size())
                           .arg(shown.join(QStringLiteral(", ")),
                                leftOut.size() > shown.size() ? QStringLiteral(", ...") : QString());
        }
        m_textFiles.clear();
        // The per-section totals restart at zero for each file, since ReadFileList only adds to
        // them.
        m_sectionBytes.fill(0);
        ReadFileList(QString(), chm::StorageTree::kRoot);
        fFileList.Squeeze();
        // Nothing to convert or show: the help is damaged, and saying so is the
        // only honest answer (its first damage says why).
        if (fFileList.Count() == 0) {
            // The container's first recorded problem, if it has one, is appended in parentheses as
            // the reason.
            const QStringList& damage = m_container->problems();
            m_errorMessage = QStringLiteral("its directory lists no file")
                             + (damage.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(damage.first()));
            return false;
        }
        // The overlap is checked before the metadata, so a help whose entries overlap is refused
        // without reading any further.
        if (const QString overlap = OverlapProblem(); !overlap.isEmpty()) {
            m_errorMessage = overlap;
            return false;
        }
        if (!ReadSystemInfo()) {
            m_errorMessage = QStringLiteral("its metadata cannot be read");
            return false;
        }
        // Popup identifiers are byte strings in the help file's code page, which
        // is known only now.
        for (const QString& path : std::as_const(m_textFiles))
            ReadTextPopups(path);
        return true;
    } catch (const std::exception& e) {
        m_errorMessage = QString::fromUtf8(e.what());
    } catch (...) {
        m_errorMessage = QStringLiteral("it cannot be read");
    }
    return false;
}

QStringList TCHMReader::LeftOutFiles() const
{
    return m_tree ? m_tree->leftOut() : QStringList();
}

QString TCHMReader::OverlapProblem()
{
    // A section may list twice its own length plus kMaxOverlapSlack. In the message the listed
    // total is rounded down to whole MB and the length is rounded up: 45,500,000 listed bytes show
    // as 45 MB, and a length of 10,000,001 shows as 11 MB.
    for (qint64 section = 0; section < qint64(m_sectionBytes.size()); ++section) {
        const qint64 length = m_container->sectionLength(section);
        const qint64 allowed = AddSizes(AddSizes(length, length), kMaxOverlapSlack);
        const qint64 listed = m_sectionBytes[size_t(section)];
        if (listed > allowed)
            return QStringLiteral("its files add up to %1 MB, but the section that holds them has %2 MB: its entries "
                                  "overlap, and extracting them would write the same bytes over and over")
                .arg(listed / 1000000)
                .arg((length + 999999) / 1000000);
    }
    return QString();
}

void TCHMReader::CloseFile()
{
    // Only the lists, the name and the handles are cleared. The error message and notes stay for
    // the caller to read.
    fStrings.clear();
    fWindows.Clear();
    fFileList.Clear();
    m_textFiles.clear();
    fFilename.clear();
    m_tree.reset();
    m_container.reset();
}

void TCHMReader::ReadFileList(const QString& Prefix, int Storage)
{
    // Storages are walked depth first, and each path is built from the names of its parents joined
    // by "\". Unnamed nodes are skipped, and so is everything below them.
    for (int index : m_tree->node(Storage).children) {
        const chm::StorageTree::Node& element = m_tree->node(index);
        if (element.name.isEmpty())
            continue;
        if (element.isStorage) {
            ReadFileList(Prefix + element.name + u'\\', index);
            continue;
        }
        const QString path = Prefix + element.name;
        const chm::DirectoryEntry& entry = m_container->entries()[static_cast<size_t>(element.entry)];
        // Counted at what its section can hold: a length past the end of the file
        // or the section cannot be read anyway, and must not look like data.
        const qint64 size = m_container->readableLength(entry);
        fFileList.AddObject(path, size);
        // Files in other sections are listed but not totalled, so OverlapProblem judges only
        // sections 0 and 1.
        if (entry.section == 0 || entry.section == 1)
            m_sectionBytes[size_t(entry.section)] = AddSizes(m_sectionBytes[size_t(entry.section)], size);
        if (hasTextExtension(element.name))
            m_textFiles << path;
    }
}

const chm::DirectoryEntry& TCHMReader::FindEntry(const QString& aFile) const
{
    // Without an open container, every lookup throws, just as it does for a missing file.
    if (!m_container)
        throw ECHMFileError(
            QStringLiteral("Cannot read \"%1\": no help file is open").arg(QuoteForLog(aFile)).toStdString());
    const auto walk = [this](const QStringList& parts) {
        int node = chm::StorageTree::kRoot;
        for (qsizetype k = 0; k < parts.size() && node >= 0; ++k) {
            const bool last = k + 1 == parts.size();
            // An empty component, such as one from a leading "\" or a doubled "\\", ends the walk
            // at -1. Every component but the last is looked up with true as child's third
            // argument.
            node = parts[k].isEmpty() ? -1 : m_tree->child(node, parts[k], !last);
        }
        return node;
    };
    // Inside the container ":" is an ordinary character, so a name as it is listed
    // ("a:b.htm") opens first; the file-name split would make it "b.htm".
    int node = walk(aFile.split(u'\\'));
    // For "x:y\z", the first walk looks for storage "x:y". If that fails, SplitInternalPath gives
    // ["y", "z"], and the second walk looks for storage "y" and file "z".
    if (node < 0)
        node = walk(SplitInternalPath(aFile));
    if (node < 0)
        throw ECHMFileError(QStringLiteral("Cannot read \"%1\" from %2: there is no such file in the help file")
                                .arg(QuoteForLog(aFile), QuoteForLog(fFilenameW))
                                .toStdString());
    return m_container->entries()[static_cast<size_t>(m_tree->node(node).entry)];
}

const chm::DirectoryEntry& TCHMReader::FindReadableEntry(const QString& aFile) const
{
    const chm::DirectoryEntry& entry = FindEntry(aFile);
    const qint64 readable = m_container->readableLength(entry);
    // A file whose stated length runs past what its section holds is refused here, so no reader
    // gets a short file that passes for a whole one. FindEntry alone, as StoragePosition and
    // StatedLength use it, does not check this.
    if (readable < entry.length)
        throw ECHMFileError(QStringLiteral("Cannot read \"%1\" from %2: it runs past the end of its section (%3 of "
                                           "its %4 bytes are there)")
                                .arg(QuoteForLog(aFile), QuoteForLog(fFilenameW))
                                .arg(readable)
                                .arg(entry.length)
                                .toStdString());
    return entry;
}

QByteArray TCHMReader::GetFile(const QString& aFile) const
{
    const chm::DirectoryEntry& entry = FindReadableEntry(aFile);
    // Files above kMaxFileInMemory have to go through CopyFileTo or ReadFilePieces, which pass the
    // bytes on as they are decoded.
    if (entry.length > kMaxFileInMemory)
        throw ECHMFileError(
            QStringLiteral("Cannot read \"%1\" from %2: at %3 bytes it is too large to be held in memory")
                .arg(QuoteForLog(aFile), QuoteForLog(fFilenameW))
                .arg(entry.length)
                .toStdString());
    QByteArray bytes;
    QString why;
    if (!m_container->read(entry, bytes, &why))
        throw ECHMFileError(QStringLiteral("Cannot read \"%1\" from %2: %3")
                                .arg(QuoteForLog(aFile), QuoteForLog(fFilenameW), why)
                                .toStdString());
    return bytes;
}

bool TCHMReader::FileExists(const QString& aFile) const
{
    try {
        // An empty file counts as absent here, and so does any read failure.
        return !GetFile(aFile).isEmpty();
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<QByteArray> TCHMReader::ReadIfListed(const QString& aFile, QString* why) const
{
    // A name that is not in the file list is refused before any lookup, so the fallback split of
    // FindEntry does not widen what this function reads.
    if (fFileList.IndexOf(aFile) < 0) {
        if (why)
            *why = QStringLiteral("\"%1\" is not listed in the help file").arg(QuoteForLog(aFile));
        return std::nullopt;
    }
    try {
        return GetFile(aFile);
    } catch (const ECHMFileError& e) {
        if (why)
            *why = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

bool TCHMReader::CopyFileTo(const QString& aFile, QIODevice& target) const
{
    const chm::DirectoryEntry& entry = FindReadableEntry(aFile);
    bool written = true;
    const auto write = [&target, &written](const char* data, qint64 size) {
        // A short write makes the callback return false, which stops the read early.
        written = target.write(data, size) == size;
        return written;
    };
    QString why;
    const bool read = m_container->read(entry, write, &why);
    // A write failure wins over a read error. The caller gets false and can ask the device why,
    // while a read error with every write done throws.
    if (!written)
        return false;
    if (!read)
        throw ECHMFileError(QStringLiteral("Cannot read \"%1\" from %2: %3")
                                .arg(QuoteForLog(aFile), QuoteForLog(fFilenameW), why)
                                .toStdString());
    return true;
}

bool TCHMReader::ReadFilePieces(const QString& aFile, const std::function<bool(const char*, qint64)>& sink) const
{
    const chm::DirectoryEntry& entry = FindReadableEntry(aFile);
    QString why;
    bool stopped = false;
    const bool read = m_container->read(
        entry,
        [&](const char* data, qint64 size) {
            // A false from the sink stops the read without an exception, and the call then returns
            // false.
            stopped = !sink(data, size);
            return !stopped;
        },
        &why);
    // Only a failure that the sink did not cause throws.
    if (!read && !stopped)
        throw ECHMFileError(QStringLiteral("Cannot read \"%1\" from %2: %3")
                                .arg(QuoteForLog(aFile), QuoteForLog(fFilenameW), why)
                                .toStdString());
    return read;
}

std::pair<qint64, qint64> TCHMReader::StoragePosition(const QString& aFile) const
{
    constexpr qint64 kLast = std::numeric_limits<qint64>::max();
    try {
        const chm::DirectoryEntry& entry = FindEntry(aFile);
        return {entry.section, entry.offset};
    } catch (const ECHMFileError&) {
        // An unknown file gets the largest position, so it sorts after every file that is found.
        // This is how chminfo's extraction order places such files.
        return {kLast, kLast};
    }
}

qint64 TCHMReader::StatedLength(const QString& aFile) const
{
    try {
        return FindEntry(aFile).length;
    } catch (const ECHMFileError&) {
        // -1 tells a missing file apart from an empty one. The stated length may be more than its
        // section can supply.
        return -1;
    }
}

void TCHMReader::SetSpillFolder(const QString& folder)
{
    m_spillFolder = folder;
    // An open container takes the folder at once; otherwise the folder takes effect at the next
    // open.
    if (m_container)
        m_container->setSpillFolder(folder);
}

void TCHMReader::LimitSpill(qint64 moreBytes)
{
    // Without an open container the limit is dropped, not kept for a later open.
    if (m_container)
        m_container->limitSpill(moreBytes);
}

int TCHMReader::FilterFiles(const QString& Filter, TStringList& List) const
{
    int added = 0;
    for (const auto& e : fFileList.entries()) {
        // Filter is searched as text, so with ".htm;.html" a file "A.HTM" gives ".htm" and is
        // added. List is appended to, never cleared, and the count covers only this call's
        // additions.
        const QString ext = LowerAscii(ExtractFileExt(e.text, kChmDelims));
        if (!ext.isEmpty() && Filter.contains(ext)) {
            List.AddObject(e.text, e.object);
            ++added;
        }
    }
    return added;
}

} // namespace tarvel
