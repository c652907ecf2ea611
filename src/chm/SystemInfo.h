#pragma once
// The help file's system data ("#SYSTEM") and window definitions ("#WINDOWS"),
// read from their bytes.

#include "chm/HelpWindow.h"
#include "util/HelpCodec.h"
#include "util/StringList.h"

#include <QStringList>

namespace tarvel {

// The records of "#SYSTEM" that the reader keeps, as raw bytes of the help file.
struct SystemRecords {
    QByteArray baseHHC;      // code 0
    QByteArray baseHHK;      // code 1
    QByteArray defaultTopic; // code 2
    QByteArray title;        // code 3
    QByteArray mainWindow;   // code 5
    QByteArray displayFont;  // code 16
    bool hasLocale = false;  // code 4 was read
    quint32 lcid = 0;
    bool dbcs = false;
    bool fullTextSearch = false;
    bool hasKLinks = false;
    bool hasALinks = false;
};

// Reads the records after the 32-bit version. A code 0 record ends the reading.
// Every record is read by its 16-bit length field; of a locale record (code 4)
// only the fields that fit within that length are taken (an LCID needs 4 bytes).
// A record that runs past the end ends the reading; what was read before stays.
void ReadSystemRecords(const QByteArray& system, SystemRecords& records);

// A help defines a handful of windows; definitions after this many are left out.
inline constexpr qint64 kMaxWindowDefinitions = 1000;

// Reads the window definitions of "#WINDOWS" (strings from "#STRINGS", as
// PoolStrings hands them out). The definition named like mainWindow (ignoring
// case) is listed as "Main" and fills baseHHC/baseHHK where they are still empty.
// codec turns the help file's bytes into text. A truncated entry ends the
// reading; earlier windows stay listed. Strings that were cut, and windows left
// out past kMaxWindowDefinitions or the strings' budget, are one line each in
// notes (may be null).
void ReadWindowDefinitions(const QByteArray& windows, const QByteArray& strings, const QString& mainWindow,
                           const HelpCodec& codec, QByteArray& baseHHC, QByteArray& baseHHK, TWindowList& out,
                           QStringList* notes = nullptr);

} // namespace tarvel
