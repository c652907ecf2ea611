/*
 * Keeps one table of the batch command-line options, built on first use, and derives every lookup
 * and usage text from it. Each row gives a name, a value placeholder, a part, its use in each of
 * the three doors (single conversion, shelf, collection) and its entry text. Lookups match names
 * exactly and filter by door. synopsisPieces turns the head (files and required options) and the
 * bracketed optional options into pieces that BatchSynopsis wraps at 82 columns; BatchOptionList
 * prints each entry with its text in column 27.
 */
#include "app/BatchOptions.h"

#include "app/ShelfCommandLine.h"
#include "qthelp/output/OutputTarget.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace tarvel {

namespace {

using Id = BatchOptionId;
using Part = BatchOptionPart;
using Use = BatchUse;

// Row order is the order of the option list, and within a part the order of the synopsis. Rows
// with empty entry text, such as the collection fields, are left out of the list but still appear
// in the collection synopsis.
std::vector<BatchOption> makeOptions()
{
    const auto text = [](const char* lines) { return QString::fromUtf8(lines); };
    return {
        // name, value, part, single, shelf, collection, the usage text's entry
        {Id::Output, text("-o"), text("OUTPUT"), Part::Output, Use::Required, Use::No, Use::No,
         text("the output, by its extension: a Qt help file\n"
              "(OUTPUT.qch) or a Zeal docset (OUTPUT.docset, a\n"
              "folder); must follow HELP.chm")},
        {Id::Stdout, text("-stdout"), QString(), Part::Log, Use::Optional, Use::No, Use::No,
         text("write the log to standard output (file or pipe)")},
        {Id::Fc, text("-fc"), QString(), Part::Log, Use::OrPrevious, Use::No, Use::No,
         text("write the log to the terminal, not to standard output\n"
              "(-stdout and -fc count only right after OUTPUT)")},
        {Id::Log, text("-log"), text("FILE"), Part::Log, Use::Optional, Use::Optional, Use::No,
         text("write the log to FILE instead")},
        {Id::Namespace, text("-namespace"), text("NS"), Part::QtHelp, Use::Optional, Use::Unshown, Use::No,
         text("the namespace of the Qt help file")},
        {Id::VirtualFolder, text("-virtualfolder"), text("FOLDER"), Part::QtHelp, Use::Optional, Use::Unshown, Use::No,
         text("its virtual folder")},
        {Id::CustomFilter, text("-customfilter"), text("NAME"), Part::QtHelp, Use::Optional, Use::Unshown, Use::No,
         text("the name of its custom filter")},
        {Id::CustomFilterAttributes, text("-customfilterattributes"), text("A,B"), Part::QtHelp, Use::Optional,
         Use::Unshown, Use::No, text("the filter's attributes, separated by commas")},
        {Id::NoRewrite, text("-norewrite"), QString(), Part::Conversion, Use::Optional, Use::Optional, Use::No,
         text("add no inline styles, keep the case of file names")},
        {Id::QhelpGenerator, text("-qhelpgenerator"), QString(), Part::Conversion, Use::Optional, Use::Optional,
         Use::No,
         text("let Qt's qhelpgenerator write the .qch from extracted\n"
              "files, instead of Tarvel's own writer (no docsets)")},
        {Id::NoMerge, text("-nomerge"), QString(), Part::Conversion, Use::Optional, Use::Optional, Use::No,
         text("convert the help file alone, without the help files\n"
              "its contents merge")},
        {Id::OutputFolder, text("-d"), text("OUTDIR"), Part::Output, Use::No, Use::Required, Use::No,
         text("convert each HELP.chm into OUTDIR/NAME.qch, with the\n"
              "settings it would get alone (no -o, and with several\n"
              "help files none of the four options above -norewrite)")},
        {Id::Format, text("--format"), OutputFormatWords().join(u'|'), Part::Output, Use::No, Use::Optional, Use::No,
         text("with -d: write Qt help files (the default) or Zeal\n"
              "docsets, OUTDIR/NAME.docset (without --collection and\n"
              "-qhelpgenerator)")},
        {Id::Jobs, text("-j"), text("N"), Part::Jobs, Use::No, Use::Optional, Use::No,
         QStringLiteral("N conversions at a time (default %1)").arg(kDefaultShelfJobs)},
        {Id::Collection, text("--collection"), text("OUTPUT.qhc"), Part::Bundle, Use::No, Use::Optional, Use::Required,
         text("with -d: bundle the Qt help files produced into a\n"
              "collection")},
        {Id::Title, text("--title"), text("TEXT"), Part::Bundle, Use::No, Use::InPrevious, Use::Optional,
         text("with -d: the collection's title in Qt Assistant")},
        {Id::Icon, text("--icon"), text("FILE.png"), Part::CollectionField, Use::No, Use::No, Use::Optional, QString()},
        {Id::AboutMenuText, text("--about-menu-text"), text("TEXT"), Part::CollectionField, Use::No, Use::No,
         Use::Optional, QString()},
        {Id::AboutDialogText, text("--about-dialog-text"), text("FILE.txt"), Part::CollectionField, Use::No, Use::No,
         Use::Optional, QString()},
        {Id::StartPage, text("--start-page"), text("URL"), Part::CollectionField, Use::No, Use::No, Use::Optional,
         QString()},
        {Id::HomePage, text("--home-page"), text("URL"), Part::CollectionField, Use::No, Use::No, Use::Optional,
         QString()},
        {Id::CacheDirectory, text("--cache-directory"), text("DIR"), Part::CollectionField, Use::No, Use::No,
         Use::Optional, QString()},
        {Id::NoDocumentationManager, text("--no-documentation-manager"), QString(), Part::CollectionField, Use::No,
         Use::No, Use::Optional, QString()},
        {Id::NoAddressBar, text("--no-address-bar"), QString(), Part::CollectionField, Use::No, Use::No, Use::Optional,
         QString()},
        {Id::NoFilterFunctionality, text("--no-filter-functionality"), QString(), Part::CollectionField, Use::No,
         Use::No, Use::Optional, QString()},
        {Id::NoFullTextSearchFallback, text("--no-full-text-search-fallback"), QString(), Part::CollectionField,
         Use::No, Use::No, Use::Optional, QString()},
        // Answered before any command line is looked at.
        {Id::Help, text("--help"), QString(), Part::Information, Use::No, Use::No, Use::No, text("show this text")},
        {Id::Version, text("--version"), QString(), Part::Information, Use::No, Use::No, Use::No,
         text("show the version")},
    };
}

// A synopsis line is filled up to this many columns, and an entry's text in the
// list of options starts in this column.
constexpr qsizetype kSynopsisWidth = 82;
// Example: "  -o OUTPUT" is 11 wide and gets its text on the same line; "  -customfilterattributes
// A,B" is 29 wide, so its text starts on the next line in column 27.
constexpr qsizetype kHelpColumn = 27;

// The files a command line starts with, and those after its required options.
struct DoorFiles {
    // An empty string means no files in that place; headPieces tests only the first character.
    const char* before;
    const char* after;
};

// A collection command line has no files first, and its Qt help files come after --collection
// OUTPUT.qhc.
DoorFiles filesOf(BatchDoor door)
{
    switch (door) {
    case BatchDoor::Single:
        return {"HELP.chm", ""};
    case BatchDoor::Shelf:
        return {"HELP.chm...", ""};
    case BatchDoor::Collection:
        break;
    }
    return {"", "FILE.qch..."};
}

QString term(const BatchOption& o)
{
    return o.takesValue() ? o.name + u' ' + o.argument : o.name;
}

// The files and the required options, each a piece a synopsis line may end after.
QStringList headPieces(BatchDoor door)
{
    QStringList pieces;
    const DoorFiles files = filesOf(door);
    // Files first, then the door's required options in table order, then the trailing files:
    // HELP.chm -o OUTPUT for one conversion, HELP.chm... -d OUTDIR for a shelf, --collection
    // OUTPUT.qhc FILE.qch... for a collection.
    if (*files.before)
        pieces << QString::fromUtf8(files.before);
    for (const BatchOption& o : BatchOptions())
        if (o.use(door) == Use::Required)
            pieces << term(o);
    if (*files.after)
        pieces << QString::fromUtf8(files.after);
    return pieces;
}

// The pieces a synopsis line may end between: the head's, and each bracketed
// option with what its brackets hold, except that a bracket inside a bracket
// starts a piece of its own.
QStringList synopsisPieces(BatchDoor door)
{
    QStringList pieces = headPieces(door);

    std::vector<const BatchOption*> shown;
    for (const BatchOption& o : BatchOptions()) {
        const Use use = o.use(door);
        // Required options are already in the head; Unshown and No are left out.
        if (use == Use::Optional || use == Use::OrPrevious || use == Use::InPrevious)
            shown.push_back(&o);
    }
    // stable_sort groups the options by part in BatchOptionPart's order and keeps table order
    // inside each part.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const BatchOption* a, const BatchOption* b) { return a->part < b->part; });
    // open counts brackets still to close. OrPrevious joins the previous piece with |, inside its
    // bracket: -stdout then -fc give [-stdout|-fc]. InPrevious opens a bracket inside the previous
    // one: --collection then --title give [--collection OUTPUT.qhc and [--title TEXT, closed later
    // by ]]. Any other option closes all open brackets on the previous piece and opens its own.
    int open = 0;
    for (const BatchOption* o : shown) {
        switch (o->use(door)) {
        case Use::OrPrevious:
            pieces.last() += u'|' + term(*o);
            break;
        case Use::InPrevious:
            pieces << u'[' + term(*o);
            ++open;
            break;
        default:
            // Closing brackets go on the end of the previous piece, so a line break never falls
            // before a ].
            if (open > 0)
                pieces.last() += QString(open, u']');
            pieces << u'[' + term(*o);
            open = 1;
        }
    }
    if (open > 0)
        pieces.last() += QString(open, u']');
    return pieces;
}

} // namespace

// Maps the door to its column; a collection leaves the switch and takes the last return.
BatchUse BatchOption::use(BatchDoor door) const
{
    switch (door) {
    case BatchDoor::Single:
        return single;
    case BatchDoor::Shelf:
        return shelf;
    case BatchDoor::Collection:
        break;
    }
    return collection;
}

// Formats that share a word give it once, in the order of OutputFormats.
QStringList OutputFormatWords()
{
    QStringList words;
    for (const OutputFormat& format : OutputFormats())
        if (!words.contains(QLatin1String(format.word)))
            words << QLatin1String(format.word);
    return words;
}

const std::vector<BatchOption>& BatchOptions()
{
    // Built on the first call; C++ makes that initialization happen once, even across threads.
    static const std::vector<BatchOption> options = makeOptions();
    return options;
}

const BatchOption& BatchOptionOf(BatchOptionId id)
{
    // Linear search; the first row with the id is returned.
    for (const BatchOption& o : BatchOptions())
        if (o.id == id)
            return o;
    // Every id has its row (BatchOptionsTest checks it).
    std::abort();
}

const BatchOption* FindBatchOption(QStringView name, BatchDoor door)
{
    // A name known only to another door gives null here, for example -d for a single conversion.
    const BatchOption* o = FindBatchOption(name);
    return o && o->use(door) != Use::No ? o : nullptr;
}

const BatchOption* FindBatchOption(QStringView name)
{
    // Names are compared exactly, case included; BatchCommandLine lowers its arguments before
    // looking them up.
    for (const BatchOption& o : BatchOptions())
        if (o.name == name)
            return &o;
    return nullptr;
}

QString BatchSynopsis(BatchDoor door, const QString& lead)
{
    // Lines after the first start under the first word after the lead.
    const QString indent(lead.size(), u' ');
    // The first piece follows the lead with no blank between, so a lead carries its own separator.
    QString text = lead;
    qsizetype lineLength = lead.size();
    bool first = true;
    for (const QString& piece : synopsisPieces(door)) {
        // A piece stays on the current line when a blank and the piece still fit in 82 columns,
        // else it starts a new line indented by the lead's width; a piece wider than that still
        // goes alone on its line.
        if (!first && lineLength + 1 + piece.size() > kSynopsisWidth) {
            text += u'\n' + indent;
            lineLength = indent.size();
        } else if (!first) {
            text += u' ';
            ++lineLength;
        }
        text += piece;
        lineLength += piece.size();
        first = false;
    }
    return text + u'\n';
}

QString BatchSynopsisHead(BatchDoor door)
{
    // The head on one line, with no wrapping and no bracketed options.
    return headPieces(door).join(u' ');
}

QString InformationSynopsis(const QString& lead)
{
    QStringList names;
    for (const BatchOption& o : BatchOptions())
        if (o.part == Part::Information)
            names << o.name;
    // For example, the lead followed by --help | --version.
    return lead + names.join(QStringLiteral(" | ")) + u'\n';
}

QString BatchOptionList()
{
    const QString indent(kHelpColumn, u' ');
    QString text;
    for (const BatchOption& o : BatchOptions()) {
        if (o.help.isEmpty())
            continue;
        // The entry's text starts on the option's line when two blanks fit between.
        const QString left = QStringLiteral("  ") + term(o);
        const QStringList lines = o.help.split(u'\n');
        // leftJustified pads the option to column 27, and later lines of a multi-line entry are
        // indented to the same column.
        text += left.size() + 2 <= kHelpColumn ? left.leftJustified(kHelpColumn) : left + u'\n' + indent;
        text += lines.join(u'\n' + indent) + u'\n';
    }
    return text;
}

} // namespace tarvel
