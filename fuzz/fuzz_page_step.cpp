// Fuzz target: the bytes as a whole help file whose pages and style sheets go
// through the page step in both modes, with the help's own index and associative keywords behind
// its help controls, so that a help whose controls, keywords or pages are hostile
// shows a crash, runaway work or memory. At most this many pages are rewritten.
// The second mode also declares UTF-8 in every page, as for a docset, and a
// page without a declaration afterwards is a fault.

#include "chm/CHMReader.h"
#include "chm/SitemapParser.h"
#include "chm/container/ByteSource.h"
#include "qthelp/pages/PageEncoding.h"
#include "qthelp/pages/PageStep.h"
#include "util/Paths.h"

#include <cstdint>
#include <cstdlib>

using namespace tarvel;

namespace {

constexpr int kMaxPages = 64;

bool isPage(const QString& path)
{
    const QString ext = LowerAscii(ExtractFileExt(path, kChmDelims));
    return ext == u".htm" || ext == u".html";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TCHMReader reader;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!reader.OpenFile(std::make_unique<chm::MemorySource>(bytes), QStringLiteral("/nonexistent/fuzz/help.chm")))
        return 0;
    PageStepOptions options;
    TIndexList index;
    for (const QByteArray& sitemap : reader.GetIndexSitemaps(reader.BaseHHK()))
        ParseIndex(sitemap, index, reader.Codec());
    for (const auto& target : index.entries())
        for (const auto& keyword : target.object.entries())
            options.indexKeywords[reader.WideValue(keyword.text).toCaseFolded()] << reader.WideValue(target.text);
    try {
        for (const KeywordTreeEntry& entry : reader.GetAKeywordEntries())
            options.associativeKeywords[entry.keyword.toCaseFolded()] << entry.path;
    } catch (const ECHMFileError&) {
        // A listed lookup file that cannot be read: no associative keywords.
    }
    for (const bool rewrite : {true, false}) {
        HelpNames names(rewrite);
        names.setFileList(reader.Files());
        options.rewrite = rewrite;
        options.declareUtf8 = !rewrite;
        PageStep step(reader, names, reader.CodePage(), options);
        int pages = 0;
        for (const auto& file : reader.Files().entries()) {
            if (LowerAscii(ExtractFileExt(file.text, kChmDelims)) == u".css") {
                try {
                    (void)step.repairStyleSheet(file.text, reader.GetFile(file.text));
                } catch (const ECHMFileError&) {
                    // As a page that cannot be read.
                }
                continue;
            }
            if (!isPage(file.text) || ++pages > kMaxPages)
                continue;
            try {
                const PageStepResult r = step.rewritePage(file.text, reader.GetFile(file.text));
                if (options.declareUtf8 && !r.bytes.startsWith("\xEF\xBB\xBF")
                    && FindCharsetDeclaration(QString::fromUtf8(r.bytes)).length == 0)
                    std::abort();
                for (const AddedPage& added : r.addedPages)
                    if (added.bytes.size() > options.controlLimits.maxListPageBytes)
                        std::abort();
            } catch (const ECHMFileError&) {
                // A page that cannot be read is left out by the run too.
            }
        }
        (void)step.summaryLines();
    }
    return 0;
}
