// TCHMReader: the contents and index sitemaps, merged help files included.

#include "chm/CHMReader.h"

#include "chm/SitemapParser.h"
#include "util/Paths.h"

#include <QDir>
#include <QFileInfo>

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
    if (info.isFile())
        return info.absoluteFilePath();
    const QDir dir = info.absoluteDir();
    if (!dir.exists())
        return QString();
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        if (QString::compare(name, info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.absoluteFilePath(name);
    return QString();
}

} // namespace

struct TCHMReader::MergeChain {
    QStringList files; // the help files being read, outermost first
    int loads = 0;
};

ContentsEntries TCHMReader::GetContents(const QString& aHHC, bool IncludeMerged)
{
    ContentsEntries result;
    MergeChain chain;
    chain.files << QFileInfo(fFilename).absoluteFilePath();
    LoadContents(aHHC, result, IncludeMerged, 0, QString(), chain);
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

void TCHMReader::LoadContents(const QString& File, ContentsEntries& List, bool IncludeMerged, int Level,
                              const QString& Prefix, MergeChain& chain)
{
    QByteArray sitemap;
    try {
        sitemap = GetFile(File);
    } catch (const ECHMFileError&) {
        return;
    }
    ContentsContext context;
    context.chmFile = fFilename;
    context.includeMerged = IncludeMerged;
    context.level = Level;
    context.prefix = Prefix;
    context.codec = Codec();
    context.loadMerged = [&chain, IncludeMerged](const QString& chmPath, const QByteArray& innerPath, int level,
                                                 ContentsEntries& list) {
        const QString onDisk = resolveOnDisk(chmPath);
        if (onDisk.isEmpty() || chain.files.contains(onDisk) || chain.files.size() >= kMaxMergeDepth
            || chain.loads >= kMaxMergedLoads)
            return false;
        ++chain.loads;
        TCHMReader merged;
        if (merged.OpenFile(onDisk)) {
            chain.files << onDisk;
            merged.LoadContents(merged.WideValue(innerPath), list, IncludeMerged, level, chmPath, chain);
            chain.files.removeLast();
        }
        return true;
    };
    ParseContents(sitemap, List, context);
}

TIndexList TCHMReader::GetHHK(const QByteArray& aHHK)
{
    TIndexList result;
    for (const QByteArray& sitemap : GetIndexSitemaps(aHHK))
        ParseIndex(sitemap, result, Codec());
    return result;
}

std::vector<QByteArray> TCHMReader::GetIndexSitemaps(const QByteArray& aHHK)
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
    std::vector<QByteArray> sitemaps;
    for (const QString& name : std::as_const(names)) {
        try {
            sitemaps.push_back(GetFile(name));
        } catch (const ECHMFileError&) {
        }
    }
    return sitemaps;
}

} // namespace tarvel
