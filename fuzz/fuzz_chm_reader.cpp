// Fuzz target: the bytes as a whole help file, opened through the reader and read
// by every part of it that a conversion or chminfo uses: system data, windows,
// strings, contents (merged files included), index, both keyword trees, the
// context map and the popups.

#include "chm/CHMReader.h"
#include "chm/container/ByteSource.h"

#include <cstdint>

using namespace tarvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TCHMReader reader;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // A name that exists nowhere: merge references resolve to no file on disk.
    if (!reader.OpenFile(std::make_unique<chm::MemorySource>(bytes), QStringLiteral("/nonexistent/fuzz/help.chm")))
        return 0;

    (void)reader.Title();
    (void)reader.Windows();
    (void)reader.TextPopups();
    reader.GetContents(reader.WideValue(reader.BaseHHC()), true);
    reader.GetHHC(reader.BaseHHC(), true);
    reader.GetHHK(reader.BaseHHK());
    reader.GetHHK(QByteArray());
    TStringList lines;
    try {
        reader.GetKeywords(lines, false);
        reader.GetAKeywords(lines, true);
    } catch (const ECHMFileError&) {
        // A listed lookup file that cannot be read is reported to the caller.
    }
    TStringList map;
    reader.GetContextMap(map);
    for (int i = 0; i < reader.Files().Count(); ++i)
        reader.ReadIfListed(reader.Files()[i]);
    return 0;
}
