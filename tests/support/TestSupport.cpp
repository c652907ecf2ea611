/*
 * Resolves test paths from folders fixed when the build is configured, and gives file helpers that
 * throw std::runtime_error rather than return failure, so a test stops at the first unreadable or
 * unwritable file.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace tarvel::test {

QString sourceDir()
{
    return QStringLiteral(TARVEL_SOURCE_DIR);
}
QString binaryDir()
{
    return QStringLiteral(TARVEL_BINARY_DIR);
}
QString tarvelExe()
{
    return binaryDir() + QStringLiteral("/src/tarvel");
}
QString chminfoExe()
{
    return binaryDir() + QStringLiteral("/src/app/chminfo");
}
QString sampleChm()
{
    return binaryDir() + QStringLiteral("/examples/sample.chm");
}

QString corpusDir()
{
    // cleanPath gives one spelling without a trailing slash; a folder that does not exist yields
    // empty, which TARVEL_NEED_CORPUS treats as absent.
    const QString dir = QDir::cleanPath(QStringLiteral(TARVEL_CORPUS_DIR));
    return QDir(dir).exists() ? dir : QString();
}

QString qhelpgeneratorPath()
{
    return QStringLiteral("/usr/lib/qt6/libexec/qhelpgenerator");
}
QString assistantPath()
{
    return QStringLiteral("/usr/lib/qt6/bin/assistant");
}
bool haveGenerator()
{
    return QFileInfo(qhelpgeneratorPath()).isExecutable();
}

bool haveTool(const char* name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

bool inContinuousIntegration()
{
    // Case-insensitive: CI=TRUE also counts; any other value, or none, does not.
    return qEnvironmentVariable("CI").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first; a short write fails like a file that cannot be opened.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QStringList FolderEntries(const QString& folder)
{
    // Hidden and system entries are included; "." and ".." are not.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace tarvel::test
