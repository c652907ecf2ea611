#pragma once
// The keywords that a help file keeps only in its binary keyword tree: authors
// place keywords inside pages, the help compiler files them in the tree, and the
// index sitemap often holds some of them or none.

#include "chm/KeywordBTree.h"
#include "util/HelpCodec.h"
#include "util/StringList.h"

#include <vector>

namespace tarvel {

// The keyword/target pairs of tree that index (read from the index sitemaps in
// codec's code page) does not give, in the index list's form and in UTF-8: each
// target with its keywords, a second-level keyword as its parent, TAB, its own
// text. Keywords compare by their exact text, targets by IndexTargetKey. Each
// pair comes once.
TIndexList KeywordsMissingFromIndex(const TIndexList& index, const std::vector<KeywordTreeEntry>& tree,
                                    const HelpCodec& codec);

} // namespace tarvel
