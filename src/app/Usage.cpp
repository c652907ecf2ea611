#include "app/Usage.h"

#include "app/CollectionCommandLine.h"
#include "app/ShelfCommandLine.h"
#include "app/VersionInfo.h"

namespace tarvel {

QString UsageText()
{
    return QStringLiteral("Usage: tarvel HELP.chm -o OUTPUT.qch [-stdout|-fc] [-log FILE] [-namespace NS]\n"
                          "              [-virtualfolder FOLDER] [-customfilter NAME]\n"
                          "              [-customfilterattributes A,B] [-norewrite] [-qhelpgenerator]\n"
                          "              [-nomerge]\n"
                          "       tarvel HELP.chm... -d OUTDIR [-j N] [-log FILE] [--collection OUTPUT.qhc\n"
                          "              [--title TEXT]] [-norewrite] [-qhelpgenerator] [-nomerge]\n"
                          "       tarvel --collection OUTPUT.qhc FILE.qch... [options, below]\n"
                          "       tarvel --help | --version\n"
                          "\n"
                          "Converts a compiled HTML Help file (.chm) into a Qt help file (.qch), with the\n"
                          "help files its contents merge; or a shelf of help files, each into a Qt help\n"
                          "file of its own. With a display and without these arguments, the conversion\n"
                          "window opens.\n"
                          "\n"
                          "  -o OUTPUT.qch            the Qt help file to write; must follow HELP.chm\n"
                          "  -stdout                  write the log to standard output (file or pipe)\n"
                          "  -fc                      write the log to the terminal, not to standard output\n"
                          "                           (-stdout and -fc count only right after OUTPUT.qch)\n"
                          "  -log FILE                write the log to FILE instead\n"
                          "  -namespace NS            the namespace of the Qt help file\n"
                          "  -virtualfolder FOLDER    its virtual folder\n"
                          "  -customfilter NAME       the name of its custom filter\n"
                          "  -customfilterattributes A,B\n"
                          "                           the filter's attributes, separated by commas\n"
                          "  -norewrite               add no inline styles, keep the case of file names\n"
                          "  -qhelpgenerator          let Qt's qhelpgenerator write the .qch from extracted\n"
                          "                           files, instead of Tarvel's own writer\n"
                          "  -nomerge                 convert the help file alone, without the help files\n"
                          "                           its contents merge\n"
                          "  -d OUTDIR                convert each HELP.chm into OUTDIR/NAME.qch, with the\n"
                          "                           settings it would get alone (no -o, and with several\n"
                          "                           help files none of the four options above -norewrite)\n"
                          "  -j N                     N conversions at a time (default %1)\n"
                          "  --collection OUTPUT.qhc  with -d: bundle the Qt help files produced into a\n"
                          "                           collection\n"
                          "  --title TEXT             with -d: the collection's title in Qt Assistant\n"
                          "  --help                   show this text\n"
                          "  --version                show the version\n"
                          "\n"
                          "Relative paths start at the working directory. Option names ignore case,\n"
                          "except -fc. A qthelp.config.txt inside the help file gives the namespace,\n"
                          "virtual folder and filter unless the options above give them. Links between\n"
                          "the help files of one run lead from one Qt help file into the other.\n"
                          "\n"
                          "Exit status: 0 when the .qch was produced (with -d: every one, and the\n"
                          "collection), 1 after an error, the exit status of qhelpgenerator when it\n"
                          "failed (-qhelpgenerator, one help file), 2 for a command line that is not one\n"
                          "of the above.\n"
                          "\n")
               .arg(kDefaultShelfJobs)
           + CollectionUsageText();
}

QString VersionText()
{
    const TVersionInfo v = TVersionInfo::Create();
    return v.ProductName + u' ' + v.ProductVersion + u'\n' + v.LegalCopyright + u'\n';
}

} // namespace tarvel
