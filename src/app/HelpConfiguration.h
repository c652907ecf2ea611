#pragma once
// Fills the Qt help fields of a conversion from the help file: from the
// "qthelp.config.txt" its author placed inside it, or from its title and name.

#include "qthelp/ConversionSettings.h"

namespace tarvel {

// Namespace from a title: blanks become ".", ".", digits, ASCII letters and "_"
// stay, everything else is dropped; with nothing left, the file's name without
// folder and extension; then ".." becomes "." in one pass.
QString MakeNamespace(const QString& title, const QString& fileName);

// The four fields from the lines NAME=value of the configuration text: keys
// compared without regard to case and without trimming, the first match wins, a
// key no line supplies gives an empty field.
void ApplyHelpConfigurationText(const QString& text, ConversionSettings& s);

// Sets edNamespace, edVirtualFolder, edCustomFilterName and edCustomFilterAttributes
// for the help file named in s.edCHM; does nothing when that is not an existing
// file. Errors while reading the help file are dropped: the fields keep what was
// set before.
void LoadHelpConfiguration(ConversionSettings& s);

} // namespace tarvel
