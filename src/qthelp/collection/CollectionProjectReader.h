#pragma once
// Reads a collection project (.qhcp) back into the collection settings, the way
// the collection tab shows it: Assistant's texts and flags, and on request the
// help files it registers.

#include "qthelp/collection/CollectionSettings.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tarvel {

// The largest project file that is read; a collection project is a few hundred
// bytes, and the file is read whole.
inline constexpr qint64 kMaxCollectionProjectSize = 16 * 1024 * 1024;

// Reads the project that belongs to path (its extension changed to ".qhcp") into
// s. Returns true with s unchanged when there is no such file, or when its root is
// not "QHelpCollectionProject" or it has no "assistant" element. Elements are
// found as the first descendant of that name, in document order, names compared
// without regard to case. A text element that is missing leaves its field alone;
// a flag that is missing clears its field. Returns false with the reason in error
// when the file cannot be read or parsed (s unchanged), or when a flag's text is
// not a boolean: "Cannot convert value to bool" (the fields read until then keep
// their new values). With registered, that receives the texts of the "file"
// elements below "docFiles" and its "register", in document order, when the
// project has a "docFiles" element (s.lbCollectionFiles is left alone).
bool LoadCollectionProject(const QString& path, CollectionSettings& s, QString* error = nullptr,
                           std::optional<QStringList>* registered = nullptr);

// The same for the bytes of a project file; errors say what is wrong without a
// file name.
bool ReadCollectionProject(const QByteArray& bytes, CollectionSettings& s, QString* error = nullptr,
                           std::optional<QStringList>* registered = nullptr);

// The boolean reading rule: by the first character in upper case, "0", "F", "N"
// are false and "1", "T", "Y" true; false with ok false for any other text.
bool ReadBool(const QString& text, bool* ok);

} // namespace tarvel
