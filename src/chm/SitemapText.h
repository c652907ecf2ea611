#pragma once
// Decoding of the character references and percent escapes found in the names and
// targets of help-file sitemaps.

#include <QByteArray>
#include <QString>

namespace tarvel {

// Replaces character references ("&amp;", "&#233;", "&#xE9;") and turns every line
// break (CR, LF, CR LF, LF LF) into one space. Only the names of HTML 4's Latin-1 set
// and a few typographic ones are known; some become their plain ASCII look-alikes
// (&nbsp; a space, &rsquo; an apostrophe, &ndash; a hyphen, &hellip; "..."). Unknown
// names, names longer than six characters and a "&" without ";" stay as written.
QString DecodeEntities(const QString& text);

// Replaces "%XX" (two hexadecimal digits, or one at the very end, value 1 to 255)
// with the byte XX itself; a "%" that does not start such an escape stays. A percent
// escape in a help file names one byte of a path in the file's own code page.
QByteArray DecodePercentEscapes(const QByteArray& bytes);

} // namespace tarvel
