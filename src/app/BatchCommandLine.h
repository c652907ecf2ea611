#pragma once
// Applies the batch command line to the settings of a conversion.

#include "qthelp/ConversionSettings.h"

#include <QStringList>

#include <functional>

namespace tarvel {

using HelpConfigurationLoader = std::function<void(ConversionSettings&)>;

// Arguments without the program path. Sets the source from argument 1 (resolved
// against the executable's folder), lets loadHelpConfiguration fill the Qt help
// fields from that help file, then applies the options: every position from 2 on
// is compared with every option name, value positions included, and an option in
// the last position gets an empty value.
void DoBatchCompile(const QStringList& args, const QString& exePath, ConversionSettings& s,
                    const HelpConfigurationLoader& loadHelpConfiguration);

} // namespace tarvel
