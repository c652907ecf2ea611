#pragma once
// The Qt help project (.qhp) of one conversion: namespace, virtual folder,
// filters, the contents as nested sections, the keywords and the file list,
// built in that order and saved once for the help generator.

#include "qthelp/project/ContentsTree.h"
#include "qthelp/names/HelpNames.h"
#include "util/XmlWriter.h"
#include "util/HelpCodec.h"
#include "util/StringList.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

namespace tarvel {

// The Qt help settings of a conversion, used exactly as the user typed them.
struct QtHelpProjectHead {
    QString nameSpace;
    QString virtualFolder;
    QString customFilterName;     // no custom filter when empty
    QStringList filterAttributes; // from SplitFilterAttributes
};

class QtHelpProject {
public:
    // Builds the head of the document: the root, "namespace", "virtualFolder",
    // "customFilter" when there is a filter name, and "filterSection" with its
    // filter attributes and the still empty "toc", "keywords" and "files".
    // names carries the case rule and the help file's file list, which the
    // references are matched against.
    QtHelpProject(const QtHelpProjectHead& head, HelpNames names);

    const HelpNames& names() const { return m_names; }

    // One section per node of the tree, nested like the tree. With more than one
    // top-level node, one section titled with the help's title and pointing at
    // its default topic holds them all. A heading points where the first node
    // after it that has a target points.
    void addContents(const TZvVTree& tree, const QString& title, const QString& defaultTopic,
                     const QString& utf8DefaultTopic = QString());

    // The keyword index: every keyword of every target, in order. A second-level
    // keyword ("parent TAB keyword") is written as "parent; keyword", preceded by
    // the parent itself. A name (compared without regard to case) is written at
    // most once per reference, also over several calls, so that no page is offered
    // twice under one keyword. Keywords and targets are byte strings in codec's
    // code page.
    void addIndexKeywords(const TIndexList& index, const HelpCodec& codec);

    // Identifiers from lines "identifier TAB path"; lines without TAB and
    // identifiers beginning with "$topicid_" are left out. utf8Paths gives, for a
    // path whose stored bytes are UTF-8, that reading (see MakeHelpRef).
    void addIdentifiers(const TStringList& lines, const QHash<QString, QString>& utf8Paths = {});

    // One "file" element with the file text of the file rule.
    void addFile(const QString& fileText);
    // Takes every file out of the list again.
    void clearFiles();

    const XmlDocument& document() const { return m_document; }
    QByteArray toBytes() const { return m_document.toBytes(); }
    bool save(const QString& path, QString* errorMessage = nullptr) const
    {
        return m_document.saveToFile(path, errorMessage);
    }

private:
    void addKeyword(const QString& key, const QString& value, const QString& ref);

    HelpNames m_names;
    XmlDocument m_document;
    XmlElement* m_toc = nullptr;
    XmlElement* m_keywords = nullptr;
    XmlElement* m_files = nullptr;
    // Index rows written so far: reference and case-folded keyword.
    QSet<std::pair<QString, QString>> m_writtenKeywords;
};

} // namespace tarvel
