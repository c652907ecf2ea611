#pragma once
// Shows that a folder or file of a run's own belongs to a run that is alive: the
// run holds a lock (flock) on it for as long as it lives, and the system lets go
// when the process ends, however it ends (SIGKILL too). A later run removes what
// such a run left behind only when it can take that lock itself; process ids
// decide nothing (they are reused, and differ between namespaces).

#include <QString>

namespace tarvel {

class RunLock {
public:
    // The lock file inside a run's folder.
    static constexpr const char* kLockFileName = ".tarvel-lock";

    RunLock() = default;
    ~RunLock() { release(); }
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Creates the lock file in folder and holds it; false when it cannot.
    bool holdFolder(const QString& folder);
    // Holds the file itself (a staging file beside the output).
    bool holdFile(const QString& file);
    void release();

private:
    int m_fd = -1;
};

// Removes the entries of parent whose names start with prefix that runs left
// behind: a folder whose lock file nobody holds, a folder without one that is
// older than a few minutes (a new one may not have it yet; a run killed right
// after making its folder left it so), and, with files set, a file nobody holds
// that is older than a few minutes (a new one may not be held yet).
// Returns how many it removed.
int RemoveAbandonedRunFolders(const QString& parent, const QString& prefix, bool files = false);

} // namespace tarvel
