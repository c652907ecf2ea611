#pragma once
// Byte fixtures of the help compiler's keyword trees ($WWKeywordLinks\\BTree,
// $WWAssociativeLinks\\BTree) and of the lookup files that their topic numbers
// lead through (#TOPICS, #URLTBL, #URLSTR), for tests.

#include "chm/KeywordBTree.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace tarvel::test {

void putU16(QByteArray& b, quint32 v);
void putU32(QByteArray& b, quint32 v);
void putWide(QByteArray& b, const QString& s);

struct Entry {
    QString keyword;
    std::vector<quint32> topics;
    // Set for a see-also entry: the keyword it points to, stored in place of topics.
    QString seeAlso = QString();
    quint32 seeAlsoCount = 1;
    quint16 depth = 0;
    quint32 lastLevelAt = 0; // where the last level's text starts
};

QByteArray entryBytes(const Entry& e);

constexpr qsizetype kBlock = 2048;

// A listing block: header, entries, and padding that would read as garbage if the
// walk ever ran on into it.
QByteArray blockBytes(const std::vector<Entry>& entries, qint32 next, quint32 count = 0xFFFFFFFF);

QByteArray header(qint32 lastBlock);

// Blocks chained in order, the last one with next = -1.
QByteArray tree(const std::vector<std::vector<Entry>>& blocks);

// Lookup files in the layout the help compiler writes: topic t is "#TOPICS" record
// t, whose URL table entry names the "#URLSTR" record holding paths[t].
KeywordLookupFiles lookupFor(const QList<QByteArray>& paths);

} // namespace tarvel::test
