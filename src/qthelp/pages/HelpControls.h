#pragma once
// The help controls of a page: OBJECT elements of the HTML Help control class
// whose Command is ALink, KLink or Related Topics. Help pages point at them with
// "javascript:<id>.Click()" links, which only the help viewer can follow; the
// page step turns such links into links to the topics the control lists.

#include "chm/KeywordBTree.h"
#include "qthelp/pages/PageDocument.h"
#include "util/HelpCodec.h"
#include "util/StringList.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace tarvel {

enum class HelpControlKind { ALink, KLink, RelatedTopics };

struct HelpControl {
    int element = -1; // the OBJECT element
    HelpControlKind kind = HelpControlKind::ALink;
    QString id;                           // the id attribute; may be empty
    QString caption;                      // ALink, KLink: Item1
    QStringList keywords;                 // ALink, KLink: Item2 split at ";", trimmed, empty ones left out
    QList<QPair<QString, QString>> items; // Related Topics: ItemN as (title, file), in N order
    bool hidden = false;                  // the control or a block around it is not shown
    // The viewer draws a control as a button or a text link only when its Button
    // or Text parameter says so; without either, pages reach it through script.
    bool hasFace = false;
    QString faceText;    // the face's caption ("Text:See also" gives "See also"); empty for a picture
    qsizetype begin = 0; // the control's text, start tag to end tag included
    qsizetype end = 0;
};

// The controls of the page with one of the three commands, in document order.
// Controls with other commands (Shortcut, Close, WinHelp, ...) are not listed.
std::vector<HelpControl> FindHelpControls(const PageDocument& page);

// The control id of a "javascript:<id>.Click()" address (scheme and method
// compared without regard to case; blanks and a final ";" allowed); null otherwise.
QString ClickedControlId(QStringView href);

// The topics that help controls link with, by case-folded keyword, as paths from
// the help's top: the associative keywords for ALink controls, and the whole
// index, sitemap and binary tree together, for KLink controls.
struct HelpControlKeywords {
    QHash<QString, QStringList> associative;
    QHash<QString, QStringList> index;
};

// Gathers them from the associative keyword tree and the index lists (each in
// its code page). A path whose bytes read as UTF-8 is offered in that reading
// too; the one that names a file counts.
HelpControlKeywords GatherHelpControlKeywords(const std::vector<KeywordTreeEntry>& associative,
                                              const std::vector<std::pair<const TIndexList*, HelpCodec>>& indexes);

} // namespace tarvel
