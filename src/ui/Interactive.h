#pragma once
// Interactive start: the main window and its event loop.

namespace tarvel {

int RunInteractive(int argc, char** argv);

} // namespace tarvel
