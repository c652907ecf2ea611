#pragma once
// Paths and small helpers shared by the tests of every layer.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tarvel::test {

QString sourceDir();
QString binaryDir();
QString tarvelExe();
QString chminfoExe();
// ../shared/corpus of the project, or empty when it is not there.
QString corpusDir();

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

struct ProcessResult {
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
};

// Runs a program with no display (DISPLAY and WAYLAND_DISPLAY removed) and waits.
ProcessResult runProgram(const QString& program, const QStringList& args,
                         const QString& workingDir = QString(), int timeoutMs = 300000);
QProcessEnvironment headlessEnvironment();

} // namespace tarvel::test
