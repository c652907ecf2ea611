#pragma once
// The texts the program answers with instead of running: the usage of the batch
// command line and the version.

#include <QString>

namespace tarvel {

// Ends with a line end.
QString UsageText();

// "Tarvel <version>" and the copyright line, ending with a line end.
QString VersionText();

} // namespace tarvel
