#pragma once
// The options of the batch command lines in one table: each option's name, its
// value, which command lines take it and how their synopses show it, and its
// lines in the usage text. The parsers look options up here, the usage text is
// made from it, and a test holds the manual page and the README to it, so that
// an option is added as one row (and the code that applies it).

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace tarvel {

// The three batch command lines.
enum class BatchDoor {
    Single,     // tarvel HELP.chm -o OUTPUT ...
    Shelf,      // tarvel HELP.chm... -d OUTDIR ...
    Collection, // tarvel --collection OUTPUT.qhc FILE.qch ...
};

// Each option, so that the parsers tell them apart without spelling their names.
// Version stays last: BatchOptionsTest counts the ids up to it.
enum class BatchOptionId {
    Output,
    Stdout,
    Fc,
    Log,
    Namespace,
    VirtualFolder,
    CustomFilter,
    CustomFilterAttributes,
    NoRewrite,
    QhelpGenerator,
    NoMerge,
    OutputFolder,
    Format,
    Jobs,
    Collection,
    Title,
    Icon,
    AboutMenuText,
    AboutDialogText,
    StartPage,
    HomePage,
    CacheDirectory,
    NoDocumentationManager,
    NoAddressBar,
    NoFilterFunctionality,
    NoFullTextSearchFallback,
    Help,
    Version,
};

// Whether a command line takes an option, and how its synopsis shows it.
enum class BatchUse {
    No,         // not taken
    Required,   // shown unbracketed, after the help files the command line starts with
    Optional,   // [name VALUE]
    OrPrevious, // in the brackets of the option before it, after "|": [-stdout|-fc]
    InPrevious, // in the brackets of the option before it: [--collection F [--title T]]
    Unshown,    // taken but not shown (a shelf of one help takes the Qt help options)
};

// What an option is about. A synopsis shows its options by part, in this
// order, and within a part in the table's order.
enum class BatchOptionPart { Output, Jobs, Log, Bundle, QtHelp, Conversion, CollectionField, Information };

struct BatchOption {
    BatchOptionId id;
    QString name;     // as the usage text spells it, in lower case
    QString argument; // what the value is, as the usage text names it; empty: a switch
    BatchOptionPart part;
    BatchUse single;
    BatchUse shelf;
    BatchUse collection;
    // Its entry in the usage text's list of options, lines separated by "\n";
    // empty: the usage text does not list it (the collection's fields, which
    // the manual page describes).
    QString help;

    BatchUse use(BatchDoor door) const;
    bool takesValue() const { return !argument.isEmpty(); }
};

// The words that name a format of output on a command line ("--format WORD"),
// each once, in the order of the formats: "qch", "docset".
QStringList OutputFormatWords();

// Every option, in the order the usage text lists them.
const std::vector<BatchOption>& BatchOptions();
const BatchOption& BatchOptionOf(BatchOptionId id);
// The option with this name that door takes (null when there is none); the name
// is compared as it is given, so callers that ignore case pass it in lower case.
const BatchOption* FindBatchOption(QStringView name, BatchDoor door);
// The option with this name whatever takes it; null when there is none.
const BatchOption* FindBatchOption(QStringView name);

// A command line's synopsis ("tarvel HELP.chm -o OUTPUT [-stdout|-fc] ..."),
// filled into lines after lead (the first line's start, also "tarvel "), each
// ending with a line end.
QString BatchSynopsis(BatchDoor door, const QString& lead);
// Its files and required options only: "--collection OUTPUT.qhc FILE.qch...".
QString BatchSynopsisHead(BatchDoor door);
// "tarvel --help | --version", after lead, with a line end.
QString InformationSynopsis(const QString& lead);
// The usage text's list of options: one entry for each that has help.
QString BatchOptionList();

} // namespace tarvel
