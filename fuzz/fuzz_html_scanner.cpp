// Feeds arbitrary bytes to the tag scanner and reads every item back, so that a
// position outside the buffer, a crash or a runaway scan shows up. The same bytes
// fed in pieces must make the same items.

#include "chm/HTMLMiniParser.h"

#include <QByteArrayList>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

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

// One item as kind and bytes; texts come in parts when fed in pieces, so that
// joined texts compare.
struct Shown {
    char kind;
    QByteArray text;
    bool operator==(const Shown&) const = default;
};

void show(std::vector<Shown>& out, const THTMLParsedItem& item)
{
    if (const auto* t = std::get_if<THTMLText>(&item)) {
        if (!out.empty() && out.back().kind == 'T')
            out.back().text += t->Content();
        else
            out.push_back({'T', t->Content()});
    } else if (const auto* c = std::get_if<THTMLComment>(&item)) {
        out.push_back({'C', c->Content()});
    } else if (const auto* s = std::get_if<THTMLServerScript>(&item)) {
        out.push_back({'S', s->Content()});
    } else {
        const auto& tag = std::get<THTMLTag>(item);
        QByteArray text = tag.Raw();
        for (const THTMLParam& p : tag.Params)
            text += '|' + p.Key() + '=' + p.Value();
        out.push_back({'<', text});
    }
}

// The items of the document fed in pieces of `piece` bytes equal those of one
// scan of the whole (texts joined), and so do the reports' kinds; a document
// that breaks off may drop the text of an unended script whole.
void comparePieces(const QByteArray& document, qsizetype piece)
{
    std::vector<Shown> whole;
    QByteArrayList wholeReports;
    {
        THTMLParser parser;
        parser.setCheckDeclaration(false);
        parser.setOnHTMLParseError([&](const QByteArray& info, const QByteArray&) { wholeReports << info; });
        parser.Memory = document;
        parser.Execute([&](const THTMLParsedItem& item) { show(whole, item); });
    }
    std::vector<Shown> pieces;
    QByteArrayList pieceReports;
    THTMLParser parser;
    parser.setOnHTMLParseError([&](const QByteArray& info, const QByteArray&) { pieceReports << info; });
    const std::function<void(const THTMLParsedItem&)> each = [&](const THTMLParsedItem& item) { show(pieces, item); };
    for (qsizetype at = 0; at < document.size(); at += piece)
        parser.Feed(document.constData() + at, std::min(piece, document.size() - at), each);
    parser.Finish(each);
    if (wholeReports != pieceReports)
        std::abort();
    if (wholeReports.isEmpty() && whole != pieces)
        std::abort();
    const auto markupOf = [](const std::vector<Shown>& items) {
        std::vector<Shown> out;
        for (const Shown& s : items)
            if (s.kind != 'T')
                out.push_back(s);
        return out;
    };
    if (markupOf(whole) != markupOf(pieces))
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
    parser.setOnHTMLParseError(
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
    // Inputs are far below the longest markup held in pieces.
    if ((data[0] & 1) == 0 && parser.Memory.size() <= THTMLParser::kMaxPieceMarkup)
        comparePieces(parser.Memory, 1 + (data[0] >> 1) % 61);
    return 0;
}
