#pragma once
// The folder of one run's own: a new "tarvel-XXXXXX" below the temporary place,
// holding a folder named after the help file for its extracted files and one for
// the generator's runtime files. Runs of help files with the same name (parallel
// builds) never share or delete each other's files. It goes with this object
// unless the user keeps it; a kept folder is the user's, which no run removes.
// The folder of a run that was killed is removed by the next run (see
// OwnFolder, which also says what proves that a folder is a run's).

#include "qthelp/generator/OwnFolder.h"

#include <QString>

namespace tarvel {

class RunFolder {
public:
    // Creates the folder below base and in it the files' folder, named after
    // helpName ("help" when that gives no safe name); false with the line for
    // the log.
    bool create(const QString& base, const QString& helpName, QString* error);

    bool exists() const { return m_folder.exists(); }
    QString path() const { return m_folder.path(); }
    // Where the help's files go.
    QString filesFolder() const { return m_files; }
    // A folder of its own in the run's folder for the generator's runtime files;
    // empty when it cannot be made.
    QString runtimeFolder();

    // Stays after the run, for the user to look into: no later run removes it.
    void keep() { m_folder.keep(); }
    // Removes it now (unless kept).
    void remove();

private:
    // Makes the folder name in the run's folder, written down first.
    bool makeFolder(const QString& name);

    OwnFolder m_folder;
    QString m_files;
    QString m_runtime;
};

} // namespace tarvel
