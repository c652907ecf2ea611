#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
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

QString corpusDir()
{
    const QString dir = QDir::cleanPath(QStringLiteral(TARVEL_CORPUS_DIR));
    return QDir(dir).exists() ? dir : QString();
}

bool haveTool(const char* name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

bool inContinuousIntegration()
{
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
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QProcessEnvironment headlessEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

ProcessResult runProgram(const QString& program, const QStringList& args, const QString& workingDir, int timeoutMs)
{
    QProcess p;
    p.setProcessEnvironment(headlessEnvironment());
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
    p.start(program, args);
    ProcessResult r;
    if (!p.waitForStarted() || !p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.crashed = true;
        return r;
    }
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace tarvel::test
