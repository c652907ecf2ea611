#pragma once
// TCHMReader: the reader of a compiled help file (.chm) through which the whole
// program reads it: the list of internal files, their contents, and (built on
// top) the help file's metadata, keyword data and sitemaps.
//
// Its members live in one file per concern, each beside the parser it calls:
//   CHMReader.cpp          opening, the file list, reading internal files
//   CHMReaderSystem.cpp    "#SYSTEM", "#STRINGS", "#WINDOWS", the code page (SystemInfo)
//   CHMReaderKeywords.cpp  keyword B-trees and the context map (KeywordBTree, ContextMap)
//   CHMReaderPopups.cpp    plain-text popup files (TextPopups)
//   CHMReaderSitemaps.cpp  contents and index sitemaps, merged files (SitemapParser)
//
// Threads: once OpenFile has returned, the const members (FileExists, GetFile,
// ReadIfListed, CopyFileTo, ReadFilePieces, the file list and the metadata
// getters, StoragePosition, StatedLength, FilterFiles, ...) may be called from any
// number of threads at once. A read returns its own bytes and holds no lock while
// it runs; the container's cache of decoded frames locks itself, briefly, per
// frame. OpenFile, CloseFile, SetSpillFolder, LimitSpill, TakeNotes and the
// members that read keywords, sitemaps and popups (they note what they leave out
// in the reader) are not: call them from one thread, while no read runs.

#include "chm/HelpWindow.h"
#include "chm/KeywordBTree.h"
#include "chm/SitemapParser.h"
#include "chm/TextPopups.h"
#include "util/HelpCodec.h"
#include "util/StringList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>
#include <utility>
#include <optional>
#include <stdexcept>

class QIODevice;

namespace tarvel {

namespace chm {
class ByteSource;
class Container;
struct DirectoryEntry;
class StorageTree;
} // namespace chm

// Raised by GetFile when an internal file is missing or cannot be read; the
// message names the file and says why in plain words.
class ECHMFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MergedHelpFile;
using MergedHelpFiles = std::vector<MergedHelpFile>;

class TCHMReader {
public:
    TCHMReader();
    ~TCHMReader();
    TCHMReader(const TCHMReader&) = delete;
    TCHMReader& operator=(const TCHMReader&) = delete;

    // Opens a help file, lists its internal files and reads its metadata; false when
    // anything fails (ErrorMessage says why). Opening while open closes first.
    bool OpenFile(const QString& aFilename);
    // The same on a help file's bytes from any source (a file, memory); aFilename
    // names it in messages and is the base of relative merge references.
    bool OpenFile(std::unique_ptr<chm::ByteSource> source, const QString& aFilename);
    // Forgets the open file: closes the container, clears the file list, the window
    // list and "#STRINGS". Metadata and text popups stay.
    void CloseFile();
    // True when the internal file can be read and is not empty.
    bool FileExists(const QString& aFile) const;
    // The internal file's bytes. Raises ECHMFileError when the file is missing or
    // cannot be read, and for a file larger than kMaxFileInMemory, which only
    // CopyFileTo reads.
    QByteArray GetFile(const QString& aFile) const;
    // The largest internal file read whole, whoever reads it: the help's own
    // tables (#STRINGS, the keyword trees), its sitemaps, style sheets and pages.
    // A declared length beyond it is refused before anything is allocated. The
    // conversion's pipeline holds whole only smaller files (PipelineOptions).
    static constexpr qint64 kMaxFileInMemory = 64 * 1024 * 1024;
    // Writes the internal file's bytes to target as they are decoded, so that a file
    // of any size passes through little memory. Raises ECHMFileError when the file
    // is missing or cannot be read; false when target did not take every byte (its
    // errorString says why).
    bool CopyFileTo(const QString& aFile, QIODevice& target) const;
    // Decoded data that does not fit in memory goes to a temporary file in this
    // folder (empty: the system's temporary folder). Set on an open file, it
    // applies as long as nothing has gone to a temporary file yet (the folder can
    // be chosen once the help's size is known). LimitSpill bounds how much more
    // that file may grow.
    void SetSpillFolder(const QString& folder);
    void LimitSpill(qint64 moreBytes);
    // The internal file's bytes when it is listed and can be read; otherwise
    // nothing, and *why (may be null) says why in plain words.
    std::optional<QByteArray> ReadIfListed(const QString& aFile, QString* why = nullptr) const;
    // Adds to List every listed file whose lower-cased extension (".htm") occurs
    // anywhere in Filter (".htm.html"); returns how many were added.
    int FilterFiles(const QString& Filter, TStringList& List) const;

    const QString& Filename() const { return fFilename; }
    // Every internal file in depth-first directory order: path with "\" between
    // folders and no leading separator, with its size in bytes attached. Callers may
    // sort it.
    TStringList& Files() { return fFileList; }
    const TStringList& Files() const { return fFileList; }
    // Where an internal file's bytes lie: its section (0 stored, 1 compressed) and
    // its offset there. Reading files in this order decodes every frame of the
    // compressed section once, in order, and keeps none waiting. A file that is
    // not listed sorts last.
    std::pair<qint64, qint64> StoragePosition(const QString& aFile) const;
    // The length an internal file's directory entry states, which may be more
    // than its section holds (the file list counts what can be read); -1 for a
    // file that is not listed.
    qint64 StatedLength(const QString& aFile) const;
    const TWindowList& Windows() const { return fWindows; }
    const TTextPopupList& TextPopups() const { return fTextPopups; }
    const QByteArray& MainWindow() const { return fMainWindow; }
    const QString& DefaultTopic() const { return fDefaultTopic; }
    // The default topic as stored, in whatever encoding its author wrote it.
    const QByteArray& DefaultTopicBytes() const { return m_defaultTopicBytes; }
    const QByteArray& DisplayFont() const { return fDisplayFont; }
    quint32 LCID() const { return fLCID; }
    quint16 Charset() const { return fCharset; }
    quint16 CodePage() const { return fCodePage; }
    quint16 Language() const { return fLangID; }
    const QString& Title() const { return fTitle; }
    const QByteArray& BaseHHC() const { return fBaseHHC; }
    const QByteArray& BaseHHK() const { return fBaseHHK; }
    // Flags of the locale record.
    bool DBCS() const { return fDBCS; }
    bool FTS() const { return fFTS; }
    bool HasKLinks() const { return fHasKLinks; }
    bool HasALinks() const { return fHasALinks; }

    // Why the last OpenFile failed, in plain words that follow "Cannot open CHM
    // file X: " ("it is not a compiled help file (no ITSF header)"); empty after
    // a success.
    const QString& ErrorMessage() const { return m_errorMessage; }

    // Lines for the log about what the readings since the last call cut or left
    // out (strings longer than a pool's bound, windows, keyword pairs, sitemap
    // items, merged help files), each once; the list is emptied.
    QStringList TakeNotes() { return std::exchange(m_notes, QStringList()); }
    // Stored names left out because their "." and ".." levels lead outside the
    // help, to no name or to another file's ("\" between levels).
    QStringList LeftOutFiles() const;

    // The files of one section may add up to twice its length and this much more
    // (names that share their bytes), and no more: a help whose entries overlap
    // further would write its data over and over (2,000 names of one stored
    // megabyte write 2 GB), and does not open.
    static constexpr qint64 kMaxOverlapSlack = 64 * 1024 * 1024;

    // Byte strings of the help file as text and back, in its code page (the
    // locale's when the file names none). Text ends at the first zero byte.
    HelpCodec Codec() const { return HelpCodec(fCodePage); }
    QString WideValue(const QByteArray& S) const { return Codec().text(S); }
    QByteArray AnsiValue(const QString& S) const { return Codec().bytes(S); }

    // Keyword lines "keyword TAB path" (with Reverse "path TAB keyword") of the
    // index and the associative keyword trees, appended and sorted.
    void GetKeywords(TStringList& aStrings, bool Reverse);
    // maxPairs: at most so many pairs (see ReadKeywordTreeEntries).
    void GetAKeywords(TStringList& aStrings, bool Reverse, qint64 maxPairs = kMaxKeywordTreePairs);
    // The pairs of the index and the associative keyword trees in tree order, with
    // their levels; empty when a lookup file cannot be read.
    std::vector<KeywordTreeEntry> GetKeywordEntries(qint64 maxPairs = kMaxKeywordTreePairs);
    std::vector<KeywordTreeEntry> GetAKeywordEntries(qint64 maxPairs = kMaxKeywordTreePairs);
    // Topic paths with their numeric help context identifiers attached.
    void GetContextMap(TStringList& aStrings);

    // The internal file's bytes handed to sink piece by piece as they are decoded
    // (a few KiB to a frame at a time); false when sink stopped the read. Raises
    // ECHMFileError when the file is missing or cannot be read.
    bool ReadFilePieces(const QString& aFile, const std::function<bool(const char* data, qint64 size)>& sink) const;

    // A contents has at most this many entries, merged help files included, and an
    // index this many keywords (its files together): the rest are left out, with a
    // line (TakeNotes). Large real helps have some ten thousand; each entry costs a
    // conversion about 700 bytes, so a bound keeps a sitemap of hundreds of
    // megabytes within memory.
    static constexpr qint64 kMaxContentsEntries = 200000;
    static constexpr qint64 kMaxIndexKeywords = 200000;

    // The entries of the contents sitemap aHHC, read as it is decoded, whatever
    // its size; merged help files are read in place when IncludeMerged is true:
    // only those whose path, links resolved, lies in the folder the help file
    // was opened from (itself resolved) or below it and are regular files, each once (by device and inode), at most 16 deep and 64 in all, none
    // that merges a help file merging it (a cycle); a missing or refused one gives
    // a merge line, and a line (TakeNotes). Empty when the sitemap cannot be read.
    // merged, when given, takes the merged helps that were read, open, in the
    // order the contents meet them.
    // A refused merged help's line comes once, with the number of merge entries
    // that named it. mayGoOn, when given, is asked before each entry; false ends
    // the reading there.
    ContentsEntries GetContents(const QString& aHHC, bool IncludeMerged, MergedHelpFiles* merged = nullptr,
                                const std::function<bool()>& mayGoOn = {});
    // The same as entry lines in the help file's code page (leading TABs for the
    // level, then Name, Local, ImageNumber and Type separated by TAB).
    TAnsiStringList GetHHC(const QByteArray& aHHC, bool IncludeMerged);
    // The index sitemap aHHK, or every index file of the help when it is empty, as
    // targets with their keywords; each read as it is decoded, whatever its size,
    // up to maxKeywords (at most kMaxIndexKeywords).
    TIndexList GetHHK(const QByteArray& aHHK, qint64 maxKeywords = kMaxIndexKeywords);
    // The line for keywords left out past maxKeywords: past kMaxIndexKeywords, or
    // past what the helps converted together left of it.
    static QString IndexLeftOutLine(qint64 maxKeywords, qint64 leftOut);
    // The bytes of the sitemaps GetHHK reads, in its order; one that cannot be read
    // is left out, and so is one larger than kMaxFileInMemory (with a line,
    // TakeNotes), which only GetHHK reads. ParseIndex makes them the same list,
    // on any thread.
    std::vector<QByteArray> GetIndexSitemaps(const QByteArray& aHHK);
    // The internal paths of the index sitemaps that GetHHK reads, in its order.
    QStringList IndexSitemapNames(const QByteArray& aHHK) const;

private:
    // Lists one storage level (a node of the storage tree) and, depth first, the
    // levels below it.
    void ReadFileList(const QString& Prefix, int Storage);
    // The directory entry of an internal file; raises ECHMFileError.
    const chm::DirectoryEntry& FindEntry(const QString& aFile) const;
    // The same for an entry whose bytes lie inside its section as listed.
    const chm::DirectoryEntry& FindReadableEntry(const QString& aFile) const;
    // Why the listed files of a section add up to more than it can give
    // (kMaxOverlapSlack); empty when they do not.
    QString OverlapProblem();
    // Reads "#STRINGS", "#SYSTEM" and "#WINDOWS" into the metadata fields.
    bool ReadSystemInfo();
    // Reads "#WINDOWS" into the window list.
    void ReadWindows();
    // Collects the popup topics of one listed ".txt" file.
    void ReadTextPopups(const QString& path);
    // Keyword lines of one B-tree (GetKeywords, GetAKeywords).
    void ReadBinaryKeywords(const QString& aTable, TStringList& aStrings, bool Reverse,
                            qint64 maxPairs = kMaxKeywordTreePairs);
    std::vector<KeywordTreeEntry> ReadKeywordEntries(const QString& aTable, qint64 maxPairs);
    // "#URLSTR", "#URLTBL" and "#TOPICS"; raises ECHMFileError when one is listed
    // but cannot be read.
    KeywordLookupFiles ReadKeywordLookupFiles();
    // The whole file, or nothing when it is not listed.
    void CopyFileToStream(QByteArray& Stream, const QString& Path);
    struct MergeChain;
    void LoadContents(const QString& File, ContentsEntries& List, bool IncludeMerged, int Level, const QString& Prefix,
                      MergeChain& chain);
    // Reads a merged help file's contents into list; false when it is not read in
    // place (the reference then gives a merge line).
    static bool LoadMergedContents(const QString& chmPath, const QByteArray& innerPath, int level,
                                   ContentsEntries& list, bool IncludeMerged, MergeChain& chain);
    // Runs parse over the sitemap File as it is decoded; what went wrong or was left
    // out becomes a line of m_notes.
    SitemapReading ReadSitemap(const QString& File, const std::function<SitemapReading(const SitemapSource&)>& parse);

    QString fFilenameW; // path handed to the container reader
    QString fFilename;  // path of the open help file; empty when closed
    TStringList fFileList;
    TWindowList fWindows;
    TTextPopupList fTextPopups;
    QByteArray fBaseHHC;
    QByteArray fBaseHHK;
    QString fTitle;
    QByteArray fMainWindow;
    QString fDefaultTopic;
    QByteArray fDisplayFont;
    bool fDBCS = false;
    bool fFTS = false;
    bool fHasKLinks = false;
    bool fHasALinks = false;
    quint32 fLCID = 0;
    quint16 fLangID = 0;
    quint16 fCharset = 0;
    quint16 fCodePage = 0;
    QByteArray fStrings; // copy of "#STRINGS" while the metadata is read

    // The container stays open from OpenFile to CloseFile, so that its directory is
    // read once and its compressed section decoded about once.
    std::unique_ptr<chm::Container> m_container;
    std::unique_ptr<chm::StorageTree> m_tree;
    QString m_errorMessage;
    QStringList m_notes; // see TakeNotes
    QByteArray m_defaultTopicBytes;
    // Popup files found while listing; read once the code page is known.
    QStringList m_textFiles;
    // The listed files' readable bytes in sections 0 and 1.
    std::array<qint64, 2> m_sectionBytes{};
    QString m_spillFolder;
};

// A help file that a contents merges, found on disk and read in place, handed to
// whoever converts it with the help that merges it.
struct MergedHelpFile {
    // As its merge entry names it, resolved against the help file that merges it:
    // the targets of its contents entries begin with this and "::\".
    QString reference;
    QString path;                       // on disk (its name may differ in case from the reference)
    std::unique_ptr<TCHMReader> reader; // open
};

} // namespace tarvel
