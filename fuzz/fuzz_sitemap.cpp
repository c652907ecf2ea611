// Feeds arbitrary bytes to the contents and index sitemap readers. Merge references
// are read in place from the same input, a bounded number of times, so that the
// merged-file path is exercised too.

#include "chm/SitemapParser.h"
#include "util/CodePages.h"

#include <cstdint>
#include <cstdlib>

using namespace tarvel;

namespace {

constexpr int kMaxMergeDepth = 3;
constexpr int kMaxMergedLoads = 8;

struct MergeState {
    QByteArray sitemap;
    HelpCodec codec;
    int loads = 0;
};

MergedContentsLoader makeLoader(MergeState& state, int depth)
{
    return [&state, depth](const QString& chm, const QByteArray&, int level, ContentsEntries& list) {
        if (depth >= kMaxMergeDepth || state.loads >= kMaxMergedLoads)
            return false;
        ++state.loads;
        ContentsContext merged;
        merged.chmFile = chm;
        merged.includeMerged = true;
        merged.level = level;
        merged.prefix = chm;
        merged.codec = state.codec;
        merged.loadMerged = makeLoader(state, depth + 1);
        ParseContents(state.sitemap, list, merged);
        return true;
    };
}

void checkIndent(const ContentsEntries& list)
{
    for (const ContentsEntry& entry : list)
        if (entry.level < 0 || entry.level > kMaxContentsIndent)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    MergeState state;
    // The first byte picks the code page (Latin-1 or UTF-8), the rest is the sitemap.
    if (data[0] & 1)
        state.codec = HelpCodec(kCodePageUtf8);
    state.sitemap = QByteArray(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));

    ContentsContext context;
    context.chmFile = QStringLiteral("/nonexistent/fuzz/main.chm");
    context.includeMerged = (data[0] & 2) != 0;
    context.codec = state.codec;
    context.loadMerged = makeLoader(state, 0);
    // The third bit: the run says no after as many entries as the byte's upper bits.
    if (data[0] & 4)
        context.mayGoOn = [asked = 0, allowed = int(data[0] >> 3)]() mutable { return ++asked <= allowed; };
    ContentsEntries entries;
    ParseContents(state.sitemap, entries, context);
    checkIndent(entries);
    for (const ContentsEntry& entry : entries)
        FormatContentsLine(entry, state.codec);

    // Read twice into one list, as several index files of one help file are.
    TIndexList index;
    ParseIndex(state.sitemap, index, state.codec);
    auto keywordCount = [&index] {
        qsizetype n = 0;
        for (int i = 0; i < index.Count(); ++i)
            n += index.Objects(i).Count();
        return n;
    };
    const int targets = index.Count();
    const qsizetype keywords = keywordCount();
    ParseIndex(state.sitemap, index, state.codec);
    if (index.Count() != targets || keywordCount() != keywords)
        std::abort();
    return 0;
}
