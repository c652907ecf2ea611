/*
 * Reads /proc to tell whether processes have ended and which group they belong to. Each query
 * parses /proc/PID/stat through statFields, where field 0 is the state and field 2 the process
 * group. A zombie (state Z) counts as ended. The two waits poll, one on the process's
 * caught-signal mask and the other on a file's size, and each gives up once the process is no
 * longer live.
 */
#include "support/ProcessWatch.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace tarvel::test {

namespace {

// The fields of /proc/PID/stat after the command name: state, ppid, pgrp, ...
QList<QByteArray> statFields(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    // The command name may hold blanks and parentheses; it ends at the last ")".
    const QByteArray line = stat.readAll();
    // Skipping the two bytes ") " makes field 0 the state: "12 (a) b) S 1 12" gives S, 1, 12, with
    // group 12.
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

bool WaitForSignalHandler(pid_t process, int signal)
{
    // SigCgt is a hex mask in which signal n is bit n-1; SIGTERM (15) is bit 14, 0x4000.
    const quint64 bit = quint64(1) << (signal - 1);
    for (;;) {
        QFile status(QStringLiteral("/proc/%1/status").arg(process));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("SigCgt:") && (line.mid(7).trimmed().toULongLong(nullptr, 16) & bit) != 0)
                return true;
        }
        if (!ProcessIsLive(process))
            return false;
        QThread::usleep(50);
    }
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
