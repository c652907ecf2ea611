/*
 * A test FileSink that keeps no file contents itself: prepare returns a SinkFile holding the given
 * bytes, prepareCopied runs the copier into a device that only counts bytes, and add records just
 * the file's name. Both prepare paths throw std::bad_alloc for names in outOfMemory before any
 * counter moves.
 */
#include "support/ProbeSink.h"

#include <QIODevice>

#include <new>

namespace tarvel::test {

namespace {

// Takes any number of bytes and keeps only their count.
class CountingDevice : public QIODevice {
public:
    CountingDevice() { open(QIODevice::WriteOnly); }
    qint64 count = 0;

protected:
    // The device is write-only, so any read fails.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        count += size;
        return size;
    }
};

} // namespace

SinkFile ProbeSink::prepare(const QString& name, const QByteArray& bytes) const
{
    if (outOfMemory.contains(name))
        throw std::bad_alloc();
    ++prepared;
    return SinkFile{name, bytes, QString(), false};
}

NewFile ProbeSink::prepareCopied(const QString& name, const FileCopier& copy, SinkFile* file, QString* why)
{
    if (outOfMemory.contains(name))
        throw std::bad_alloc();
    CountingDevice device;
    // When the copier returns false, the result is Failed with no count, no SinkFile and no
    // onCopied call.
    if (!copy(device)) {
        *why = QStringLiteral("the copy ended early");
        return NewFile::Failed;
    }
    ++copied;
    *file = SinkFile{name, QByteArray(), QString(), true};
    if (onCopied)
        onCopied(name, device.count);
    return NewFile::Written;
}

NewFile ProbeSink::add(SinkFile&& file, QString*)
{
    added << file.name;
    return NewFile::Written;
}

QString ProbeSink::failureLine(const QString& name, const QString& why) const
{
    return name + QStringLiteral(": ") + why;
}

} // namespace tarvel::test
