// TCHMReader: the contents and index sitemaps, merged help files included.

#include "chm/CHMReader.h"

#include "chm/HTMLMiniParser.h"
#include "chm/SitemapParser.h"
#include "util/LogQuote.h"
#include "util/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <set>
#include <sys/stat.h>

namespace tarvel {

namespace {

// A chain of merged help files deeper than this, or more merged files read for
// one contents, ends there: a help file that merges itself, or a cycle of help
// files that merge each other, must not read forever.
constexpr int kMaxMergeDepth = 16;
constexpr int kMaxMergedLoads = 1000;

// Help files written on Windows name merged files without regard to case; on
// Linux the name on disk may differ in case from the reference.
QString resolveOnDisk(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return QDir::cleanPath(info.absoluteFilePath());
    const QDir dir = info.absoluteDir();
    if (!dir.exists())
        return QString();
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (QString::compare(name, info.fileName(), Qt::CaseInsensitive) == 0)
            return QDir::cleanPath(dir.absoluteFilePath(name));
    return QString();
}

} // namespace

struct TCHMReader::MergeChain {
    QString masterFolder; // merged help files lie in this folder or below it
    QStringList files;    // the help files being read, outermost first
    // Device and inode of every help file read so far: each is read once, under
    // whatever name (a link, /proc/self/fd/N) it is referred to.
    std::set<std::pair<dev_t, ino_t>> read;
    int loads = 0;
    qint64 leftOutEntries = 0; // past kMaxContentsEntries
    QStringList* notes = nullptr;
};

ContentsEntries TCHMReader::GetContents(const QString& aHHC, bool IncludeMerged)
{
    ContentsEntries result;
    MergeChain chain;
    const QString master = QFileInfo(fFilename).absoluteFilePath();
    chain.masterFolder = QDir::cleanPath(QFileInfo(master).absolutePath());
    chain.files << master;
    chain.notes = &m_notes;
    struct stat st = {};
    if (::stat(QFile::encodeName(master).constData(), &st) == 0)
        chain.read.insert({st.st_dev, st.st_ino});
    LoadContents(aHHC, result, IncludeMerged, 0, QString(), chain);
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
    const QString onDisk = resolveOnDisk(chmPath);
    // Missing on disk: a merge line, as before.
    if (onDisk.isEmpty())
        return false;
    const auto leftOut = [&](const QString& why) {
        chain.notes->append(QStringLiteral("Merged help file \"%1\" is left out: %2").arg(QuoteForLog(chmPath), why));
        return false;
    };
    // Help files merge their neighbours; a name that leads elsewhere (an absolute
    // path, "..", /proc/self/fd/N) reads files the help's author does not own.
    if (!onDisk.startsWith(chain.masterFolder + u'/') && chain.masterFolder != u"/")
        return leftOut(QStringLiteral("it lies outside the folder of %1").arg(QuoteForLog(chain.files.first())));
    struct stat st = {};
    if (::stat(QFile::encodeName(onDisk).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return leftOut(QStringLiteral("it is not a regular file"));
    if (chain.read.count({st.st_dev, st.st_ino}) > 0)
        return false; // read already, under this or another name: each help once
    if (chain.files.size() >= kMaxMergeDepth)
        return leftOut(QStringLiteral("merged help files nest more than %1 deep there").arg(kMaxMergeDepth));
    if (chain.loads >= kMaxMergedLoads)
        return leftOut(QStringLiteral("more than %1 merged help files are read for one contents").arg(kMaxMergedLoads));
    ++chain.loads;
    chain.read.insert({st.st_dev, st.st_ino});
    TCHMReader merged;
    if (merged.OpenFile(onDisk)) {
        chain.files << onDisk;
        merged.LoadContents(merged.WideValue(innerPath), list, IncludeMerged, level, chmPath, chain);
        chain.files.removeLast();
        // What the merged help's readings cut or left out belongs to this contents.
        for (const QString& note : merged.TakeNotes())
            chain.notes->append(note);
    } else {
        leftOut(merged.ErrorMessage());
    }
    return true;
}

TIndexList TCHMReader::GetHHK(const QByteArray& aHHK)
{
    TIndexList result;
    const HelpCodec codec = Codec();
    qint64 filed = 0;
    qint64 leftOut = 0;
    for (const QString& name : IndexSitemapNames(aHHK)) {
        const int listed = fFileList.IndexOf(name);
        const qint64 size = listed >= 0 ? fFileList.Objects(listed) : 0;
        const SitemapReading reading = ReadSitemap(name, [&](const SitemapSource& source) {
            return ParseIndex(source, result, codec, size, kMaxIndexKeywords - filed);
        });
        leftOut += reading.leftOutEntries;
        filed = 0;
        for (const auto& target : result.entries())
            filed += target.object.Count();
    }
    if (leftOut > 0)
        m_notes << QStringLiteral("The index has more than %1 keywords: %2 keywords are left out")
                       .arg(kMaxIndexKeywords)
                       .arg(leftOut);
    return result;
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
