#pragma once
// Readers of a help file's contents sitemap (.hhc) and index sitemap (.hhk): they
// turn the nested UL/OBJECT/PARAM markup into contents entry lines and into a list
// of index targets with their keywords. They work on the sitemap's bytes alone, so
// the container reader hands them a buffer and a way to read merged help files.

#include "util/StringList.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace tarvel {

// Conversions between the help file's bytes and text (the help file's code page).
// Unset functions fall back to Latin-1.
struct SitemapCodec {
    std::function<QString(const QByteArray&)> text;
    std::function<QByteArray(const QString&)> bytes;
};

// Reads a merged help file's contents in place: called for a merge reference when merged files are included.
// Returns false when the merged file is not available (missing on disk, or too deep a chain of merges),
// and the reference then gives a type "9" line; true when it was handled (whether or not it opened).
using MergedContentsLoader = std::function<bool(const QString& chmPath, const QByteArray& innerPath, int level, TAnsiStringList& list)>;

struct ContentsContext {
    QString chmFile;          // the reader's own file, base for relative merge references
    bool includeMerged = false;
    int level = 0;            // offset of a merged file's lines
    QByteArray prefix;        // merged file's path, put before its type "1" targets with "::\"
    SitemapCodec codec;
    MergedContentsLoader loadMerged;
};

// Contents lines are indented by at most this many TABs. Real tables of contents are
// a handful of levels deep; the bound keeps a sitemap of thousands of nested lists
// from producing output quadratic in its size.
inline constexpr int kMaxContentsIndent = 256;

// Appends one line per contents entry to list:
//   indentation TABs, Name, TAB, target (optionally ">" and a window name), TAB,
//   ImageNumber, TAB, Type
// with Type "0" heading, "1" topic of this (or the merged) help file, "2" topic of
// another help file ("::\"), "4" web address, "9" merged help file not read in place.
// Malformed markup ends the list where it breaks off; nothing is thrown.
void ParseContents(const QByteArray& sitemap, TAnsiStringList& list, const ContentsContext& context);

// Files the keywords of an index sitemap under their targets: each entry of list is
// a target path (unique without regard to ASCII case) whose attached list holds the
// keywords leading to it (unique likewise), in the order first met; a second-level
// keyword is stored as its top-level keyword, TAB, its own text. Entries already in
// list are kept and extended, so several index files merge into one list.
void ParseIndex(const QByteArray& sitemap, TIndexList& list, const SitemapCodec& codec);

} // namespace tarvel
