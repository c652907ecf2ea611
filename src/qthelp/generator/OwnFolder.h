#pragma once
// A folder that a run can prove it made, so that it and the next runs remove it
// and nothing else. Folders named like a run's are no proof: a user's
// /tmp/tarvel-src or <output folder>/.tarvel-config must survive every run.
//
// The proof is the marker file ".tarvel-lock" in the folder. The run writes it at
// creation and appends to it as it goes: the folder's device and inode, the
// names it may get (each before it is tried), the top-level names the
// run is about to make in it ("entry") and the names of files it makes beside it
// in the parent folder ("beside"; the staging file of a collection, which must lie
// in the collection's own folder). A name is written down before the thing it
// names is made, so a run killed at any moment left nothing the marker does not
// name.
//
// An output folder that the run moves into the folder to make room for a new one
// ("aside": the entry, the output's name in the parent folder, and the new
// output's device and inode) is the user's until the new one holds its name:
// while that name is free it goes back there, once the new output holds it it
// goes with the folder, and otherwise the folder stays whole.
//
// The run holds a lock (flock) on the marker while it lives; the system lets go
// when the process ends, however it ends (SIGKILL too). The lock is taken before
// the first byte of the marker is written, and the folder is made under a name
// that no clean-up looks at ("<prefix>new-XXXXXX") and renamed to
// "<prefix>XXXXXX" only once it is marked and locked: no other run sees it
// before that. (A run killed in the microseconds before the rename leaves a
// "<prefix>new-XXXXXX" that stays, as does anything nobody can prove is a run's.)
//
// A later run removes a folder only when all of these hold: it is a real folder
// (not a link) of this user; its marker is a regular file of this user whose lock
// it can take; the marker names this folder's device, inode and name. It then
// removes what the marker names, and the folder itself when nothing else is in
// it. It follows no link. A folder the user keeps loses its marker first, and no
// run removes it after that. Process ids decide nothing (they are reused, and
// differ between namespaces), and neither do names, ages or permissions.

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace tarvel {

class OwnFolder {
public:
    // The marker in each such folder, which the run holds locked.
    static constexpr const char* kMarkerName = ".tarvel-lock";

    // An output moved into the folder as entry, from output in the parent
    // folder, to make room for the new output with this device and inode.
    struct Aside {
        QByteArray entry;
        QByteArray output;
        dev_t device = 0;
        ino_t inode = 0;
    };

    OwnFolder() = default;
    // Removes the folder unless it is kept.
    ~OwnFolder() { remove(); }
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;

    // Makes a new folder "<prefix>XXXXXX" in parent (mode 0700), marked and
    // locked; false with the system's reason.
    bool create(const QString& parent, const QString& prefix, QString* error);

    bool exists() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    // Its random part, the "XXXXXX" of its name.
    QString tag() const { return m_tag; }

    // Writes down a top-level name that the run is about to make in the folder,
    // or a file it is about to make beside it; false when the marker cannot take
    // it (then the run must not make it).
    bool addEntry(const QString& name);
    bool addBeside(const QString& name);
    // Writes down, and puts on the disk, that the run is about to move the
    // existing output of the parent folder named output into the folder as
    // entry, to put the new output (device, inode) in its place; false when the
    // marker cannot take it (then the run must not move it).
    bool addAside(const QString& entry, const QString& output, dev_t device, ino_t inode);

    // The folder stays for the user: its marker goes, so no run removes it.
    void keep();
    // Removes what the marker names, the marker and the folder (which stays when
    // something else was put in it); an output set aside goes back to its name
    // first, or stays with the folder (see above); a kept folder stays.
    void remove();

private:
    bool append(const QByteArray& line);
    // Lets go of a folder that is gone or kept.
    void forget();

    QString m_parent;
    QString m_path;
    QByteArray m_name; // in m_parent
    QString m_tag;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QStringList m_entries;
    QStringList m_beside;
    QList<Aside> m_aside;
    int m_marker = -1; // open and locked while the folder is this run's
    bool m_kept = false;
};

// Removes the folders in parent named "<prefix>XXXXXX" that runs provably made
// and left behind (see above): the marker names the folder, and no live run
// holds it. Returns how many it removed.
int RemoveAbandonedRunFolders(const QString& parent, const QString& prefix);

} // namespace tarvel
