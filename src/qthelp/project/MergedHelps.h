#pragma once
// The help files that a help's contents merge, converted with it into one Qt
// help file: each under a folder of its own, named after its file, and the
// targets of contents, index and identifiers that name their files placed there.

#include "chm/CHMReader.h"
#include "qthelp/project/HelpProject.h"
#include "util/StringList.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tarvel {

// One merged help of a conversion.
struct MergedHelp {
    QString reference; // as the contents name it: its entries' targets begin with it and "::"
    QString path;      // on disk
    // The file names that name it in addresses ("sub.chm::/x.htm"): the one its
    // merge entry gives and the one on disk, which may differ in case or be a link.
    QStringList fileNames;
    // Its files lie below this folder of the Qt help file, before the case rule
    // (which lower-cases it with every other name when pages are rewritten).
    QString folder;
    std::unique_ptr<TCHMReader> reader; // open
};

class MergedHelps {
public:
    MergedHelps() = default;
    // The helps a contents merged, in the order it met them; masterFiles: the
    // master's internal paths, whose top-level names the folders must not take.
    // Each folder is its file's name without the extension, characters other than
    // letters, digits, "-", "_" and "." made "_", made unique against the master's
    // top-level names and the folders before it (without regard to ASCII case) by
    // "-2", "-3"...
    void take(MergedHelpFiles found, const TStringList& masterFiles);

    bool isEmpty() const { return m_helps.empty(); }
    int size() const { return int(m_helps.size()); }
    MergedHelp& at(int i) { return m_helps[size_t(i)]; }
    const MergedHelp& at(int i) const { return m_helps[size_t(i)]; }

    // A target of the merged contents ("REFERENCE::\\x.htm", written with the
    // merged help's reference, or "NAME.chm::/x.htm" naming a merged help by file
    // name, without regard to case) as the path below that help's folder; a null
    // string for any other target.
    QString placeTarget(const QString& target) const;

    // Where the targets of help number `help` lie (0: the master, 1 on: the merged
    // helps in order): a path of its own goes below its folder, an address into a
    // merged help there, one into masterName (the master's file name) to the top.
    QString placeInHelp(int help, const QString& target, const QString& masterName) const;
    TargetPlacer placer(int help, const QString& masterName) const
    {
        return [this, help, masterName](const QString& target) { return placeInHelp(help, target, masterName); };
    }

    // The master's file list and each merged help's below its folder
    // ("folder\\path"), with their sizes: the names of the Qt help file.
    TStringList combinedFiles(const TStringList& masterFiles) const;

private:
    std::vector<MergedHelp> m_helps;
};

// A merged help's folder name from its file's name, before it is made unique.
QString MergedHelpFolderName(const QString& fileName);

} // namespace tarvel
