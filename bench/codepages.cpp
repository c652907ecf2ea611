// Code-page conversion speed: a million short strings (sitemap names and
// keywords) and one large page, per code page. Prints nanoseconds per string and
// megabytes per second.

#include "util/CodePages.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace tarvel;

namespace {

// Calls per timed loop; each figure is the total nanoseconds divided by this count.
constexpr int kStrings = 1000000;

// The average includes the loop and lambda overhead, and the index lets a case vary its input from
// call to call.
template <typename F>
double NanosecondsPerCall(int calls, F&& f)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i)
        f(i);
    return double(timer.nsecsElapsed()) / calls;
}

volatile qsizetype g_sink = 0; // keeps the conversions from being optimised away

} // namespace

int main()
{
    struct Case {
        const char* name;
        int codePage;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"cp1252 ASCII", 1252, "Getting Started with the Editor"},
        {"cp1252 accents", 1252,
         "Pr\xE9"
         "f\xE9rences de l'\xE9"
         "diteur"},
        {"cp932 Japanese", 932, "\x83\x47\x83\x66\x83\x42\x83\x5E\x82\xCC\x90\xDD\x92\xE8 (Editor)"},
        {"cp936 Chinese", 936, "\xB1\xE0\xBC\xAD\xC6\xF7\xC9\xE8\xD6\xC3 (Editor)"},
        {"UTF-8", kCodePageUtf8, "\xE7\xBC\x96\xE8\xBE\x91\xE5\x99\xA8 settings"},
        {"code page 0", kCodePageSystem, "Getting Started \xA9 2004"},
    };

    std::printf("%-16s %14s %14s %12s\n", "", "decode ns/str", "encode ns/str", "decode MB/s");
    for (const Case& c : cases) {
        // Decoded once, outside the timing, to give the encode loop its input.
        const QString text = DecodeCodePage(c.bytes, c.codePage);
        const double decodeNs =
            NanosecondsPerCall(kStrings, [&](int) { g_sink = g_sink + DecodeCodePage(c.bytes, c.codePage).size(); });
        const double encodeNs =
            NanosecondsPerCall(kStrings, [&](int) { g_sink = g_sink + EncodeCodePage(text, c.codePage).size(); });
        // A 4 MB page of the same text.
        QByteArray page;
        // Appends whole lines with CRLF until the page reaches 4 << 20 = 4194304 bytes, so it can
        // end up to one line larger.
        while (page.size() < (4 << 20))
            page += c.bytes + "\r\n";
        QElapsedTimer timer;
        timer.start();
        g_sink = g_sink + DecodeCodePage(page, c.codePage).size();
        // Megabytes are 2^20 bytes here; for example, 4 MiB decoded in 0.02 s gives 200 MB/s.
        const double mbPerS = double(page.size()) / (1 << 20) / (double(timer.nsecsElapsed()) / 1e9);
        std::printf("%-16s %14.1f %14.1f %12.1f\n", c.name, decodeNs, encodeNs, mbPerS);
    }

    const double lcidNs =
        NanosecondsPerCall(kStrings, [](int i) { g_sink = g_sink + CodePageFromLCID(quint32(0x0400 + (i & 0x3FF))); });
    bool known = false;
    const QByteArray label = "Shift_JIS";
    const double charsetNs = NanosecondsPerCall(
        kStrings, [&](int) { g_sink = g_sink + DecodeCharset("\x82\xA0\x82\xA2", label, &known).size(); });
    std::printf("CodePageFromLCID: %.1f ns, DecodeCharset(Shift_JIS): %.1f ns\n", lcidNs, charsetNs);
    return 0;
}
