#pragma once
// Readers of a help file's contents sitemap (.hhc) and index sitemap (.hhk): they
// turn the nested UL/OBJECT/PARAM markup into contents entries and into a list of
// index targets with their keywords. They work on the sitemap's bytes alone, so
// the container reader hands them a buffer and a way to read merged help files.

#include "util/HelpCodec.h"
#include "util/StringList.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace tarvel {

// Kinds of contents entries.
inline constexpr int kContentsHeading = 0;    // no target
inline constexpr int kContentsTopic = 1;      // a topic of this (or the merged) help file
inline constexpr int kContentsOtherHelp = 2;  // a topic of another help file ("::\")
inline constexpr int kContentsWebAddress = 4; // an "http" address
inline constexpr int kContentsMergedHelp = 9; // a merged help file not read in place

// One entry of a contents sitemap, its texts decoded (character references,
// percent escapes, the help file's code page) and TAB, CR and LF made blanks,
// except in a topic's target, which names a stored file whatever it holds (the
// line format flattens it).
struct ContentsEntry {
    int level = 0; // nesting depth below the top, 0 to kMaxContentsIndent
    QString name;
    QString local;          // the target; a merged file's topics start "file.chm::\"
    QByteArray windowName;  // as written
    QByteArray imageNumber; // as written
    int type = kContentsHeading;
    QByteArray localBytes; // the Local parameter as written, before any decoding
    // local read with UTF-8 in place of the code page, where the Local bytes are
    // UTF-8 (help projects written on Linux); null otherwise.
    QString localUtf8;
};
using ContentsEntries = std::vector<ContentsEntry>;

// Reads a merged help file's contents in place: called for a merge reference when merged files are included.
// Returns false when the merged file is not available (missing on disk, or too deep a chain of merges),
// and the reference then gives a type "9" line; true when it was handled (whether or not it opened).
using MergedContentsLoader =
    std::function<bool(const QString& chmPath, const QByteArray& innerPath, int level, ContentsEntries& list)>;

struct ContentsContext {
    QString chmFile; // the reader's own file, base for relative merge references
    bool includeMerged = false;
    // The list takes entries while it has fewer than this many (merged files'
    // entries included); the rest are counted as left out. -1: no bound.
    qint64 maxEntries = -1;
    int level = 0;  // offset of a merged file's lines
    QString prefix; // merged file's path, put before its type "1" targets with "::\"
    HelpCodec codec;
    MergedContentsLoader loadMerged;
    // Asked before each entry (the run's "may I go on"); false ends the reading
    // there, and no merged help file is opened after it. Empty: always on.
    std::function<bool()> mayGoOn;
};

// Contents entries are nested at most this many levels deep. Real tables of contents are
// a handful of levels deep; the bound keeps a sitemap of thousands of nested lists
// from producing output quadratic in its size.
inline constexpr int kMaxContentsIndent = 256;

// A sitemap's bytes as they are read: a source hands them to the sink it is given,
// piece by piece, and returns false when they could not all be read (or the sink
// returned false). A sitemap of any size passes through little memory so.
using SitemapSink = std::function<bool(const char* data, qint64 size)>;
using SitemapSource = std::function<bool(const SitemapSink& sink)>;

// What a reading of a sitemap left out: markup items longer than the tag scanner
// holds (THTMLParser::kMaxPieceMarkup), which no real sitemap has, and contents
// entries or index keywords past their bound.
struct SitemapReading {
    qint64 leftOutMarkup = 0;
    qint64 leftOutEntries = 0;
    bool readWhole = true; // the source handed over every byte
};

// Appends one entry per contents OBJECT with a Name (or a Merge reference) to list.
// Malformed markup ends the list where it breaks off; nothing is thrown.
SitemapReading ParseContents(const SitemapSource& sitemap, ContentsEntries& list, const ContentsContext& context);
void ParseContents(const QByteArray& sitemap, ContentsEntries& list, const ContentsContext& context);

// The entry as a contents line in the codec's bytes:
//   indentation TABs, Name, TAB, target (optionally ">" and a window name), TAB,
//   ImageNumber, TAB, Type
QByteArray FormatContentsLine(const ContentsEntry& entry, const HelpCodec& codec);

// Targets of the index are one when their paths match without regard to ASCII
// case and their anchors match exactly ("#a" and "#A" are two anchors): the key
// they are compared by.
QByteArray IndexTargetKey(const QByteArray& target);
QString IndexTargetKey(const QString& target);

// Files the keywords of an index sitemap under their targets: each entry of list is
// a target path (unique by IndexTargetKey) whose attached list holds the keywords
// leading to it (unique by their exact text), in the order first met; a second-level
// keyword is stored as its top-level keyword, TAB, its own text. Entries already in
// list are kept and extended, so several index files merge into one list.
// size: about how many bytes the sitemap has (its lookups are made large enough
// once). At most maxKeywords more keywords are filed (-1: no bound); those met
// after are counted as left out, and make no new target.
SitemapReading ParseIndex(const SitemapSource& sitemap, TIndexList& list, const HelpCodec& codec, qint64 size,
                          qint64 maxKeywords);
void ParseIndex(const QByteArray& sitemap, TIndexList& list, const HelpCodec& codec);

// A source over bytes held in memory.
SitemapSource SitemapBytes(const QByteArray& sitemap);

} // namespace tarvel
