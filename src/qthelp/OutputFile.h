#pragma once
// The .qch of a run appears only when the run succeeded: the generator writes into
// a private folder beside the output, and only the finished file is renamed over
// the output. Until then, and after any failure, the output path holds what it
// held before, and the private folder goes away with this object.

#include <QString>

namespace tarvel {

class OutputFile {
public:
    explicit OutputFile(QString path) : m_path(std::move(path)) {}
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Asked without touching any file: the output's folder exists and may be
    // written, and an output that exists is a regular file whose owner may write
    // it (a read-only output is protected, also from users whom the system would
    // let replace it). A symbolic link is replaced, not written through.
    bool canReplace() const;

    // Creates the private folder beside the output; false with the reason.
    bool prepare(QString* error);

    // Where the generator writes: the output's own name inside the private folder,
    // so that it is on the same file system and nobody else can put anything there.
    QString temporaryPath() const;

    // Puts the finished file in the output's place in one step (an output that
    // existed leaves its permission bits to the new one). False with the reason,
    // and the output unchanged.
    bool commit(QString* error);

    // Removes the private folder and what is in it; the output stays as it was.
    void discard();

private:
    QString m_path;
    QString m_folder; // the private folder while there is one
};

} // namespace tarvel
