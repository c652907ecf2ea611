// Feeds arbitrary bytes to the collection project reader, which the window runs
// at start-up on whatever file lies beside the stored collection, and on a
// chosen collection's project together with its list of help files.

#include "qthelp/collection/CollectionProjectReader.h"

#include <cstdint>
#include <cstdlib>

using namespace tarvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CollectionSettings s;
    QString error;
    std::optional<QStringList> registered;
    const bool ok = ReadCollectionProject(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), s, &error,
        &registered);
    // A refusal always says why.
    if (!ok && error.isEmpty())
        std::abort();
    return 0;
}
