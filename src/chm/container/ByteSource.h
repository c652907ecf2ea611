#pragma once
// Random access to the bytes of a help-file container, from a file on disk or from
// memory, so that every parser of the container can be tested on bytes in memory.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

namespace tarvel::chm {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual qint64 size() const = 0;
    // Reads exactly len bytes from offset into dest; false when the range lies
    // outside the source or the read fails. Safe to call from several threads
    // at once.
    virtual bool readAt(qint64 offset, char* dest, qint64 len) = 0;

    // The range [offset, offset + len) lies inside the source (overflow-safe).
    bool contains(qint64 offset, qint64 len) const
    {
        return offset >= 0 && len >= 0 && offset <= size() && len <= size() - offset;
    }
    // Reads a range into a new array; an empty array with ok false when it is not there.
    QByteArray read(qint64 offset, qint64 len, bool* ok);
    // A second handle on the same bytes for use on another thread; null when none
    // can be made.
    virtual std::unique_ptr<ByteSource> clone() const { return nullptr; }
};

// Another source's bytes without owning it.
class SharedSource final : public ByteSource {
public:
    explicit SharedSource(ByteSource* source) : m_source(source) {}
    qint64 size() const override { return m_source->size(); }
    bool readAt(qint64 offset, char* dest, qint64 len) override { return m_source->readAt(offset, dest, len); }

private:
    ByteSource* m_source;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    qint64 size() const override { return m_bytes.size(); }
    bool readAt(qint64 offset, char* dest, qint64 len) override;
    std::unique_ptr<ByteSource> clone() const override { return std::make_unique<MemorySource>(m_bytes); }

private:
    QByteArray m_bytes;
};

class FileSource final : public ByteSource {
public:
    // Opens the file for reading; false with a message when it cannot be opened
    // or is not a regular file.
    bool open(const QString& path, QString* error);
    qint64 size() const override { return m_size; }
    bool readAt(qint64 offset, char* dest, qint64 len) override;
    std::unique_ptr<ByteSource> clone() const override;

private:
    QString m_path;
    QFile m_file;
    qint64 m_size = 0;
};

} // namespace tarvel::chm
