#pragma once
// The output of a run (a .qch, a .qhc, a folder of files) appears only when the
// run succeeded: its writer (Tarvel's or the generator) writes into a private
// folder beside the output, or into a temporary file of its own in the output's
// folder, and only the finished file or folder is renamed over the output. Until then, and after any failure, the output path holds what it held
// before, and the temporary file or folder goes away with this object (or with
// the next run beside the output, when this one was killed).
//
// What proves that a staging file is this run's: either way there is a private
// folder ".tarvel-XXXXXX" beside the output, marked and locked (OwnFolder). With
// a private staging folder the file lies in it, under the output's own name; a
// staging file beside the output (".<name>.tarvel-XXXXXX.<ext>", the same
// XXXXXX as its folder's) and its journals are named in that folder's marker
// before they are made. A later run removes a staging file only through a
// folder whose marker names it and that no live run holds; files of the same
// kind of name without one are never touched.

#include "qthelp/generator/OwnFolder.h"

#include <QString>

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

private:
    QString m_path;
    Staging m_staging;
    OutputShape m_shape;
    OwnFolder m_folder; // the private folder, marked and locked while it is this run's
    QString m_file;     // the file the generator writes while there is one
};

} // namespace tarvel
