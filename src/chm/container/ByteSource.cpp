#include "chm/container/ByteSource.h"

#include <QFileInfo>

#include <cstring>

namespace tarvel::chm {

QByteArray ByteSource::read(qint64 offset, qint64 len, bool* ok)
{
    *ok = false;
    if (!contains(offset, len))
        return QByteArray();
    QByteArray out(len, Qt::Uninitialized);
    if (!readAt(offset, out.data(), len))
        return QByteArray();
    *ok = true;
    return out;
}

bool MemorySource::readAt(qint64 offset, char* dest, qint64 len)
{
    if (!contains(offset, len))
        return false;
    if (len > 0)
        std::memcpy(dest, m_bytes.constData() + offset, static_cast<size_t>(len));
    return true;
}

bool FileSource::open(const QString& path, QString* error)
{
    m_file.setFileName(path);
    if (QFileInfo(path).isDir()) {
        *error = QStringLiteral("it is a folder");
        return false;
    }
    // Reads come in whole chunks and compressed runs, so Qt's own buffer would
    // only add a copy.
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *error = m_file.errorString();
        return false;
    }
    m_size = m_file.size();
    return true;
}

std::unique_ptr<ByteSource> FileSource::clone() const
{
    auto other = std::make_unique<FileSource>();
    QString ignored;
    // The same file, as long as it has not changed size since it was opened.
    if (!other->open(m_file.fileName(), &ignored) || other->size() != m_size)
        return nullptr;
    return other;
}

bool FileSource::readAt(qint64 offset, char* dest, qint64 len)
{
    if (!contains(offset, len))
        return false;
    if (len == 0)
        return true;
    if (!m_file.seek(offset))
        return false;
    qint64 done = 0;
    while (done < len) {
        const qint64 n = m_file.read(dest + done, len - done);
        if (n <= 0)
            return false; // the file shrank or the device failed
        done += n;
    }
    return true;
}

} // namespace tarvel::chm
