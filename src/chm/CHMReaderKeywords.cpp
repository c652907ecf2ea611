// TCHMReader: the keyword B-trees and the context map.

#include "chm/CHMReader.h"

#include "chm/ContextMap.h"
#include "chm/KeywordBTree.h"

namespace tarvel {

// An unlisted path leaves Stream empty; a listed one that cannot be read, or is larger than
// kMaxFileInMemory, raises ECHMFileError from GetFile.
void TCHMReader::CopyFileToStream(QByteArray& Stream, const QString& Path)
{
    // Cleared first, so that a stream handed in with bytes holds none when the path is not listed.
    Stream.clear();
    if (fFileList.IndexOf(Path) >= 0)
        Stream = GetFile(Path);
}

void TCHMReader::GetKeywords(TStringList& aStrings, bool Reverse)
{
    ReadBinaryKeywords(QStringLiteral("$WWKeywordLinks\\BTree"), aStrings, Reverse);
}

void TCHMReader::GetAKeywords(TStringList& aStrings, bool Reverse, qint64 maxPairs)
{
    ReadBinaryKeywords(QStringLiteral("$WWAssociativeLinks\\BTree"), aStrings, Reverse, maxPairs);
}

std::vector<KeywordTreeEntry> TCHMReader::GetKeywordEntries(qint64 maxPairs)
{
    return ReadKeywordEntries(QStringLiteral("$WWKeywordLinks\\BTree"), maxPairs);
}

std::vector<KeywordTreeEntry> TCHMReader::GetAKeywordEntries(qint64 maxPairs)
{
    return ReadKeywordEntries(QStringLiteral("$WWAssociativeLinks\\BTree"), maxPairs);
}

KeywordLookupFiles TCHMReader::ReadKeywordLookupFiles()
{
    KeywordLookupFiles lookup;
    // All three lookup files are read whole; the first listed one that cannot be read raises, and
    // the later ones are not read.
    CopyFileToStream(lookup.urlstr, QStringLiteral("#URLSTR"));
    CopyFileToStream(lookup.urltbl, QStringLiteral("#URLTBL"));
    CopyFileToStream(lookup.topics, QStringLiteral("#TOPICS"));
    return lookup;
}

std::vector<KeywordTreeEntry> TCHMReader::ReadKeywordEntries(const QString& aTable, qint64 maxPairs)
{
    std::vector<KeywordTreeEntry> entries;
    KeywordLookupFiles lookup;
    try {
        lookup = ReadKeywordLookupFiles();
    } catch (const ECHMFileError&) {
        // Here a lookup failure gives an empty list and nothing is raised, unlike
        // ReadBinaryKeywords, which rethrows.
        return entries;
    }
    // A tree that is unlisted or unreadable becomes empty bytes; the entries and whatever was cut
    // still go through ReadKeywordTreeEntries, with notes in m_notes.
    const QByteArray btree = ReadIfListed(aTable).value_or(QByteArray());
    ReadKeywordTreeEntries(btree, lookup, Codec(), entries, aTable, &m_notes, maxPairs);
    return entries;
}

void TCHMReader::ReadBinaryKeywords(const QString& aTable, TStringList& aStrings, bool Reverse, qint64 maxPairs)
{
    KeywordLookupFiles lookup;
    try {
        lookup = ReadKeywordLookupFiles();
    } catch (const ECHMFileError&) {
        // A lookup file that is listed but unreadable is an error of the help
        // file; the list is left sorted and tab-separated as after a reading.
        aStrings.setNameValueSeparator(u'\t');
        aStrings.Sort();
        // Rethrown after sorting, so the caller still sees the error of the help file.
        throw;
    }
    const QByteArray btree = ReadIfListed(aTable).value_or(QByteArray());
    ReadKeywordTree(btree, lookup, Reverse, Codec(), aStrings, aTable, &m_notes, maxPairs);
}

void TCHMReader::GetContextMap(TStringList& aStrings)
{
    // Read afresh here, since fStrings holds "#STRINGS" only while the metadata is read.
    const QByteArray ivb = ReadIfListed(QStringLiteral("#IVB")).value_or(QByteArray());
    const QByteArray strings = ReadIfListed(QStringLiteral("#STRINGS")).value_or(QByteArray());
    ReadContextMap(ivb, strings, Codec(), aStrings, &m_notes);
}

} // namespace tarvel
