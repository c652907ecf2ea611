#pragma once
// Names as log lines quote them: a help file may hold names of megabytes and names
// with line breaks, and neither may reach a log line as they are.

#include <QString>

namespace tarvel {

// Log lines quote at most this many characters of a name.
inline constexpr qsizetype kMaxLogNameChars = 256;

// name as a log line quotes it (the quotation marks are the caller's): control
// characters (C0, DEL, C1) written as \xHH, and a name longer than
// kMaxLogNameChars cut to its beginning and its end around an ellipsis ("…"), so
// that the folder it starts with and the file name it ends with both show.
QString QuoteForLog(const QString& name);

} // namespace tarvel
