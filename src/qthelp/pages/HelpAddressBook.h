#pragma once
// Where links by address into help files lead ("ms-its:NAME.chm::/x.htm",
// "mk:@MSITStore:NAME.chm::/x.htm"): into the converted help itself, into a help
// converted into the same Qt help file (a merged help, in a folder of its own),
// or into a help converted beside it into a Qt help file of its own, which Qt
// Assistant opens by its qthelp:// address when both are in its collection. It
// also counts the links into helps it does not know, by help file.

#include "qthelp/names/HelpNames.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tarvel {

class HelpAddressBook {
public:
    HelpAddressBook();
    // Links into helpFileName (the converted help, compared by file name without
    // regard to case) become relative links; empty: no help file.
    HelpAddressBook(const QString& helpFileName); // NOLINT: a help's name is its book

    const QString& helpFileName() const { return m_own.fileName; }
    void setHelpFileName(const QString& helpFileName) { m_own.fileName = helpFileName; }

    // The converted help's files lie below these folder levels of the Qt help
    // file (a merged help's folder); its own links stay relative as before.
    void setOwnFolder(const QStringList& levels) { m_own.folder = levels; }

    // A help converted into the same Qt help file, its files below the folder
    // levels `folder` (empty: the top). names: its stored names, whose spelling a
    // link takes (may be null: the link keeps its own).
    void addSameFile(const QString& fileName, const QStringList& folder, std::shared_ptr<const HelpNames> names);
    // A help converted into a Qt help file of its own, with that namespace and
    // virtual folder.
    void addOtherFile(const QString& fileName, const QString& nameSpace, const QString& virtualFolder,
                      std::shared_ptr<const HelpNames> names);

    // The link that replaces a link by address into a help the book knows, seen
    // from a page in the folder levels `base` of the converted help: relative
    // within the Qt help file, else a qthelp:// address; its "#" anchor or "?"
    // query kept. A null string for any other reference. *ownHelp (may be null)
    // tells whether it leads into the converted help itself.
    QString resolve(const QStringList& base, QStringView reference, bool* ownHelp = nullptr) const;

    // A link by address into a help the book does not know: counted under that
    // help's file name. Any thread; copies of the book share their counts.
    void countUnknown(QStringView reference) const;
    // The counts by help file name (of its spellings the first in code order), in
    // the order of the names.
    std::vector<std::pair<QString, qint64>> unknownHelps() const;

private:
    struct Help {
        QString fileName;
        QStringList folder;   // in the same Qt help file
        QString qthelpPrefix; // "qthelp://ns/folder/" of another Qt help file; empty for the same one
        std::shared_ptr<const HelpNames> names;
    };
    struct Tally {
        std::mutex lock;
        std::vector<std::pair<QString, qint64>> counts;
    };
    const Help* find(const QString& fileName) const;
    void add(Help help);

    Help m_own;
    std::vector<Help> m_others;
    // The others by case-folded file name, the first added for a name: a shelf
    // of hundreds of helps is looked up once per link.
    QHash<QString, size_t> m_byName;
    std::shared_ptr<Tally> m_tally;
};

} // namespace tarvel
