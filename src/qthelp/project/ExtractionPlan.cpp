#include "qthelp/project/ExtractionPlan.h"

#include "util/Paths.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace tarvel {

namespace {

// Sizes come from the help file's directory: a hostile one must not overflow the sum.
qint64 addSize(qint64 sum, qint64 size)
{
    if (size <= 0)
        return sum;
    return size > std::numeric_limits<qint64>::max() - sum ? std::numeric_limits<qint64>::max() : sum + size;
}

} // namespace

PlannedKind KindOfHelpFile(const QString& chmPath)
{
    const QString ext = LowerAscii(ExtractFileExt(chmPath, kChmDelims));
    if (ext == u".htm" || ext == u".html" || ext == u".xhtm" || ext == u".xhtml")
        return PlannedKind::Page;
    if (ext == u".css")
        return PlannedKind::StyleSheet;
    return PlannedKind::Other;
}

ExtractionPlan PlanExtraction(const TStringList& files, const HelpNames& names, const StoragePositionOf& position)
{
    ExtractionPlan plan;
    // Names in list order: the first file to claim a name or a folder keeps it.
    QSet<QString> targets;
    QSet<QString> folders;
    std::vector<std::pair<qint64, qint64>> positions;
    const auto& entries = files.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        PlannedFile planned;
        planned.file = names.fileRule(entries[i].text);
        if (!planned.file.listed)
            continue;
        planned.index = static_cast<qsizetype>(i);
        planned.chmPath = entries[i].text;
        planned.kind = KindOfHelpFile(planned.chmPath);
        planned.size = std::max<qint64>(0, entries[i].object);

        // The folder and each folder above it, from the top down.
        QStringList levels;
        for (qsizetype slash = planned.file.folder.indexOf(u'/'); slash >= 0;
             slash = planned.file.folder.indexOf(u'/', slash + 1))
            levels << planned.file.folder.left(slash);
        if (!planned.file.folder.isEmpty())
            levels << planned.file.folder;

        const QString& target = planned.file.fileText;
        if (targets.contains(target) || folders.contains(target))
            planned.refused = QStringLiteral("another file or folder of the help has that name");
        for (const QString& level : std::as_const(levels))
            if (planned.refused.isEmpty() && targets.contains(level))
                planned.refused = QStringLiteral("cannot create the folder \"%1\"").arg(level);
        if (planned.refused.isEmpty()) {
            targets.insert(target);
            for (const QString& level : std::as_const(levels))
                folders.insert(level);
            ++plan.fileCount;
            plan.byteCount = addSize(plan.byteCount, planned.size);
        }
        positions.push_back(position ? position(planned.chmPath)
                                     : std::pair<qint64, qint64>(0, static_cast<qint64>(i)));
        plan.files.push_back(std::move(planned));
    }
    std::vector<size_t> order(plan.files.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return positions[a] < positions[b]; });
    std::vector<PlannedFile> sorted;
    sorted.reserve(order.size());
    for (const size_t i : order)
        sorted.push_back(std::move(plan.files[i]));
    plan.files = std::move(sorted);
    return plan;
}

} // namespace tarvel
