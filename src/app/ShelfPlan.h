#pragma once
// What a shelf of help files will become, decided before anything is written:
// each help's conversion settings (as it would get them alone), its output in the
// folder, its namespace and stored names for the links of the others, and the
// names that two helps would share, which refuse the batch.

#include "app/ShelfCommandLine.h"
#include "qthelp/run/ConversionRun.h"
#include "qthelp/run/ConversionSettings.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tarvel {

struct ShelfMember {
    QString name;                           // the help file's name, for the log
    ConversionSettings settings;            // edCHM, EdQCH in the folder, the Qt help fields
    QString problem;                        // the help fails before its run (not found); empty when it runs
    std::shared_ptr<const HelpNames> names; // its stored names; null when it did not open
};

struct ShelfPlan {
    std::vector<ShelfMember> members; // in the command line's order
    // One line for each name two helps would share (an output file, a
    // namespace): the batch is refused. Empty when there is none.
    QStringList collisions;

    // Where the links of member `index` into the others lead: each other help
    // that opened, by its file name, with its namespace and virtual folder.
    std::vector<ShelfHelp> linksFor(size_t index) const;
};

// Where the shelf writes the output of help: in the output folder, named after
// the help file, with the extension of the shelf's format (a .qch file, a
// .docset folder).
QString ShelfOutputPath(const ShelfCommandLine& commandLine, const QString& help);

// Every file and folder the shelf writes: each help's output, and the
// collection with its project.
QStringList ShelfOutputs(const ShelfCommandLine& commandLine);

// Why the shelf may not write its files, looked at before anything is: the log
// is a help file or one of ShelfOutputs, or a help file or the log lies in an
// output folder. Empty when none of these holds.
QString ShelfFilesProblem(const ShelfCommandLine& commandLine);

// Opens each help once for its settings (qthelp.config.txt, else its title and
// name) and its file list; generator: the qhelpgenerator path each run gets.
ShelfPlan PlanShelf(const ShelfCommandLine& commandLine, const QString& generator);

// The lines for names that two members would share: an output file (compared
// without regard to ASCII case, as links name help files) and a namespace (as Qt
// Assistant compares them).
QStringList ShelfCollisions(const std::vector<ShelfMember>& members);

} // namespace tarvel
