#pragma once
// The Qt help project of one conversion as plain data: namespace, virtual
// folder, filters, the contents as a list of entries in pre-order, the keywords
// with their targets and the files in order. The run fills it from the help
// file; the .qhp writer, the .qch writer and the report of missing targets read it.

#include "qthelp/names/HelpNames.h"
#include "qthelp/project/ContentsTree.h"
#include "util/HelpCodec.h"
#include "util/StringList.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace tarvel {

// The Qt help settings of a conversion, used exactly as the user typed them.
struct QtHelpProjectHead {
    QString nameSpace;
    QString virtualFolder;
    QString customFilterName;     // no custom filter when empty
    QStringList filterAttributes; // from SplitFilterAttributes
};

// One entry of the contents, in pre-order: a heading is followed by the entries
// below it, one level deeper.
struct ProjectContentsEntry {
    int depth = 0; // 0 at the top
    QString ref;   // empty for a heading with no target after it
    QString title;
};

// One row of the keyword index: an index keyword, or an identifier that the
// help's pages are opened with by number or name. Once placeIdentifiers ran,
// every row has a name and an identifier rides on a named row (id).
struct ProjectKeyword {
    bool identifier = false; // a row of its own for the identifier text
    QString text;            // the keyword, or the identifier
    QString ref;
    QString id = {}; // the identifier a named row serves too
};

// Where a target written in one help file of a conversion lies in the Qt help
// project, whose files may come from several: a path from its top ("\\" or "/"
// between levels, an anchor kept). None: where the help file names it.
using TargetPlacer = std::function<QString(const QString& target)>;

class HelpProject {
public:
    // names carries the case rule and the help file's file list, which the
    // references are matched against.
    HelpProject(QtHelpProjectHead head, HelpNames names);

    const QtHelpProjectHead& head() const { return m_head; }
    const HelpNames& names() const { return m_names; }
    // The help's title and the reference of its default topic, as addContents
    // got them; the reference is empty when the topic names no listed file.
    const QString& title() const { return m_title; }
    const QString& defaultTopicRef() const { return m_defaultTopicRef; }

    // One entry per node of the tree, nested like the tree. With more than one
    // top-level node, one entry titled with the help's title and pointing at
    // its default topic holds them all. A heading points where the first node
    // after it that has a target points. An entry without a title (the help's
    // own one too) is titled with the name of the file it opens, or "Untitled".
    void addContents(const TZvVTree& tree, const QString& title, const QString& defaultTopic,
                     const QString& utf8DefaultTopic = QString());

    // The keyword index: every keyword of every target, in order. A second-level
    // keyword ("parent TAB keyword") is written as "parent; keyword", preceded by
    // the parent itself. A name (compared by its exact text: "-a" and "-A" are two
    // keywords) is written at most once per reference, also over several calls, so that no page is offered
    // twice under one keyword. Keywords and targets are byte strings in codec's
    // code page. A keyword whose target is empty is left out and counted. place
    // puts the targets of a help converted with others where its files lie.
    void addIndexKeywords(const TIndexList& index, const HelpCodec& codec, const TargetPlacer& place = {});

    // Identifiers from lines "identifier TAB path"; lines without TAB, an empty
    // path (counted) and identifiers beginning with "$topicid_" are left out. utf8Paths gives, for a
    // path whose stored bytes are UTF-8, that reading (see MakeHelpRef).
    void addIdentifiers(const TStringList& lines, const QHash<QString, QString>& utf8Paths = {},
                        const TargetPlacer& place = {});

    // Puts every identifier on a named row: a keyword row of the same reference
    // that serves no other identifier where there is one, else a row of its own
    // named with the title of its page (titleOf, by the file text; the file's
    // name when that is empty). An identifier given before is left out. Qt's
    // help lists the distinct names of its index rows: a row without a name
    // would show as a blank entry that opens nothing.
    void placeIdentifiers(const std::function<QString(const QString& fileText)>& titleOf);
    // The file texts whose titles placeIdentifiers may ask for: the files the
    // identifiers point into.
    QSet<QString> identifierFiles() const;

    // A file of the Qt help by its file text (the file rule's); the order of
    // the calls is the order of the files.
    void addFile(const QString& fileText) { m_files << fileText; }
    // Room for this many files in all.
    void reserveFiles(qsizetype count) { m_files.reserve(count); }

    // One entry or keyword as it stands, after those added before.
    void addContentsEntry(ProjectContentsEntry entry) { m_contents.push_back(std::move(entry)); }
    void addKeyword(ProjectKeyword keyword) { m_keywords.push_back(std::move(keyword)); }

    // Keywords and identifiers left out because their target is empty.
    qint64 keywordsWithoutTarget() const { return m_keywordsWithoutTarget; }

    const std::vector<ProjectContentsEntry>& contents() const { return m_contents; }
    const std::vector<ProjectKeyword>& keywords() const { return m_keywords; }
    const QStringList& files() const { return m_files; }

private:
    QtHelpProjectHead m_head;
    HelpNames m_names;
    QString m_title;
    QString m_defaultTopicRef;
    std::vector<ProjectContentsEntry> m_contents;
    std::vector<ProjectKeyword> m_keywords;
    QStringList m_files;
    qint64 m_keywordsWithoutTarget = 0;
    // Index rows added so far: reference and keyword.
    QSet<std::pair<QString, QString>> m_writtenKeywords;
};

} // namespace tarvel
