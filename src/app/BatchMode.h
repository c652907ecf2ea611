#pragma once
// The unattended conversion: no window, no display, one run, then the exit status.

namespace tarvel {

// Returns the process exit status: 0 when the .qch was produced, 1 after an error
// line, otherwise the generator's own exit code.
int RunBatch(int argc, char** argv);

} // namespace tarvel
