#pragma once
// Reads the keyword B-trees of a compiled help file ("$WWKeywordLinks\BTree" for
// index keywords, "$WWAssociativeLinks\BTree" for associative keywords) into
// "keyword TAB path" lines, resolving topic numbers through "#TOPICS", "#URLTBL"
// and "#URLSTR".

#include "chm/StringAt.h"
#include "util/HelpCodec.h"
#include "util/StringList.h"

#include <QByteArray>
#include <QStringList>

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

// A tree leads to at most this many keyword/topic pairs (a large real index has
// some ten thousand); the text of the pairs (keywords and paths, counted at every
// pair) to at most PoolStrings::kDefaultBudget characters. Past either bound the
// rest of the tree is left out: a tree of 64 MiB could otherwise name one long
// path sixteen million times.
inline constexpr qint64 kMaxKeywordTreePairs = 300000;

// Appends the pairs of the tree to out; false when the tree or a lookup record
// breaks off (the pairs read before stay). Paths cut at kMaxPoolString, and pairs
// left out past the bounds, are one line each in notes (may be null), which name
// the tree by treeName. maxPairs (at most kMaxKeywordTreePairs) takes the place
// of that bound: what a conversion of several helps has left of it.
bool ReadKeywordTreeEntries(const QByteArray& btree, const KeywordLookupFiles& lookup, const HelpCodec& codec,
                            std::vector<KeywordTreeEntry>& out, const QString& treeName = QString(),
                            QStringList* notes = nullptr, qint64 maxPairs = kMaxKeywordTreePairs);

// Appends one line per resolved keyword/topic pair to aStrings: keyword, TAB, path,
// or path, TAB, keyword when Reverse is true. The list is not cleared first; its
// name/value separator becomes TAB, and the whole list is sorted at the end, also
// when the tree breaks off. codec turns the cleaned path bytes into text.
// Returns false when the tree or a lookup record breaks off (the lines read before
// the break remain); a missing or one-byte tree is no fault and gives no lines.
// maxPairs as for ReadKeywordTreeEntries.
bool ReadKeywordTree(const QByteArray& btree, const KeywordLookupFiles& lookup, bool Reverse, const HelpCodec& codec,
                     TStringList& aStrings, const QString& treeName = QString(), QStringList* notes = nullptr,
                     qint64 maxPairs = kMaxKeywordTreePairs);

} // namespace tarvel
