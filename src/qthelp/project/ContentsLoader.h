#pragma once
// Fills the contents tree of a conversion from the open help file: from its
// contents sitemap, or, when it has none, from its list of pages.

#include "qthelp/project/ContentsTree.h"

namespace tarvel {

class TCHMReader;

// The internal path of the contents sitemap to use: the one the help file names
// when it is listed, else the first listed ".hhc" file; empty when there is none.
QString GetHHCName(const TCHMReader& chm);

// Clears nothing: the caller passes an empty tree. With a sitemap, its entries
// become nodes (a line goes at most one level deeper than the line before it),
// targets of the help file itself lose their "name.chm::" prefix, and headings
// without a target below them, web addresses and unexpanded merged files are
// pruned. Without one, the file list is sorted and every page becomes a
// top-level node.
void LoadTOCTree(TZvVTree& tree, TCHMReader& chm);

} // namespace tarvel
