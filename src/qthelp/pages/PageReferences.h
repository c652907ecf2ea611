#pragma once
// References from pages and style sheets to files of the help. The help viewer
// finds files without regard to letter case, Qt Assistant only exactly: a
// reference that names a stored file in another case gets the stored spelling
// (lower case when names are lower-cased), so that it resolves in the Qt help.

#include "qthelp/names/HelpNames.h"
#include "qthelp/pages/HelpAddressBook.h"
#include "qthelp/pages/PageReader.h"

#include <QStringList>

#include <functional>

#include <vector>

namespace tarvel {

// A replacement of text[begin, end) by text; an insertion when begin == end.
struct PageTextEdit {
    qsizetype begin = 0;
    qsizetype end = 0;
    QString text;
};

// The folder levels of an internal path ("Sub\\Page.htm" gives {"Sub"}).
QStringList FolderLevels(const QString& chmPath);

// A reference as written (percent escapes and all) with the stored spelling of
// the file it names, relative to the folder levels `base`; the reference
// unchanged when it has a scheme, names no stored file, or is spelt right.
// Its "?" query and "#" anchor stay as written; escaped characters stay escaped.
// *namesStored (may be null): the reference names a stored file, or names no
// file at all (an anchor of the page, an address with a scheme).
QString RepairReference(const HelpNames& names, const QStringList& base, QStringView reference,
                        bool* namesStored = nullptr);

// The same for every url() and @import address of a style sheet's text.
std::vector<PageTextEdit> RepairStyleReferences(const HelpNames& names, const QStringList& base, QStringView css,
                                                qsizetype offset = 0);

// A link into a compiled help file by address: "ms-its:NAME.chm::/page.htm",
// "mk:@MSITStore:NAME.chm::/page.htm" or "its:NAME.chm::/page.htm" (schemes
// compared without regard to case).
struct HelpAddress {
    bool isAddress = false;
    QString helpFile; // NAME.chm as written, folders included
    QString path;     // after "::", "\" turned into "/", the leading "/" removed
    QString rest;     // the "#" anchor or "?" query as written, with its mark
};
HelpAddress ParseHelpAddress(QStringView reference);

// A link by address into the help file helpFileName (compared by file name,
// without regard to ASCII case) as a link relative to the folder levels `base`;
// a null string when the reference is no such link or names another help file.
QString LocalHelpAddress(const QString& helpFileName, const QStringList& base, QStringView reference);
// The same for every help the book knows: the converted one, those converted
// into the same Qt help file (relative links) and those beside it (qthelp://).
QString LocalHelpAddress(const HelpAddressBook& addresses, const QStringList& base, QStringView reference);

// A path from the help's top ("/" or "\\" between levels) relative to the folder
// levels `base`; folders compared without regard to ASCII case.
QString RelativeFromTop(const QStringList& base, const QString& path);

// What the repair of a page's references needs: the help's stored names, the
// page's folder levels, where links by address lead (the converted help's file
// name, whose links become relative links, or none; and the helps converted with
// it, see LocalHelpAddress; the book counts the links into others) and,
// optionally, the UTF-8 reading of an attribute's bytes (element, attribute
// index; null when there is none), tried when the value as decoded names no
// stored file.
struct ReferenceRepair {
    const HelpNames& names;
    QStringList base;
    HelpAddressBook addresses;
    std::function<QString(size_t element, qsizetype attribute)> utf8Reading;
};

// The edits that repair the references of a page (attributes that name files,
// url() in style attributes and style elements), page text positions, and that
// remove the style sheets browsers do not apply. deadLinks, when given, receives
// the number of links (a, area, frame, iframe) that name no stored file after the
// repair; those into help files not converted with this one are counted by the
// address book instead.
std::vector<PageTextEdit> RepairPageReferences(const ReferenceRepair& repair, const PageReading& page,
                                               int* deadLinks = nullptr);
std::vector<PageTextEdit> RepairPageReferences(const HelpNames& names, const QStringList& base, const PageReading& page,
                                               const HelpAddressBook& addresses = HelpAddressBook(),
                                               int* deadLinks = nullptr);

// The same repairs for a page beyond the reader's bounds, read tag by tag and
// written as it goes, without a tree or a list of elements: the repaired text,
// or a null string when nothing needed a repair. With drawing, also the repairs
// of style text and font sizes that need no tree (PageDrawingRepairs); html:
// the page is read as HTML.
QString RepairPageTagByTag(const ReferenceRepair& repair, const QString& text, int* deadLinks = nullptr,
                           bool drawing = false, bool html = true);

// A reference written in a file in the folder levels `from` (a style sheet),
// rewritten to name the same file from the folder levels `to` (a page that its
// rules are copied into). References with a scheme, from the top ("/x") or to
// the same document ("#x") stay, and so does every one when the folders are the
// same; its query and anchor stay as written.
QString RebaseReference(const QStringList& from, const QStringList& to, QStringView reference);

// The internal path that a reference names, resolved against `base` (folder
// levels), percent escapes decoded, "." and ".." levels removed; empty for a
// reference with a scheme or without a path. Levels are joined by "\".
QString ResolveReference(const QStringList& base, QStringView reference);

} // namespace tarvel
