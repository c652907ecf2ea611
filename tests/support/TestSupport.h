#pragma once
// Paths and small helpers shared by the tests of every layer.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace tarvel::test {

QString sourceDir();
QString binaryDir();
QString tarvelExe();
QString chminfoExe();
// The corpus (../shared/corpus of the project unless TARVEL_CORPUS_DIR was set
// when configuring), or empty when it is not there.
QString corpusDir();

// Whether an executable of that name is on PATH.
bool haveTool(const char* name);

// True when the environment says CI=true. Continuous integration always has the
// corpus beside the clone and runs ./test.sh, whose setup installs every tool the
// tests compare with; a test that would skip for want of them fails there instead.
bool inContinuousIntegration();

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

struct ProcessResult {
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
};

// Runs a program with no display (DISPLAY and WAYLAND_DISPLAY removed) and waits.
ProcessResult runProgram(const QString& program, const QStringList& args, const QString& workingDir = QString(),
                         int timeoutMs = 300000);
QProcessEnvironment headlessEnvironment();

// The extra batch arguments of each way to write a .qch: Tarvel's own writer
// (none) and Qt's qhelpgenerator. End-to-end tests of conversions run once each.
inline const QList<QStringList> kWriterArguments = {QStringList{}, QStringList{QStringLiteral("-qhelpgenerator")}};

} // namespace tarvel::test

// Ends the test when something it needs is absent: a skip on a developer's machine,
// a failure under CI=true. Returns from the enclosing function, so it belongs in a
// test body.
#define TARVEL_NEED(present, what)                                                                                     \
    do {                                                                                                               \
        if (!(present)) {                                                                                              \
            if (::tarvel::test::inContinuousIntegration())                                                             \
                GTEST_FAIL() << (what) << " is missing, and under CI=true it must be there";                           \
            GTEST_SKIP() << (what) << " is missing";                                                                   \
        }                                                                                                              \
    } while (false)

// The corpus of real help files (corpusDir()), the one check every corpus test makes.
#define TARVEL_NEED_CORPUS() TARVEL_NEED(!::tarvel::test::corpusDir().isEmpty(), "the corpus " TARVEL_CORPUS_DIR)

// A tool on PATH that the test setup installs, e.g. "7z" or "enum_chmLib".
#define TARVEL_NEED_TOOL(name) TARVEL_NEED(::tarvel::test::haveTool(name), "the tool " name)
