// Feeds arbitrary bytes to the tag scanner and reads every item back, so that a
// position outside the buffer, a crash or a runaway scan shows up.

#include "chm/HTMLMiniParser.h"

#include <cstdint>
#include <cstdlib>

using namespace tarvel;

namespace {

void checkInside(const THTMLItem& item, qsizetype size)
{
    if (item.fPosition < -1 || item.fLength < 0)
        std::abort();
    if (item.fPosition >= 0 && item.fPosition + item.fLength > size)
        std::abort();
    if (item.Content().size() != (item.fPosition >= 0 ? item.fLength : 0))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    THTMLParser parser;
    // The first byte picks the mode, the rest is the document.
    parser.setCheckDeclaration(data[0] & 1);
    qsizetype reported = 0;
    parser.setOnOnHTMLParseError(
        [&reported](const QByteArray& info, const QByteArray& raw) { reported += info.size() + raw.size(); });
    parser.Memory = QByteArray(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    parser.Execute();

    const qsizetype n = parser.Memory.size();
    qsizetype previousEnd = 0;
    for (const THTMLParsedItem& item : parser.parsed()) {
        if (const auto* tag = std::get_if<THTMLTag>(&item)) {
            checkInside(tag->fName, n);
            checkInside(tag->fRaw, n);
            for (const THTMLParam& p : tag->Params) {
                checkInside(p.fKey, n);
                checkInside(p.fValue, n);
                // A value that runs to the end of the tag takes in the ">".
                checkInside(p.fRaw, n);
            }
            if (tag->fRaw.fPosition < previousEnd)
                std::abort();
            previousEnd = tag->fRaw.fPosition + tag->fRaw.fLength;
        } else {
            const THTMLItem* stretch = std::get_if<THTMLText>(&item);
            if (!stretch)
                stretch = std::get_if<THTMLComment>(&item);
            if (!stretch)
                stretch = std::get_if<THTMLServerScript>(&item);
            if (!stretch)
                std::abort();
            checkInside(*stretch, n);
            if (stretch->fPosition < previousEnd)
                std::abort();
            previousEnd = stretch->fPosition + stretch->fLength;
        }
    }
    return 0;
}
