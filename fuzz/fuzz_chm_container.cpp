// Fuzz target: the bytes as a help-file container; lists it as storages and
// streams and reads every entry, through its path where it has one (the second
// time piece by piece, as large files are copied).

#include "chm/container/Container.h"
#include "chm/container/StorageTree.h"

#include <cstdint>
#include <cstdlib>
#include <functional>

using namespace tarvel::chm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString error;
    ContainerOptions options;
    options.frameCacheBytes = 256 * 1024; // small, so that frames also go through the temporary file
    auto container = Container::open(
        std::make_unique<MemorySource>(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))),
        &error, options);
    if (!container)
        return 0;

    // Every entry, the container's own included; stop once a generous amount was read,
    // since entries may legitimately share one large range.
    qint64 budget = 64 * 1024 * 1024;
    for (const DirectoryEntry& e : container->entries()) {
        if (container->readableLength(e) > e.length)
            std::abort();
        QByteArray bytes;
        if (container->read(e, bytes, &error))
            budget -= bytes.size();
        if (budget < 0)
            return 0;
    }

    // Every stream again through the storage view, by the names on its path.
    budget = 64 * 1024 * 1024;
    const StorageTree tree(container->entries());
    std::function<void(int, int)> walk = [&](int storage, int depth) {
        for (int child : tree.node(storage).children) {
            const StorageTree::Node& n = tree.node(child);
            if (n.isStorage) {
                if (depth < StorageTree::kMaxDepth)
                    walk(child, depth + 1);
            } else if (tree.child(storage, n.name, false) >= 0 && n.entry >= 0 && budget >= 0) {
                container->read(
                    container->entries()[static_cast<size_t>(n.entry)],
                    [&budget](const char*, qint64 size) {
                        budget -= size;
                        return budget >= 0;
                    },
                    &error);
            }
        }
    };
    walk(StorageTree::kRoot, 0);
    return 0;
}
