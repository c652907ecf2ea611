#pragma once
// The log lines that say which targets of a Qt help project name no file that
// the project holds: contents entries, index keywords and identifiers that would
// open an empty pane in the Qt help viewer, and the links of pages that lead
// nowhere. Information only; the conversion goes on.

#include "qthelp/project/HelpProject.h"

#include <QSet>
#include <QStringList>

#include <utility>
#include <vector>

namespace tarvel {

// At most this many lines name a missing target; one more line counts the rest.
constexpr int kMaxMissingTargetLines = 20;

// The lines for a project as the conversion built it (its contents, keywords
// and files). deadPageLinks: links of the written pages that name no stored
// file; controlsWithoutTopic: help controls of the pages that lead to no topic,
// whose links were left without a target. Contents entries into a merged help
// file ("other.chm::/x.htm") are counted by merged file, one line each. Empty
// when nothing is missing.
// unreadFiles: file texts of files of the help that could not be read; a target
// there is said to be unreadable rather than missing from the help file.
// leftOutFiles: the same for files left out for their names.
QStringList MissingTargetLines(const HelpProject& project, qint64 deadPageLinks, qint64 controlsWithoutTopic = 0,
                               int maxLines = kMaxMissingTargetLines, const QSet<QString>& unreadFiles = {},
                               const QSet<QString>& leftOutFiles = {});

// How many contents entries and index rows (keywords, identifiers) of project
// lead into one of files (file texts).
qint64 TargetsOfFiles(const HelpProject& project, const QSet<QString>& files);

// The lines for the links of pages into help files that are not converted with
// them (a link by address that stays as it is), one per help file by its name,
// at most maxLines, then one that counts the rest.
QStringList OtherHelpLinkLines(const std::vector<std::pair<QString, qint64>>& linksByHelp,
                               int maxLines = kMaxMissingTargetLines);

} // namespace tarvel
