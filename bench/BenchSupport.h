#pragma once
// What the benchmarks share: the --repeat option, medians and this process's
// peak memory.

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace tarvel::bench {

// Takes "NAME N" out of args (N at least 1); fallback when it is not there.
inline int TakeCount(QStringList& args, const QString& name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size())
        return fallback;
    const int value = std::max(1, args[at + 1].toInt());
    args.remove(at, 2);
    return value;
}

// Takes "--repeat N" out of args; fallback when it is not there.
inline int TakeRepeat(QStringList& args, int fallback)
{
    return TakeCount(args, QStringLiteral("--repeat"), fallback);
}

// The median of the values; -1 for none.
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Peak resident memory of this process in KiB (VmHWM), or -1.
inline qint64 PeakRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace tarvel::bench
