// Measures the page step (decode, read, repair references, splice, UTF-8) on
// every page of a help file, in both modes, and on pathological pages.
//
//   rewrite HELP.chm [--pages N]
//
// With --pages, only the first N pages and no pathological ones: a run short
// enough to count instructions under valgrind --tool=callgrind, which gives the
// same count every time, however busy the machine is.
//
// HELP.chm: for example the output of bench/make_large_chm.sh. The pages are read
// from the help file first; only the page step is timed. Style rules are put
// inline only when the style inliner is linked into the step.

#include "chm/CHMReader.h"
#include "qthelp/names/HelpNames.h"
#include "qthelp/pages/PageStep.h"
#include "util/Paths.h"

#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

using namespace tarvel;

namespace {

double cpuSeconds(std::clock_t since)
{
    return double(std::clock() - since) / CLOCKS_PER_SEC;
}

long peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

void measurePathological(PageStep& step, const char* what, const QByteArray& page)
{
    const std::clock_t start = std::clock();
    const PageStepResult r = step.rewritePage(QStringLiteral("bad.htm"), page);
    std::printf("%-34s %6.1f MB  %8.3f CPU s  %s\n", what, page.size() / 1e6, cpuSeconds(start),
                r.note.isEmpty() ? "rewritten" : qPrintable(r.note));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc == 4 && qstrcmp(argv[2], "--pages") == 0)) {
        std::fprintf(stderr, "usage: rewrite HELP.chm [--pages N]\n");
        return 2;
    }
    const qsizetype maxPages = argc == 4 ? QByteArray(argv[3]).toLongLong() : -1;
    TCHMReader reader;
    if (!reader.OpenFile(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    std::printf("peak memory with the help file open: %ld MB\n", peakRssMb());
    HelpNames names(true);
    names.setFileList(reader.Files());
    if (maxPages < 0) {
        PageStep step(reader, names, reader.CodePage(), PageStepOptions());
        QByteArray nested = "<html><body>";
        for (int i = 0; i < 10000; ++i)
            nested += "<div class=\"level\">";
        measurePathological(step, "10,000 nested divs", nested);
        QByteArray unclosed = "<html><body>";
        while (unclosed.size() < 369 * 1024)
            unclosed += "<b class=\"emphasis\">word ";
        measurePathological(step, "unclosed <b class=...> (369 KB)", unclosed);
        QByteArray large = "<html><body>";
        while (large.size() < 10 * 1024 * 1024)
            large += "<p class=\"body\">Some text of a paragraph <a href=\"Page.htm#x\">link</a> and more.</p>\n";
        measurePathological(step, "10 MB page", large);
        QByteArray big = "<html><body>";
        while (big.size() < 7 * 1024 * 1024)
            big += "<p>Some text of a long paragraph with a <a href=\"Page.htm#x\">link</a> and much more text in it, "
                   "more than the markup, as long pages of reference tables have.</p>\n";
        measurePathological(step, "7 MB page", big);
        std::printf("peak memory after these pages: %ld MB\n", peakRssMb());
    }

    std::vector<std::pair<QString, QByteArray>> pages;
    qint64 bytes = 0;
    for (const auto& e : reader.Files().entries()) {
        const QString ext = LowerAscii(ExtractFileExt(e.text, kChmDelims));
        if (ext != u".htm" && ext != u".html")
            continue;
        if (maxPages >= 0 && qsizetype(pages.size()) >= maxPages)
            break;
        pages.emplace_back(e.text, reader.GetFile(e.text));
        bytes += pages.back().second.size();
    }
    std::printf("%zu pages, %.1f MB\n", pages.size(), bytes / 1e6);

    for (const bool lower : {true, false}) {
        HelpNames modeNames(lower);
        modeNames.setFileList(reader.Files());
        PageStepOptions options;
        options.rewrite = lower;
        PageStep step(reader, modeNames, reader.CodePage(), options);
        const std::clock_t start = std::clock();
        qint64 written = 0;
        for (const auto& [path, page] : pages)
            written += step.rewritePage(path, page).bytes.size();
        const double s = cpuSeconds(start);
        std::printf("%-12s %8.3f CPU s  %9.0f pages/s  %7.1f MB/s  (%.1f MB written)\n",
                    lower ? "default" : "-norewrite", s, pages.size() / s, bytes / 1e6 / s, written / 1e6);
    }

    return 0;
}
