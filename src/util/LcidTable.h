#pragma once
// The table of Windows locale identifiers with their default ANSI code pages and
// language tags, sorted by LCID.

#include <QtGlobal>

#include <span>

namespace tarvel {

struct LcidEntry {
    quint16 lcid;     // language identifier: primary language and sublanguage
    quint16 codePage; // default ANSI code page; 0 when only Unicode writes the language
    const char* tag;  // language[-Script][-REGION][_sort or -variant]; "" for the invariant locale
};

// Every entry, sorted by lcid.
std::span<const LcidEntry> LcidEntries();

// The entry of a language identifier, or nullptr.
const LcidEntry* FindLcid(quint16 lcid);

} // namespace tarvel
