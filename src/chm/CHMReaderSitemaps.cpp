// TCHMReader: the contents and index sitemaps, merged help files included.

#include "chm/CHMReader.h"

#include "chm/HTMLMiniParser.h"
#include "chm/SitemapParser.h"
#include "util/LogQuote.h"
#include "util/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace tarvel {

namespace {

// A chain of merged help files deeper than this, or more merged files read for
// one contents, ends there: real sets merge a handful of helps, and a crafted
// set must not make one conversion open thousands of files (a cycle is refused
// on its own).
constexpr int kMaxMergeDepth = 16;
constexpr int kMaxMergedHelps = 64;

// Help files written on Windows name merged files without regard to case; on
// Linux the name on disk may differ in case from the reference. A folder is
// listed once per contents: thousands of merge entries naming one file in
// another case must not list a folder of thousands of files each time.
QString resolveOnDisk(const QString& path, QHash<QString, QStringList>& listings)
{
    const QFileInfo info(path);
    if (info.exists())
        return QDir::cleanPath(info.absoluteFilePath());
    const QDir dir = info.absoluteDir();
    const QString folder = dir.absolutePath();
    auto listed = listings.find(folder);
    if (listed == listings.end())
        listed = listings.insert(folder, dir.exists() ? dir.entryList(QDir::Files | QDir::Hidden | QDir::System)
                                                      : QStringList());
    for (const QString& name : std::as_const(*listed))
        if (QString::compare(name, info.fileName(), Qt::CaseInsensitive) == 0)
            return QDir::cleanPath(dir.absoluteFilePath(name));
    return QString();
}

} // namespace

using FileIdentity = std::pair<dev_t, ino_t>;

struct TCHMReader::MergeChain {
    // Merged help files lie in the master's folder or below it, by the path
    // that names them and with their links resolved: the folder of the path the
    // master was opened by, as given and itself resolved.
    QString masterFolder;
    QString realMasterFolder;
    QStringList files; // the help files being read, outermost first
    // Device and inode of the help files being read (as files), and of every help
    // file read so far: each is read once, under whatever name (a link,
    // /proc/self/fd/N) it is referred to, and one that merges a help file it is
    // merged by closes a cycle.
    std::vector<FileIdentity> open;
    std::set<FileIdentity> read;
    int loads = 0;
    qint64 leftOutEntries = 0; // past kMaxContentsEntries
    QStringList* notes = nullptr;
    MergedHelpFiles* keep = nullptr; // takes the merged helps' readers, open
    std::function<bool()> mayGoOn;   // the run's question; empty: always on
    // Each merge reference as met, and where it was found on disk (empty: not
    // found); the folders listed for references in another case.
    QHash<QString, QString> onDisk;
    QHash<QString, QStringList> listings;
    // The lines of merged help files left out, each once, in the order first
    // met, with how many merge entries gave it.
    std::vector<std::pair<QString, qint64>> leftOut;
    QHash<QString, size_t> leftOutAt;
};

ContentsEntries TCHMReader::GetContents(const QString& aHHC, bool IncludeMerged, MergedHelpFiles* merged,
                                        const std::function<bool()>& mayGoOn)
{
    ContentsEntries result;
    MergeChain chain;
    const QString master = QFileInfo(fFilename).absoluteFilePath();
    chain.masterFolder = QDir::cleanPath(QFileInfo(master).absolutePath());
    chain.realMasterFolder = QFileInfo(chain.masterFolder).canonicalFilePath();
    chain.files << master;
    chain.notes = &m_notes;
    chain.keep = merged;
    chain.mayGoOn = mayGoOn;
    struct stat st = {};
    if (::stat(QFile::encodeName(master).constData(), &st) == 0) {
        chain.read.insert({st.st_dev, st.st_ino});
        chain.open.push_back({st.st_dev, st.st_ino});
    } else {
        chain.open.push_back({0, 0});
    }
    LoadContents(aHHC, result, IncludeMerged, 0, QString(), chain);
    for (const auto& [line, count] : chain.leftOut)
        m_notes << (count == 1 ? line : QStringLiteral("%1 (%2 merge entries)").arg(line).arg(count));
    if (chain.leftOutEntries > 0)
        m_notes << QStringLiteral("The contents \"%1\" have more than %2 entries, merged help files included: %3 "
                                  "entries are left out")
                       .arg(QuoteForLog(aHHC))
                       .arg(kMaxContentsEntries)
                       .arg(chain.leftOutEntries);
    return result;
}

TAnsiStringList TCHMReader::GetHHC(const QByteArray& aHHC, bool IncludeMerged)
{
    TAnsiStringList lines;
    const HelpCodec codec = Codec();
    for (const ContentsEntry& entry : GetContents(WideValue(aHHC), IncludeMerged))
        lines.Add(FormatContentsLine(entry, codec));
    return lines;
}

SitemapReading TCHMReader::ReadSitemap(const QString& File,
                                       const std::function<SitemapReading(const SitemapSource&)>& parse)
{
    qint64 delivered = 0;
    QString failure;
    const SitemapSource source = [&](const SitemapSink& sink) {
        try {
            return ReadFilePieces(File, [&](const char* data, qint64 size) {
                delivered += size;
                return sink(data, size);
            });
        } catch (const ECHMFileError& e) {
            failure = QString::fromUtf8(e.what());
            return false;
        }
    };
    const SitemapReading reading = parse(source);
    // A sitemap that is not there says nothing, as before; one that breaks off
    // keeps what was read, and says so.
    if (delivered > 0 && !failure.isEmpty())
        m_notes << QStringLiteral("%1: the entries after its first %2 bytes are lost").arg(failure).arg(delivered);
    if (reading.leftOutMarkup > 0)
        m_notes << QStringLiteral("%1 tags of the sitemap \"%2\" are longer than %3 MiB: left out")
                       .arg(reading.leftOutMarkup)
                       .arg(QuoteForLog(File))
                       .arg(THTMLParser::kMaxPieceMarkup / (1024 * 1024));
    return reading;
}

void TCHMReader::LoadContents(const QString& File, ContentsEntries& List, bool IncludeMerged, int Level,
                              const QString& Prefix, MergeChain& chain)
{
    ContentsContext context;
    context.chmFile = fFilename;
    context.includeMerged = IncludeMerged;
    context.level = Level;
    context.prefix = Prefix;
    context.codec = Codec();
    context.maxEntries = kMaxContentsEntries;
    context.mayGoOn = chain.mayGoOn;
    context.loadMerged = [&chain, IncludeMerged](const QString& chmPath, const QByteArray& innerPath, int level,
                                                 ContentsEntries& list) {
        return LoadMergedContents(chmPath, innerPath, level, list, IncludeMerged, chain);
    };
    const SitemapReading reading =
        ReadSitemap(File, [&](const SitemapSource& source) { return ParseContents(source, List, context); });
    chain.leftOutEntries += reading.leftOutEntries;
}

bool TCHMReader::LoadMergedContents(const QString& chmPath, const QByteArray& innerPath, int level,
                                    ContentsEntries& list, bool IncludeMerged, MergeChain& chain)
{
    auto known = chain.onDisk.constFind(chmPath);
    if (known == chain.onDisk.cend())
        known = chain.onDisk.insert(chmPath, resolveOnDisk(chmPath, chain.listings));
    const QString onDisk = *known;
    const auto leftOut = [&](const QString& why) {
        const QString line = QStringLiteral("Merged help file \"%1\" is left out: %2").arg(QuoteForLog(chmPath), why);
        const auto at = chain.leftOutAt.constFind(line);
        if (at != chain.leftOutAt.cend()) {
            ++chain.leftOut[*at].second;
        } else {
            chain.leftOutAt.insert(line, chain.leftOut.size());
            chain.leftOut.emplace_back(line, 1);
        }
        return false;
    };
    // Missing on disk: a merge line, as before, which costs the merged help's
    // entries alone.
    if (onDisk.isEmpty())
        return leftOut(QStringLiteral("it is not found"));
    // Help files merge their neighbours; a name that leads elsewhere (an absolute
    // path, "..", /proc/self/fd/N), or a link or a linked folder that does, reads
    // files the help's author does not own.
    const auto inside = [](const QString& path, const QString& folder) {
        return !folder.isEmpty() && (path.startsWith(folder + u'/') || folder == u"/");
    };
    const QString real = QFileInfo(onDisk).canonicalFilePath();
    if (!inside(onDisk, chain.masterFolder) || !inside(real, chain.realMasterFolder))
        return leftOut(QStringLiteral("it lies outside the folder of %1").arg(QuoteForLog(chain.files.first())));
    struct stat st = {};
    if (::stat(QFile::encodeName(real).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return leftOut(QStringLiteral("it is not a regular file"));
    const FileIdentity identity{st.st_dev, st.st_ino};
    if (std::find(chain.open.cbegin(), chain.open.cend(), identity) != chain.open.cend())
        return leftOut(QStringLiteral("it closes a cycle: it is among the help files that merge it"));
    if (chain.read.count(identity) > 0)
        return false; // read already, under this or another name: each help once
    if (chain.files.size() >= kMaxMergeDepth)
        return leftOut(QStringLiteral("merged help files nest more than %1 deep there").arg(kMaxMergeDepth));
    if (chain.loads >= kMaxMergedHelps)
        return leftOut(QStringLiteral("more than %1 merged help files are read for one contents").arg(kMaxMergedHelps));
    ++chain.loads;
    chain.read.insert(identity);
    auto merged = std::make_unique<TCHMReader>();
    if (merged->OpenFile(onDisk)) {
        chain.files << onDisk;
        chain.open.push_back(identity);
        // In the order the contents meet them: a merged help before those it merges.
        if (chain.keep)
            chain.keep->push_back({chmPath, onDisk, nullptr});
        const size_t kept = chain.keep ? chain.keep->size() - 1 : 0;
        merged->LoadContents(merged->WideValue(innerPath), list, IncludeMerged, level, chmPath, chain);
        chain.open.pop_back();
        chain.files.removeLast();
        // What the merged help's readings cut or left out belongs to this contents.
        for (const QString& note : merged->TakeNotes())
            chain.notes->append(note);
        if (chain.keep)
            (*chain.keep)[kept].reader = std::move(merged);
    } else {
        leftOut(merged->ErrorMessage());
    }
    return true;
}

TIndexList TCHMReader::GetHHK(const QByteArray& aHHK, qint64 maxKeywords)
{
    maxKeywords = std::clamp<qint64>(maxKeywords, 0, kMaxIndexKeywords);
    TIndexList result;
    const HelpCodec codec = Codec();
    qint64 filed = 0;
    qint64 leftOut = 0;
    for (const QString& name : IndexSitemapNames(aHHK)) {
        const int listed = fFileList.IndexOf(name);
        const qint64 size = listed >= 0 ? fFileList.Objects(listed) : 0;
        const SitemapReading reading = ReadSitemap(name, [&](const SitemapSource& source) {
            return ParseIndex(source, result, codec, size, maxKeywords - filed);
        });
        leftOut += reading.leftOutEntries;
        filed = 0;
        for (const auto& target : result.entries())
            filed += target.object.Count();
    }
    if (leftOut > 0)
        m_notes << IndexLeftOutLine(maxKeywords, leftOut);
    return result;
}

QString TCHMReader::IndexLeftOutLine(qint64 maxKeywords, qint64 leftOut)
{
    if (maxKeywords >= kMaxIndexKeywords)
        return QStringLiteral("The index has more than %1 keywords: %2 keywords are left out")
            .arg(kMaxIndexKeywords)
            .arg(leftOut);
    return QStringLiteral("The index is cut where the help files converted together reach %1 keywords: %2 "
                          "keywords are left out")
        .arg(kMaxIndexKeywords)
        .arg(leftOut);
}

QStringList TCHMReader::IndexSitemapNames(const QByteArray& aHHK) const
{
    QStringList names;
    if (!aHHK.isEmpty()) {
        names << WideValue(aHHK);
    } else {
        // Every index file of the help, merged into one list, in list order.
        for (const auto& entry : fFileList.entries())
            if (LowerAscii(ExtractFileExt(entry.text, kChmDelims)) == u".hhk")
                names << entry.text;
    }
    return names;
}

std::vector<QByteArray> TCHMReader::GetIndexSitemaps(const QByteArray& aHHK)
{
    std::vector<QByteArray> sitemaps;
    for (const QString& name : IndexSitemapNames(aHHK)) {
        try {
            sitemaps.push_back(GetFile(name));
        } catch (const ECHMFileError& e) {
            // Not there is no news; too large to hold is (GetHHK reads it).
            const int listed = fFileList.IndexOf(name);
            if (listed >= 0 && fFileList.Objects(listed) > kMaxFileInMemory)
                m_notes << QString::fromUtf8(e.what());
        }
    }
    return sitemaps;
}

} // namespace tarvel
