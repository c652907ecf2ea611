#pragma once
// Reads back what the help generator stored in a .qch (an SQLite database), so
// that tests can check a conversion's result the way Qt Assistant would see it.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

class QSqlDatabase;

namespace tarvel::test {

class QchFile {
public:
    struct File {
        QString name; // path inside the help, "/" between folders
        QString title;
        QByteArray data; // uncompressed
    };
    struct ContentsEntry {
        int depth = 0;
        QString title;
        QString ref;
    };
    struct Keyword {
        QString name;
        QString id;
        QString ref;              // stored file name, then "#" and the anchor when there is one
        bool placeholder = false; // the ref matched no stored file
    };

    // Reads the whole file; false with a message in error() when it is not a
    // readable help file.
    bool read(const QString& path);
    const QString& error() const { return m_error; }

    QString nameSpace;
    QString virtualFolder;
    QStringList filterAttributes;
    QMap<QString, QStringList> customFilters; // filter name to its attributes
    std::vector<File> files;                  // without the generator's placeholder
    std::vector<ContentsEntry> contents;      // in document order
    std::vector<Keyword> keywords;            // in document order

    const File* findFile(const QString& name) const;
    // The names of the stored files, sorted.
    QStringList sortedFileNames() const;
    // The part of ref before "#" names a stored file (as the viewer looks it up:
    // exactly, after removing "." and ".." levels).
    bool refNamesFile(const QString& ref) const;

private:
    bool readTables(QSqlDatabase& db);

    QString m_error;
};

} // namespace tarvel::test
