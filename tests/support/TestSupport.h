#pragma once
// Paths and small helpers shared by the tests of every layer, and the checks for
// what a test needs (a tool, the corpus) that fail under continuous integration.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages: texts and bytes print as text, not as lists of
// characters. In the global namespace, where argument lookup finds them.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"' << b.toStdString() << '"';
}

namespace tarvel::test {

QString sourceDir();
QString binaryDir();
QString tarvelExe();
QString chminfoExe();
// The help file examples/sample-help compiled by the build (with chmcmd).
QString sampleChm();
// The corpus (../shared/corpus of the project unless TARVEL_CORPUS_DIR was set
// when configuring), or empty when it is not there.
QString corpusDir();

// Qt's tools as Debian installs them (qt6-documentation-tools, assistant-qt6):
// the real generator and viewer of the end-to-end tests.
QString qhelpgeneratorPath();
QString assistantPath();
bool haveGenerator();

// Whether an executable of that name is on PATH.
bool haveTool(const char* name);

// True when the environment says CI=true. Continuous integration always has the
// corpus beside the clone and runs ./test.sh, whose setup installs every tool the
// tests compare with; a test that would skip for want of them fails there instead.
bool inContinuousIntegration();

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);
// Every entry of a folder, hidden ones included.
QStringList FolderEntries(const QString& folder);

// Text written in the source as UTF-8.
inline QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

// Whether a test process may start the generator and then run the file
// pipeline again. Qt starts a program with vfork semantics: the child runs in
// this process's memory until it executes the program, which ThreadSanitizer
// cannot follow; afterwards it misses the locks of later runs and reports races
// on them. Under it, in-process runs use Tarvel's writer alone; the ordinary
// build runs them with both.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kGeneratorRunsInProcess = false;
#else
inline constexpr bool kGeneratorRunsInProcess = true;
#endif

// The extra batch arguments of each way to write a .qch: Tarvel's own writer
// (none) and Qt's qhelpgenerator. End-to-end tests of conversions run once each.
inline const QList<QStringList> kWriterArguments = {QStringList{}, QStringList{QStringLiteral("-qhelpgenerator")}};

} // namespace tarvel::test

// Ends the test when something it needs is absent: a skip on a developer's machine,
// a failure under CI=true. Returns from the enclosing function, so it belongs in a
// test body (or a fixture's SetUp).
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

// The real qhelpgenerator at qhelpgeneratorPath().
#define TARVEL_NEED_GENERATOR() TARVEL_NEED(::tarvel::test::haveGenerator(), "qhelpgenerator (qt6-documentation-tools)")

// The sample help file that the build compiles with chmcmd.
#define TARVEL_NEED_SAMPLE()                                                                                           \
    TARVEL_NEED(QFile::exists(::tarvel::test::sampleChm()), "the sample help file (built with chmcmd)")
