#pragma once
// Chooses where a batch run writes its log: standard output when it accepts text,
// else the controlling terminal, probing with blanks as build scripts expect.

#include "util/FileSystem.h"

#include <QStringList>

namespace tarvel {

struct ConsoleOutput {
    int fd = 1;          // where log lines go
    bool ownsFd = false; // opened here (the terminal), closed by the caller
};

// Arguments without the program path; argument 4 (index 3) may be "-stdout"
// (any case: probe standard output first) or exactly "-fc" (skip standard output
// and write to the terminal).
ConsoleOutput AttachConsole(const QStringList& args);

// Standard output when it accepts text, else the controlling terminal, without
// probes: for the command lines that came after the blanks (a shelf of helps).
ConsoleOutput PlainConsole();

} // namespace tarvel
