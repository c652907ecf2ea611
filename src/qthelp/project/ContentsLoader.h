#pragma once
// Fills the contents tree of a conversion from the open help file: from its
// contents sitemap, or, when it has none, from its list of pages.

#include "qthelp/project/ContentsTree.h"

#include <QStringList>

#include <functional>

namespace tarvel {

class MergedHelps;
class TCHMReader;

// The internal path of the contents sitemap to use: the one the help file names
// when it is listed, else the first listed ".hhc" file; empty when there is none.
QString GetHHCName(const TCHMReader& chm);

// Clears nothing: the caller passes an empty tree. With a sitemap, its entries
// become nodes (a line goes at most one level deeper than the line before it),
// targets of the help file itself lose their "name.chm::" prefix, and headings
// without a target below them, web addresses and unexpanded merged files are
// pruned. Without one, the file list is sorted and every page becomes a
// top-level node. Merged help files are read in place; merged, when given,
// takes them to convert them with this one, and their entries, and entries that
// point into them by address, point into their folders. leftOut, when given
// without merged, leaves them out: they are not read, and the files their merge
// entries name are listed there. mayGoOn, when given, is the run's question,
// asked while the sitemap is read: false ends the reading (the caller, which
// asked, then ends too).
void LoadTOCTree(TZvVTree& tree, TCHMReader& chm, MergedHelps* merged = nullptr, QStringList* leftOut = nullptr,
                 const std::function<bool()>& mayGoOn = {});

} // namespace tarvel
