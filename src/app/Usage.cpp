/*
 * Builds the texts the program prints instead of running. The usage text joins the synopses of the
 * single, shelf and collection command lines, the information synopsis, the option list and the
 * collection usage, with fixed paragraphs between them. The version text is read from
 * TVersionInfo.
 */
#include "app/Usage.h"

#include "app/BatchOptions.h"
#include "app/CollectionCommandLine.h"
#include "app/VersionInfo.h"

namespace tarvel {

QString UsageText()
{
    // Both prefixes are 14 characters long ("Usage: tarvel " and this lead), so the later synopsis
    // lines line up under the first.
    const QString lead = QStringLiteral("       tarvel ");
    // The collection line uses only its head, followed by a pointer to the options listed further
    // down. The single and shelf lines get their full synopses.
    return BatchSynopsis(BatchDoor::Single, QStringLiteral("Usage: tarvel ")) + BatchSynopsis(BatchDoor::Shelf, lead)
           + lead + BatchSynopsisHead(BatchDoor::Collection) + QStringLiteral(" [options, below]\n")
           + InformationSynopsis(lead)
           + QStringLiteral("\n"
                            "Converts a compiled HTML Help file (.chm) into a Qt help file (.qch) or a Zeal\n"
                            "docset (.docset), with the help files its contents merge; or a shelf of help\n"
                            "files, each into one of its own. With a display and without these arguments,\n"
                            "the conversion window opens.\n"
                            "\n")
           + BatchOptionList()
           + QStringLiteral("\n"
                            "Relative paths start at the working directory. Option names ignore case,\n"
                            "except -fc. A qthelp.config.txt inside the help file gives the namespace,\n"
                            "virtual folder and filter unless the options above give them. Links between\n"
                            "the help files of one run lead from one Qt help file into the other; in\n"
                            "docsets they stay as they are.\n"
                            "\n"
                            "Exit status: 0 when the output was produced (with -d: every one, and the\n"
                            "collection), 1 after an error, the exit status of qhelpgenerator when it\n"
                            "failed (-qhelpgenerator, one help file), 2 for a command line that is refused\n"
                            "or not one of the above.\n"
                            "\n")
           + CollectionUsageText();
}

QString VersionText()
{
    const TVersionInfo v = TVersionInfo::Create();
    return v.ProductName + u' ' + v.ProductVersion + u'\n' + v.LegalCopyright + u'\n';
}

} // namespace tarvel
