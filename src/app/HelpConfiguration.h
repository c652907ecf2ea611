#pragma once
// Fills the Qt help fields of a conversion from the help file: from the
// "qthelp.config.txt" its author placed inside it, or from its title and name.

#include "qthelp/run/ConversionSettings.h"

namespace tarvel {

class TCHMReader;

// Namespace from a title: blanks become ".", ".", digits, ASCII letters and "_"
// stay, everything else is dropped; runs of dots become one, dots at both ends
// are dropped and every part between dots is cut to 63 characters, so that
// qhelpgenerator takes the result as a host name. When that leaves nothing it
// takes, the file's name without folder and extension goes through the same
// rule; when that fails too, "chm." and a short hash of the file's name.
QString MakeNamespace(const QString& title, const QString& fileName);

// The four fields from the lines NAME=value of the configuration text: keys
// compared without regard to case and without trimming, the first match wins, a
// key no line supplies gives an empty field; only the virtual folder, which
// qhelpgenerator needs, is "doc" then, as without a configuration file.
void ApplyHelpConfigurationText(const QString& text, ConversionSettings& s);

// Sets edNamespace, edVirtualFolder, edCustomFilterName and edCustomFilterAttributes
// for the help file named in s.edCHM; does nothing when that is not an existing
// file. Errors while reading the help file are dropped: the fields keep what was
// set before. True when the help's own qthelp.config.txt gave the fields.
bool LoadHelpConfiguration(ConversionSettings& s);
// The same from the help file reader holds open (OpenFile called, whether it
// succeeded or not).
bool ApplyHelpConfiguration(TCHMReader& reader, ConversionSettings& s);

} // namespace tarvel
