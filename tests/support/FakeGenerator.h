#pragma once
// Stand-ins for qhelpgenerator: shell scripts that a run starts as it starts the
// real one (PROJECT -o OUTPUT), to make a run fail, wait, or tell what it saw.

#include <QByteArray>
#include <QString>

namespace tarvel::test {

// Writes an executable shell script at path that runs script; returns path.
QString WriteFakeGenerator(const QString& path, const QByteArray& script);

// Lines for a fake generator that reads the project's files in list order first,
// as the real one does: a run may hand the files over while the generator runs.
inline constexpr char kReadProjectFiles[] =
    "sed -n 's:.*<file>\\(.*\\)</file>.*:\\1:p' \"$1\" | while IFS= read -r f; do cat \"$f\" >/dev/null; done\n";

} // namespace tarvel::test
