#pragma once
// The folder of one run's own: a new "tarvel-XXXXXX" below the temporary place,
// holding a folder named after the help file for its extracted files. Runs of
// help files with the same name (parallel builds) never share or delete each
// other's files. It goes with this object unless the user keeps it; the
// folders of runs that were killed are removed by the next run (see RunLock).

#include "qthelp/generator/RunLock.h"

#include <QString>

namespace tarvel {

class RunFolder {
public:
    RunFolder() = default;
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    // Creates the folder below base and in it the files' folder, named after
    // helpName ("help" when that gives no safe name); false with the line for
    // the log.
    bool create(const QString& base, const QString& helpName, QString* error);

    bool exists() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    // Where the help's files go.
    QString filesFolder() const { return m_files; }

    // Stays after the run, for the user to look into: no later run removes it.
    void keep();
    // Removes it now (unless kept).
    void remove();

private:
    QString m_path;
    QString m_files;
    bool m_kept = false;
    RunLock m_lock;
};

} // namespace tarvel
