// Feeds arbitrary bytes to the keyword B-tree walk, the context map and the text
// popup reader. Input layout: one flag byte (bit 0: Reverse), three 16-bit
// little-endian lengths for "#TOPICS", "#URLTBL" and "#URLSTR" (cut to what is
// left), those three files, and the rest as the B-tree. The context map reads
// "#URLTBL" as "#IVB" and "#URLSTR" as "#STRINGS"; the popup reader reads the
// whole input.

#include "chm/ContextMap.h"
#include "chm/KeywordBTree.h"
#include "chm/TextPopups.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tarvel;

namespace {

const HelpCodec latin1;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (input.size() < 7)
        return 0;
    const bool reverse = (data[0] & 1) != 0;
    qsizetype pos = 7;
    QByteArray parts[3];
    for (int i = 0; i < 3; ++i) {
        const qsizetype want = data[1 + 2 * i] | data[2 + 2 * i] << 8;
        const qsizetype len = std::min(want, input.size() - pos);
        parts[i] = input.mid(pos, len);
        pos += len;
    }
    const KeywordLookupFiles lookup{parts[0], parts[1], parts[2]};
    const QByteArray btree = input.mid(pos);

    TStringList keywords;
    ReadKeywordTree(btree, lookup, reverse, latin1, keywords);
    // Every line joins two parts with the list's TAB, and the list ends sorted.
    if (keywords.nameValueSeparator() != u'\t')
        std::abort();
    for (int i = 0; i < keywords.Count(); ++i) {
        if (!keywords[i].contains(u'\t'))
            std::abort();
        if (i > 0 && compareNoCase(keywords[i - 1], keywords[i]) > 0)
            std::abort();
    }

    TStringList contexts;
    ReadContextMap(parts[1], parts[2], latin1, contexts);
    for (int i = 0; i < contexts.Count(); ++i)
        if (contexts[i].isEmpty() || contexts.Objects(i) < 0)
            std::abort();

    if (IsTextPopupFile(input)) {
        TTextPopupList popups;
        ReadTextPopupTopics(input, latin1, popups);
        for (const auto& popup : popups.entries())
            if (popup.text.isEmpty() || popup.object.isEmpty())
                std::abort();
    }
    return 0;
}
