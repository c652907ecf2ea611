#pragma once
// Path and name helpers for file-system paths ("/") and for paths inside a help
// file ("\" between folders, ":" also ending a component), plus the ASCII-only
// lower-case rule that every name comparison of the program uses, and the search
// for a file in a folder tree.

#include <QByteArray>
#include <QString>

#include <functional>

namespace tarvel {

// Executable names are built from this suffix ("" on Linux).
inline constexpr const char* kExeSuffix = "";

// Delimiters that end the last component of a path.
inline constexpr QStringView kFsDelims = u"/";
inline constexpr QStringView kChmDelims = u"\\:";

// "A" to "Z" become "a" to "z"; every other character is unchanged.
QString LowerAscii(const QString& s);
QByteArray LowerAscii(const QByteArray& s);

// Text from the last "." of the last component, dot included; empty without one.
QString ExtractFileExt(const QString& path, QStringView delims = kFsDelims);
// Replaces the extension, or appends when there is none.
QString ChangeFileExt(const QString& path, const QString& ext, QStringView delims = kFsDelims);
// The last component.
QString ExtractFileName(const QString& path, QStringView delims = kFsDelims);
// Everything before the last component, its delimiter included.
QString ExtractFilePath(const QString& path, QStringView delims = kFsDelims);
// The last component without its extension.
QString ExtractFileBaseName(const QString& path, QStringView delims = kFsDelims);

// Resolves Name against the folder of BaseFile without touching the process's
// current directory. Names that begin with "%" or "<%" and contain a separator are
// placeholders of other tools and come back unchanged; an absolute path is only
// normalised.
QString ExpandRelativeToFile(const QString& baseFile, const QString& name);

// fileName as a collection lists it: relative to the folder of baseFile when it
// lies in that folder ("a.qch"), below it ("./sub/b.qch") or beside it
// ("../other/c.qch"); unchanged when baseFile is blank, when it begins with "%"
// or "<%" (a placeholder of other tools), or when the two share nothing but the
// root ("/opt/d.qch" for a collection in /home/...), which plays the part of
// another drive. A blank fileName gives "".
QString MakeRelativePath(const QString& baseFile, const QString& fileName);

// name as one component of a file-system path: "/" and NUL become "_", and a name
// that would be empty, "." or ".." becomes fallback.
QString SafeFileName(const QString& name, const QString& fallback);

// Called for every file a folder search looks at (a window keeps itself
// responsive there).
using FolderSearchCallback = std::function<void()>;

// The full path of the first file named fileName (compared without regard to
// case) in folder or below it: a folder's own files before its subfolders,
// depth-first; hidden folders and links to folders are not entered. Empty when
// none is found.
QString FindFileInFolderTree(const QString& folder, const QString& fileName, const FolderSearchCallback& visited = {});

} // namespace tarvel
