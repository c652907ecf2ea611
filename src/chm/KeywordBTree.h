#pragma once
// Reads the keyword B-trees of a compiled help file ("$WWKeywordLinks\BTree" for
// index keywords, "$WWAssociativeLinks\BTree" for associative keywords) into
// "keyword TAB path" lines, resolving topic numbers through "#TOPICS", "#URLTBL"
// and "#URLSTR".

#include "chm/StringAt.h"
#include "util/HelpCodec.h"
#include "util/StringList.h"

#include <QByteArray>

#include <vector>

namespace tarvel {

// Whole copies of the lookup files; a missing file is an empty array, which makes
// every topic fail its bounds test.
struct KeywordLookupFiles {
    QByteArray topics; // "#TOPICS"
    QByteArray urltbl; // "#URLTBL"
    QByteArray urlstr; // "#URLSTR"
};

// One resolved keyword/topic pair of a tree, in tree order.
struct KeywordTreeEntry {
    QString keyword;      // the whole keyword, every level ("Parent, Child")
    int depth = 0;        // 0 for a top-level keyword
    int lastLevelAt = 0;  // where the last level's text starts in keyword
    QString path;         // the topic's path in the codec's code page
    QByteArray pathBytes; // the same as stored
};

// Appends the pairs of the tree to out; false when the tree or a lookup record
// breaks off (the pairs read before stay).
bool ReadKeywordTreeEntries(const QByteArray& btree, const KeywordLookupFiles& lookup, const HelpCodec& codec,
                            std::vector<KeywordTreeEntry>& out);

// Appends one line per resolved keyword/topic pair to aStrings: keyword, TAB, path,
// or path, TAB, keyword when Reverse is true. The list is not cleared first; its
// name/value separator becomes TAB, and the whole list is sorted at the end, also
// when the tree breaks off. codec turns the cleaned path bytes into text.
// Returns false when the tree or a lookup record breaks off (the lines read before
// the break remain); a missing or one-byte tree is no fault and gives no lines.
bool ReadKeywordTree(const QByteArray& btree, const KeywordLookupFiles& lookup, bool Reverse, const HelpCodec& codec,
                     TStringList& aStrings);

} // namespace tarvel
