#include "qthelp/output/FileSink.h"

#include "qthelp/output/QchWriter.h"
#include "util/LogQuote.h"

#include <QDir>
#include <QIODevice>

namespace tarvel {

namespace {

// Of a file copied into the writer (one the pipeline does not hold whole), the
// first bytes kept to read its title from. A file held whole is titled from all
// of it, as the generator titles every file.
constexpr qsizetype kCopiedFileTitleBytes = 1024 * 1024;

// Takes the bytes of a file that is copied into the writer: compresses them and
// keeps the first ones for the title.
class CompressingDevice : public QIODevice {
public:
    CompressingDevice() { open(QIODevice::WriteOnly); }

    QByteArray head;
    QchStreamCompressor compressor;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (head.size() < kCopiedFileTitleBytes)
            head.append(data, std::min<qint64>(size, kCopiedFileTitleBytes - head.size()));
        compressor.add(data, size);
        return size;
    }
};

} // namespace

SinkFile FolderSink::prepare(const QString& name, const QByteArray& bytes) const
{
    return SinkFile{name, bytes, m_titles ? QchFileTitle(name, bytes) : QString(), false};
}

bool FolderSink::makeFolders(const QString& name, QString* why)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    if (slash < 0)
        return true;
    const QString folder = m_folder + u'/' + name.left(slash);
    const std::lock_guard lock(m_foldersLock);
    if (m_madeFolders.contains(folder))
        return true;
    if (!QDir().mkpath(folder)) {
        *why = QStringLiteral("cannot create the folder \"%1\"").arg(folder);
        return false;
    }
    m_madeFolders.insert(folder);
    return true;
}

NewFile FolderSink::prepareCopied(const QString& name, const FileCopier& copy, SinkFile* file, QString* why)
{
    *file = SinkFile{name, QByteArray(), QString(), true};
    if (!makeFolders(name, why))
        return NewFile::NameRefused;
    return WriteNewFile(m_folder + u'/' + name, copy, why);
}

NewFile FolderSink::add(SinkFile&& file, QString* why)
{
    if (file.stored)
        return NewFile::Written;
    if (!makeFolders(file.name, why))
        return NewFile::NameRefused;
    return WriteNewFile(m_folder + u'/' + file.name, file.data, why);
}

QString FolderSink::failureLine(const QString& name, const QString& why) const
{
    return QStringLiteral("Cannot write file \"%1\": %2").arg(QuoteForLog(m_folder + u'/' + name), why);
}

SinkFile QchSink::prepare(const QString& name, const QByteArray& bytes) const
{
    return SinkFile{name, CompressQchFileData(bytes), QchFileTitle(name, bytes), false};
}

NewFile QchSink::prepareCopied(const QString& name, const FileCopier& copy, SinkFile* file, QString* why)
{
    CompressingDevice device;
    if (!copy(device)) {
        *why = device.errorString();
        return NewFile::Failed;
    }
    *file = SinkFile{name, device.compressor.finish(), QchFileTitle(name, device.head), false};
    return NewFile::Written;
}

NewFile QchSink::add(SinkFile&& file, QString* why)
{
    return m_writer.addFile(file.name, file.data, file.title, why) ? NewFile::Written : NewFile::Failed;
}

QString QchSink::failureLine(const QString& name, const QString& why) const
{
    return QStringLiteral("Cannot write the Qt help file \"%1\" (at \"%2\"): %3")
        .arg(QuoteForLog(m_output), QuoteForLog(name), why);
}

} // namespace tarvel
