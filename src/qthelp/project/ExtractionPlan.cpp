#include "qthelp/project/ExtractionPlan.h"

#include "util/Paths.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <tuple>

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
    return PlanExtraction(std::vector<PlannedHelp>{{&files, QString(), position, {}}}, names);
}

ExtractionPlan PlanExtraction(const std::vector<PlannedHelp>& helps, const HelpNames& names)
{
    ExtractionPlan plan;
    // Names in list order: the first file to claim a name or a folder keeps it.
    QSet<QString> targets;
    QSet<QString> folders;
    // Where each file's bytes lie: its help, its section, its offset there.
    std::vector<std::tuple<int, qint64, qint64>> positions;
    size_t entryCount = 0;
    for (const PlannedHelp& help : helps)
        entryCount += help.files->entries().size();
    plan.files.reserve(entryCount);
    positions.reserve(entryCount);
    // Files of one folder share its name's text: a help of 200,000 files in a
    // few folders holds a few copies, not 200,000.
    QString lastFolder;
    for (size_t h = 0; h < helps.size(); ++h) {
        const PlannedHelp& help = helps[h];
        const auto& entries = help.files->entries();
        const QString prefix = help.folder.isEmpty() ? QString() : help.folder + u'\\';
        for (size_t i = 0; i < entries.size(); ++i) {
            ProjectFile rule = names.fileRule(prefix + entries[i].text);
            if (!rule.listed)
                continue;
            PlannedFile planned;
            planned.file.fileText = std::move(rule.fileText);
            planned.file.folder = std::move(rule.folder);
            // The names' own string of the file, where they list it.
            if (const QString listed = names.listedFile(planned.file.fileText); listed == planned.file.fileText)
                planned.file.fileText = listed;
            if (planned.file.folder == lastFolder)
                planned.file.folder = lastFolder;
            else
                lastFolder = planned.file.folder;
            planned.help = int(h);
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
            const qint64 stated = help.statedLength ? help.statedLength(planned.chmPath) : planned.size;
            if (std::max(stated, planned.size) >= kMaxQtHelpFileLength)
                planned.refused = QStringLiteral("its entry states a length of %1 bytes: a Qt help file holds files "
                                                 "of less than 4 GiB")
                                      .arg(std::max(stated, planned.size));
            else if (targets.contains(target) || folders.contains(target))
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
            const auto [section, offset] =
                help.position ? help.position(planned.chmPath) : std::pair<qint64, qint64>(0, static_cast<qint64>(i));
            positions.emplace_back(int(h), section, offset);
            plan.files.push_back(std::move(planned));
        }
    }
    std::vector<size_t> order(plan.files.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return positions[a] < positions[b]; });
    // Place i takes the file at order[i], moved along each cycle of the
    // permutation in place: a second list of every file would double the
    // plan's memory on a help of many files.
    std::vector<bool> placed(order.size());
    for (size_t start = 0; start < order.size(); ++start) {
        if (placed[start])
            continue;
        PlannedFile held = std::move(plan.files[start]);
        size_t at = start;
        while (order[at] != start) {
            plan.files[at] = std::move(plan.files[order[at]]);
            placed[at] = true;
            at = order[at];
        }
        plan.files[at] = std::move(held);
        placed[at] = true;
    }
    return plan;
}

} // namespace tarvel
