#pragma once
// Decides at start-up whether the command line asks for one unattended conversion.

#include <QStringList>

namespace tarvel {

// Arguments without the program path. True for "<x>.chm -o <y>.qch ...", with
// extensions and "-o" compared without regard to ASCII case.
bool IsBatchCommandLine(const QStringList& args);

} // namespace tarvel
