#include "support/TarvelUser.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace tarvel::test {

TarvelUser::TarvelUser(const QString& generator) : m_tmpDir(m_tmp.path())
{
    if (!generator.isEmpty()) {
        QSettings s(m_config.path() + QStringLiteral("/BRELLIN/Tarvel.conf"), QSettings::IniFormat);
        s.setValue(QStringLiteral("qhelpgenerator"), generator);
    }
}

TarvelUser::Result TarvelUser::run(const QStringList& args, const std::function<void(qint64)>& whileRunning) const
{
    QProcess p;
    QProcessEnvironment env = headlessEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    env.insert(QStringLiteral("TMPDIR"), m_tmpDir);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A session of its own: no terminal to write to, and a process group that a
    // test can signal as a terminal would. Started as from a terminal's
    // foreground, whatever the test runner ignores or blocks.
    p.setChildProcessModifier([] {
        ::setsid();
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
            ::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
    });
    p.start(tarvelExe(), args);
    Result r;
    if (!p.waitForStarted())
        return r;
    if (whileRunning)
        whileRunning(p.processId());
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // For a process that a signal ended, Qt gives the signal's number as the code.
    if (p.exitStatus() == QProcess::NormalExit)
        r.exitCode = p.exitCode();
    else
        r.signal = p.exitCode();
    r.out = QString::fromUtf8(p.readAll());
    return r;
}

QStringList TarvelUser::tmpLeftovers() const
{
    return FolderEntries(m_tmpDir);
}

QString WriteFakeGenerator(const QString& path, const QByteArray& script)
{
    writeFile(path, "#!/bin/sh\n" + script);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

namespace {

// The fields of /proc/PID/stat after the command name: state, ppid, pgrp, ...
QList<QByteArray> statFields(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    // The command name may hold blanks and parentheses; it ends at the last ")".
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

} // namespace

QList<pid_t> LiveProcessesOfGroup(pid_t group)
{
    QList<pid_t> live;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        const QList<QByteArray> fields = statFields(entry);
        if (fields.size() > 2 && fields[2].toInt() == group && fields[0] != "Z")
            live << pid;
    }
    return live;
}

bool ProcessIsLive(pid_t pid)
{
    const QList<QByteArray> fields = statFields(QString::number(pid));
    return !fields.isEmpty() && fields[0] != "Z";
}

pid_t ProcessGroupOf(pid_t pid)
{
    const QList<QByteArray> fields = statFields(QString::number(pid));
    return fields.size() > 2 ? fields[2].toInt() : 0;
}

bool WaitForFile(const QString& path, pid_t process)
{
    while (QFileInfo(path).size() == 0) {
        if (!ProcessIsLive(process))
            return QFileInfo(path).size() > 0;
        QThread::msleep(2);
    }
    return true;
}

} // namespace tarvel::test
