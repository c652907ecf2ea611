#pragma once
// The pieces of a Zeal docset that the docset's target writes after the files:
// its names, its search index, its contents page, Info.plist and meta.json.

#include "qthelp/output/OutputTarget.h"
#include "qthelp/project/HelpProject.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tarvel {

struct DocsetNames {
    QString name;   // unique ASCII: meta.json's name, the bundle identifier
    QString family; // short lower-case ASCII: DocSetPlatformFamily
};
// From the help's namespace and title (the title's ASCII words, a short hash
// of both where the title has other characters).
DocsetNames MakeDocsetNames(const QString& nameSpace, const QString& title);

// A row of the search index.
struct DocsetEntry {
    QString name;
    QString type; // "Guide" (a contents entry) or "Keyword"
    QString path; // below Documents, "#" anchor kept
};
// A reference of the project as a path of the index: the characters that would
// end a file's name in an address ("%", "#", "?") percent-encoded, the anchor kept.
QString DocsetPath(const QString& ref);
// The contents entries (a title that repeats named "Parent › Title") and the
// index keywords (identifiers left out) that lead to a file of the project.
std::vector<DocsetEntry> DocsetEntries(const HelpProject& project);
// Writes the index at path; *rows gets the contents entries and keywords
// stored (a row given twice is stored once). False with *why.
bool WriteDocsetIndex(const QString& path, const std::vector<DocsetEntry>& entries, OutputCounts* rows, QString* why);

// A name for the contents page that no file of files has, without regard to case.
QString DocsetContentsPageName(const QStringList& files);
// The contents as a page of nested lists, the default topic its first link.
QByteArray DocsetContentsPage(const HelpProject& project);

QByteArray DocsetInfoPlist(const DocsetNames& names, const QString& title, const QString& indexPage);
QByteArray DocsetMetaJson(const DocsetNames& names, const QString& title);

} // namespace tarvel
