/*
 * Builds the log lines for targets of a Qt help project that name no stored file, and counts the
 * targets that lead into given files. A target's file is its reference up to any "#". Contents
 * entries are checked before keywords and identifiers, and each gets a line naming it until
 * maxLines is reached. After that, one line counts the rest. Entries into merged help files are
 * counted per merged file. Page links and help controls are added as plain counts.
 */
#include "qthelp/project/MissingTargets.h"

#include "util/LogQuote.h"

#include <QHash>
#include <QSet>

namespace tarvel {

namespace {

QString fileOf(const QString& ref)
{
    // The anchor is cut off, so "a.htm#top" and "a.htm" lead to the same file.
    const qsizetype hash = ref.indexOf(u'#');
    return hash < 0 ? ref : ref.left(hash);
}

} // namespace

qint64 TargetsOfFiles(const HelpProject& project, const QSet<QString>& files)
{
    // With no files to look for, the answer is 0 without a pass over the project.
    if (files.isEmpty())
        return 0;
    qint64 count = 0;
    for (const ProjectContentsEntry& entry : project.contents())
        count += files.contains(fileOf(entry.ref)) ? 1 : 0;
    for (const ProjectKeyword& keyword : project.keywords())
        count += files.contains(fileOf(keyword.ref)) ? 1 : 0;
    return count;
}

QStringList MissingTargetLines(const HelpProject& project, qint64 deadPageLinks, qint64 controlsWithoutTopic,
                               int maxLines, const QSet<QString>& unreadFiles, const QSet<QString>& leftOutFiles)
{
    // Why a target is missing: its file is not in the help, or it is and could
    // not be read (a damaged help), or was left out for its name.
    const auto why = [&](const QString& ref) {
        const QString file = fileOf(ref);
        // An unreadable file is reported as such even when it was also left out for its name.
        if (unreadFiles.contains(file))
            return QStringLiteral("which could not be read from the help file");
        if (leftOutFiles.contains(file))
            return QStringLiteral("which was left out for its name");
        return QStringLiteral("which is not in the help file");
    };
    QStringList lines;
    // The stored files are put into a set once, so each target is a single lookup.
    const QSet<QString> stored(project.files().cbegin(), project.files().cend());
    const auto missing = [&](const QString& ref) {
        if (ref.isEmpty())
            return false; // a heading without any target: nothing to open
        const qsizetype hash = ref.indexOf(u'#');
        return !stored.contains(hash < 0 ? ref : ref.left(hash));
    };

    qint64 unnamed = 0;
    // Once maxLines lines have been said, every further target is only counted. The merged-file
    // lines and count lines added later are not limited by maxLines.
    const auto say = [&](const QString& line) {
        if (lines.size() < maxLines)
            lines << line;
        else
            ++unnamed;
    };

    // Entries into merged help files, by merged file in order of appearance.
    QStringList mergedFiles;
    QHash<QString, qint64> mergedCounts;
    for (const ProjectContentsEntry& entry : project.contents()) {
        const QString& ref = entry.ref;
        if (!missing(ref))
            continue;
        const qsizetype merged = ref.indexOf(QLatin1String("::"));
        // A "::" after at least one character marks an entry into a merged help. Such entries
        // never get a line of their own; they are counted per file in the order first met.
        if (merged > 0) {
            const QString file = ref.left(merged);
            if (!mergedCounts.contains(file))
                mergedFiles << file;
            ++mergedCounts[file];
            continue;
        }
        say(QStringLiteral("Contents entry \"%1\" points to \"%2\", %3")
                .arg(QuoteForLog(entry.title), QuoteForLog(ref), why(ref)));
    }

    // Keywords come after the contents, so contents entries take the named lines first.
    for (const ProjectKeyword& keyword : project.keywords()) {
        const QString& ref = keyword.ref;
        if (!missing(ref))
            continue;
        if (keyword.identifier)
            say(QStringLiteral("Identifier \"%1\" points to \"%2\", %3")
                    .arg(QuoteForLog(keyword.text), QuoteForLog(ref), why(ref)));
        else
            say(QStringLiteral("Index keyword \"%1\" points to \"%2\", %3")
                    .arg(QuoteForLog(keyword.text), QuoteForLog(ref), why(ref)));
    }
    if (unnamed > 0)
        lines << QStringLiteral("Further contents entries, index keywords and identifiers that point to files not in "
                                "the help file: %1")
                     .arg(unnamed);
    // Each merged file gets one line with its count, in the order the contents first met it.
    for (const QString& file : mergedFiles)
        lines << QStringLiteral("Contents entries that point into the merged help file \"%1\", which is not part "
                                "of this Qt help file: %2")
                     .arg(QuoteForLog(file))
                     .arg(mergedCounts.value(file));
    if (deadPageLinks > 0)
        lines << QStringLiteral("Links in pages that point to files not in the help file: %1").arg(deadPageLinks);
    if (controlsWithoutTopic > 0)
        lines << QStringLiteral("Help controls with no topic: %1").arg(controlsWithoutTopic);
    return lines;
}

QStringList OtherHelpLinkLines(const std::vector<std::pair<QString, qint64>>& linksByHelp, int maxLines)
{
    QStringList lines;
    qint64 moreFiles = 0;
    qint64 moreLinks = 0;
    // For example, with maxLines 20 and 23 helps, the first 20 get a line each. The last 3 are
    // summed into one line with their total link count.
    for (const auto& [helpFile, count] : linksByHelp) {
        if (lines.size() < maxLines) {
            lines << QStringLiteral("Links in pages that point into the help file \"%1\", which is not converted with "
                                    "this one: %2")
                         .arg(QuoteForLog(helpFile))
                         .arg(count);
        } else {
            ++moreFiles;
            moreLinks += count;
        }
    }
    if (moreFiles > 0)
        lines << QStringLiteral("Links in pages that point into %1 more help files not converted with this one: %2")
                     .arg(moreFiles)
                     .arg(moreLinks);
    return lines;
}

} // namespace tarvel
