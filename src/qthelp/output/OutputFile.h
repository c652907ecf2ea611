#pragma once
// The output of a run (a .qch, a .qhc, a folder of files) appears only when the
// run succeeded: its writer (Tarvel's or the generator) writes into a private
// folder beside the output, or into a temporary file of its own in the output's
// folder, and only the finished file or folder is renamed over the output.
// Until then, and after any failure, the output path holds what it held before,
// and the temporary file or folder goes away with this object (or with the next
// run beside the output, when this one was killed).
//
// What proves that a staging file is this run's: either way there is a private
// folder ".tarvel-XXXXXX" beside the output, marked and locked (OwnFolder). With
// a private staging folder the file lies in it, under the output's own name; a
// staging file beside the output (".<name>.tarvel-XXXXXX.<ext>", the same
// XXXXXX as its folder's) and its journals are named in that folder's marker
// before they are made. A later run removes a staging file only through a
// folder whose marker names it and that no live run holds; files of the same
// kind of name without one are never touched.
//
// A folder output that exists changes places with the new one in one step
// (renameat2's RENAME_EXCHANGE), and the old one goes with the private folder.
// Where the file system cannot exchange (renameat2 fails with EINVAL, ENOSYS or
// EOPNOTSUPP: some network and FUSE file systems), it takes steps instead, and
// a kill may come between any two:
//   0. A line of the marker says that the old output is about to be set aside
//      as ".set-aside" in the private folder, with the output's name and the
//      new folder's device and inode; it reaches the disk first. Killed after
//      this: the old output is still in place, and the next run removes the
//      private folder.
//   1. The old output is moved into the private folder. Killed after this: no
//      output at its name, the old one set aside. The next run beside it moves
//      it back to its name, whole, in prepare, and then removes the rest; should
//      something else hold the name by then, that run leaves the private folder
//      as it is (and a later run tries again).
//   2. The new output is moved to its name. Killed after this: the new output is
//      in place, and the next run, which finds the new folder (its device and
//      inode) at the name, removes the old one with the private folder.
//   3. The private folder goes, and the old output with it.
// If step 2 fails, the old output goes back at once (or, should that fail too,
// when the private folder goes).

#include "qthelp/generator/OwnFolder.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace tarvel {

// Where the generator writes the file that is renamed over the output.
enum class Staging {
    // A private folder beside the output: nobody else can put anything there.
    PrivateFolder,
    // A new hidden file in the output's folder itself. A collection file stores
    // the paths of its help files relative to its own folder, so it must be
    // written in the folder where it will stay.
    BesideOutput,
};

// What the output is: one file, or a folder of files (staged only in a
// private folder, and replaced as a whole).
enum class OutputShape {
    File,
    Folder,
};

// The steps by which commit puts a folder output in place of an existing one,
// open to tests: a file system that cannot exchange two folders, a run killed
// between the steps of the way around.
struct FolderSwap {
    enum Step {
        OldSetAside, // 1 above
        NewInPlace,  // 2 above
    };
    // Exchanges the two folders in one step: 0, or -1 with errno. Empty: renameat2.
    std::function<int(const QByteArray& staged, const QByteArray& output)> exchange;
    // Called after each step of the way around an exchange that cannot be done.
    std::function<void(Step)> stepDone;
};

class OutputFile {
public:
    explicit OutputFile(QString path, Staging staging = Staging::PrivateFolder, OutputShape shape = OutputShape::File)
        : m_path(std::move(path)), m_staging(shape == OutputShape::Folder ? Staging::PrivateFolder : staging),
          m_shape(shape)
    {
    }
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Asked without touching any file: the output's folder exists and may be
    // written, and an output that exists is a regular file whose owner may write
    // it (a read-only output is protected, also from users whom the system would
    // let replace it). A symbolic link is replaced, not written through. A
    // folder output that exists is a real folder (not a link) that its owner
    // may write.
    bool canReplace() const;

    // Creates the private folder, or the new empty temporary file; false with the
    // reason.
    bool prepare(QString* error);

    // Where the output is written: the output's own name inside the private
    // folder, or the temporary file; either is on the output's file system. A
    // folder output is not made here: its writer makes it.
    QString temporaryPath() const;

    // Puts the finished file in the output's place in one step (an output that
    // existed leaves its permission bits to the new one). A folder output that
    // existed changes places with the new one, and goes with the private
    // folder. False with the reason, and the output unchanged.
    bool commit(QString* error);

    // Removes the private folder and what is in it, or the temporary file and
    // the journal files an interrupted generator may have left beside it; the
    // output stays as it was.
    void discard();

    // For tests: how a folder output is put in place.
    void setFolderSwap(FolderSwap swap) { m_swap = std::move(swap); }

private:
    // Steps 0 to 2 above, for a finished folder; false with the reason, and the
    // old output at its name (or set aside, named in the marker).
    bool replaceStepwise(const QByteArray& finished, const QByteArray& output, QString* error);

    QString m_path;
    Staging m_staging;
    OutputShape m_shape;
    OwnFolder m_folder; // the private folder, marked and locked while it is this run's
    QString m_file;     // the file the generator writes while there is one
    FolderSwap m_swap;
};

} // namespace tarvel
