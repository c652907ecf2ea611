#pragma once
// How the names inside a help file become names in the Qt help project: which
// internal files are listed and where they go, the optional lower-casing of
// names, and the references that contents and keywords point with.

#include "util/StringList.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

namespace tarvel {

// The filter attribute list from the text the user typed: items separated by
// "," or ";", trimmed of blanks and control characters, empty items dropped,
// order and duplicates kept.
QStringList SplitFilterAttributes(const QString& text);

// The file rule applied to one internal path of the help file ("\" between
// folder levels).
struct ProjectFile {
    bool listed = false; // belongs in the Qt help: extracted and listed
    QString name;        // after the case rule
    QString folder;      // after the case rule, "/" between levels; empty at the top
    QString extension;   // of the name, dot included
    QString fileText;    // text of the project's "file" element: folder "/" name
    // fileText as the help names it: control characters (CR, TAB, ...) do not
    // survive a project file or a URL, and become "_" in the other names above;
    // references written with them (or their escapes) find fileText.
    QString referenceText;
};

class HelpNames {
public:
    explicit HelpNames(bool allFilesLowercase = false) : m_lowercase(allFilesLowercase) {}

    bool allFilesLowercase() const { return m_lowercase; }

    // With lower-casing on, "A" to "Z" become "a" to "z"; otherwise unchanged.
    QString ApplyFileNameCase(const QString& text) const;

    // Whether an internal file belongs in the Qt help, and under which name.
    ProjectFile fileRule(const QString& chmPath) const;

    // The internal paths of the help file (its file list). References that name
    // one of the listed files, without regard to ASCII case, take that file's
    // spelling, because the help file finds its pages without regard to case
    // and the Qt help file does not.
    void setFileList(const TStringList& files);

    // The reference written into a "ref" attribute for a target of the help file:
    // percent escapes decoded (as UTF-8 where they form UTF-8), "\" turned into
    // "/", the case rule applied to the path but not to the "#" anchor, and the
    // spelling of a listed file taken over.
    QString MakeHelpRef(const QString& path) const;

    // The same for a path that is not written as a URL (the default topic):
    // escapes are decoded only where that makes it name a listed file.
    QString makePathRef(const QString& path) const;
    // Help projects written on Linux keep paths as UTF-8 in files that are
    // otherwise in the help's code page: when path names no listed file but
    // utf8Path (the same bytes read as UTF-8; may be null) does, its reference.
    QString MakeHelpRef(const QString& path, const QString& utf8Path) const;
    QString makePathRef(const QString& path, const QString& utf8Path) const;

    // The spelling of the listed file that a path ("/" between levels, escapes
    // decoded, no "." or ".." levels) names exactly or without regard to ASCII
    // case; empty when it names none.
    QString listedFile(const QString& path) const { return listedSpelling(path); }

    // The file part of a reference (before "#") is the text of a listed file.
    bool namesListedFile(const QString& ref) const { return m_listed.contains(ref.left(ref.indexOf(u'#'))); }

private:
    QString finishRef(QString path, const QString& anchor, bool hasAnchor) const;
    // The listed file's text for a path that names it exactly or without regard to
    // ASCII case; empty otherwise.
    QString listedSpelling(const QString& path) const;

    bool m_lowercase;
    // File texts of the listed files with the place of the first in the list;
    // their other spellings by ASCII lower case, where that is not the file
    // text itself, with the place and the file text of the first.
    QHash<QString, int> m_listed;
    QHash<QString, std::pair<int, QString>> m_listedNoCase;
};

} // namespace tarvel
