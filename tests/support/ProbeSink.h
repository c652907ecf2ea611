#pragma once
// A sink for tests of the file pipeline: it keeps no bytes, counts what it is
// given and on which thread it comes, and runs out of memory (std::bad_alloc)
// on the files it is told to, as a sink whose allocation fails would.

#include "qthelp/output/FileSink.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace tarvel::test {

class ProbeSink : public FileSink {
public:
    // Files (by the project's file text) whose prepare or prepareCopied throws
    // std::bad_alloc.
    QSet<QString> outOfMemory;
    // Called on the reading thread once a file too large to hold has been copied
    // into the sink, with its length: the reader's progress, file by file.
    std::function<void(const QString& name, qint64 bytes)> onCopied;

    // Files prepared (on the workers) and copied (on the reading thread).
    mutable std::atomic<int> prepared = 0;
    std::atomic<int> copied = 0;
    // The files added, in the order they came.
    QStringList added;

    SinkFile prepare(const QString& name, const QByteArray& bytes) const override;
    NewFile prepareCopied(const QString& name, const FileCopier& copy, SinkFile* file, QString* why) override;
    NewFile add(SinkFile&& file, QString* why) override;
    QString failureLine(const QString& name, const QString& why) const override;
};

} // namespace tarvel::test
