// Feeds arbitrary bytes to the page step without the help file: the page reader,
// the reference repair (links by address into the help included), the help
// controls and the splicing writer, with a change asked for on every element,
// so that a splice outside the text, a crash or runaway work shows up.

#include "qthelp/pages/HelpControls.h"
#include "qthelp/names/HelpNames.h"
#include "qthelp/pages/PageEncoding.h"
#include "qthelp/pages/PageReader.h"
#include "qthelp/pages/PageReferences.h"
#include "qthelp/pages/PageWriter.h"

#include <cstdint>
#include <cstdlib>

using namespace tarvel;

namespace {

HelpNames makeNames(bool lowercase)
{
    HelpNames names(lowercase);
    TStringList files;
    for (const char* p : {"index.htm", "Sub\\Page.htm", "Images\\Logo.GIF", "a b\\C%.css"})
        files.Add(QString::fromLatin1(p));
    names.setFileList(files);
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the mode and the decoding, the rest is the page.
    static const HelpNames kept = makeNames(false);
    static const HelpNames lower = makeNames(true);
    const HelpNames& names = (data[0] & 1) ? lower : kept;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const QString text = (data[0] & 2) ? QString::fromLatin1(bytes) : DecodePage(bytes, 1252);

    PageLimits limits;
    limits.maxDepth = 64;
    limits.maxMarkup = 20000;
    const PageReading page = ReadPage(text, limits);
    const qsizetype n = text.size();
    for (size_t i = 0; i < page.document.elements.size(); ++i) {
        const PageElement& e = page.document.elements[i];
        if (e.tagBegin < 0 || e.tagEnd > n || e.tagBegin >= e.tagEnd || text[e.tagBegin] != u'<'
            || page.spans[i].size() != static_cast<size_t>(e.attributes.size()))
            std::abort();
        if (e.parent >= static_cast<int>(i))
            std::abort();
    }
    const QStringList base = (data[0] & 4) ? QStringList{QStringLiteral("Sub")} : QStringList();
    int dead = -1;
    std::vector<PageTextEdit> edits = RepairPageReferences(names, base, page, QStringLiteral("help.chm"), &dead);
    if (dead < 0)
        std::abort();
    for (const PageTextEdit& edit : edits)
        if (edit.begin < 0 || edit.end > n || edit.begin > edit.end)
            std::abort();

    for (const HelpControl& c : FindHelpControls(page.document))
        if (c.begin < 0 || c.end > n || c.begin >= c.end || c.element < 0
            || c.begin != page.document.elements[static_cast<size_t>(c.element)].tagBegin)
            std::abort();
    for (const PageElement& e : page.document.elements)
        for (const PageAttribute& a : e.attributes)
            ClickedControlId(a.value);

    // Without changes or repairs the page comes back as it was.
    if (SplicePage(page, {}, {}) != text)
        std::abort();

    std::vector<PageAttributeChange> changes;
    for (size_t i = 0; i < page.document.elements.size(); ++i) {
        changes.push_back({static_cast<int>(i), QStringLiteral("style"), QStringLiteral("color:red;\"&'")});
        if (i % 3 == 0)
            changes.push_back({static_cast<int>(i), QStringLiteral("width"), QStringLiteral("50%")});
    }
    const QString out = SplicePage(page, changes, std::move(edits));
    const QByteArray utf8 = EncodePageUtf8(out);
    if (QString::fromUtf8(utf8).size() < out.size() / 4)
        std::abort();
    ApplyTextEdits(text, RepairStyleReferences(names, base, text));
    return 0;
}
