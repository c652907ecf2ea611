#pragma once
// Reads the plain-text popup files of a compiled help file: ".txt" files made of
// sections that each start with a line ".topic <identifier>", the texts that the
// viewer shows in small popup windows.

#include "chm/StringAt.h"
#include "util/HelpCodec.h"
#include "util/StringList.h"

#include <QByteArray>
#include <QString>

namespace tarvel {

// One entry per popup topic: the identifier as text, with the topic's lines attached.
using TTextPopupList = StringListOf<QString, TAnsiStringList>;

// True when the first 500 bytes contain ".topic " in any letter case; only such
// ".txt" files are popup files.
bool IsTextPopupFile(const QByteArray& bytes);

// Appends the popup topics of a popup file to popups (identifiers are not made
// unique). codec turns an identifier's bytes into text.
void ReadTextPopupTopics(const QByteArray& bytes, const HelpCodec& codec, TTextPopupList& popups);

} // namespace tarvel
