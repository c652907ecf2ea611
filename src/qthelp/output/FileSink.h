#pragma once
// Where the files of a conversion go: into the .qch itself (Tarvel's writer),
// or into a folder on disk that Qt's generator then reads. A file is prepared
// on any thread (the writer compresses it there) and then added on one thread,
// in the project's order.

#include "util/FileSystem.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QIODevice;

namespace tarvel {

class QchWriter;

// A file on its way into a sink.
struct SinkFile {
    QString name;        // the project's file text: folder "/" name
    QByteArray data;     // the writer's: compressed; the folder's: the bytes
    QString title;       // the writer's, and the folder's when asked for
    bool stored = false; // the folder holds it already (a file never whole in memory)
};

// Copies a file's bytes into a device; false when the device took not all of them.
using FileCopier = std::function<bool(QIODevice& target)>;

class FileSink {
public:
    virtual ~FileSink() = default;

    // Any thread, any number at once.
    virtual SinkFile prepare(const QString& name, const QByteArray& bytes) const = 0;
    // A file too large to hold whole, on the thread that reads it: copy writes
    // its bytes. Failed (with *why) when the sink could not take them;
    // exceptions of copy pass on.
    virtual NewFile prepareCopied(const QString& name, const FileCopier& copy, SinkFile* file, QString* why) = 0;
    // One thread, in the project's order.
    virtual NewFile add(SinkFile&& file, QString* why) = 0;

    // The error line for a file that the sink failed to take (NewFile::Failed).
    virtual QString failureLine(const QString& name, const QString& why) const = 0;
};

// The files of the project as files below a folder, for Qt's generator or for
// the user who keeps them.
class FolderSink : public FileSink {
public:
    // titles: read each page's title as the writer does (SinkFile::title).
    explicit FolderSink(QString folder, bool titles = false) : m_folder(std::move(folder)), m_titles(titles) {}

    SinkFile prepare(const QString& name, const QByteArray& bytes) const override;
    NewFile prepareCopied(const QString& name, const FileCopier& copy, SinkFile* file, QString* why) override;
    NewFile add(SinkFile&& file, QString* why) override;
    QString failureLine(const QString& name, const QString& why) const override;

private:
    // The folders of name exist below the folder; false with *why.
    bool makeFolders(const QString& name, QString* why);

    QString m_folder;
    bool m_titles = false;
    // Copied files are written on the reading thread, the others where they are added.
    std::mutex m_foldersLock;
    QSet<QString> m_madeFolders;
};

// The files of the project as rows of the .qch that the writer writes.
class QchSink : public FileSink {
public:
    // output: the .qch's path, for messages.
    QchSink(QchWriter& writer, QString output) : m_writer(writer), m_output(std::move(output)) {}

    SinkFile prepare(const QString& name, const QByteArray& bytes) const override;
    NewFile prepareCopied(const QString& name, const FileCopier& copy, SinkFile* file, QString* why) override;
    NewFile add(SinkFile&& file, QString* why) override;
    QString failureLine(const QString& name, const QString& why) const override;

private:
    QchWriter& m_writer;
    QString m_output;
};

} // namespace tarvel
