#include "app/Usage.h"

#include "app/CollectionCommandLine.h"
#include "app/VersionInfo.h"

namespace tarvel {

QString UsageText()
{
    return QStringLiteral("Usage: tarvel HELP.chm -o OUTPUT.qch [-stdout|-fc] [-log FILE] [-namespace NS]\n"
                          "              [-virtualfolder FOLDER] [-customfilter NAME]\n"
                          "              [-customfilterattributes A,B] [-norewrite] [-qhelpgenerator]\n"
                          "       tarvel --collection OUTPUT.qhc FILE.qch... [options, below]\n"
                          "       tarvel --help | --version\n"
                          "\n"
                          "Converts a compiled HTML Help file (.chm) into a Qt help file (.qch).\n"
                          "With a display and without these arguments, the conversion window opens.\n"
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
                          "  --help                   show this text\n"
                          "  --version                show the version\n"
                          "\n"
                          "Relative paths start at the working directory. Option names ignore case,\n"
                          "except -fc. A qthelp.config.txt inside the help file gives the namespace,\n"
                          "virtual folder and filter unless the options above give them.\n"
                          "\n"
                          "Exit status: 0 when the .qch was produced, 1 after an error, the exit status\n"
                          "of qhelpgenerator when it failed (-qhelpgenerator), 2 for a command line that\n"
                          "is not one of the above.\n"
                          "\n")
           + CollectionUsageText();
}

QString VersionText()
{
    const TVersionInfo v = TVersionInfo::Create();
    return v.ProductName + u' ' + v.ProductVersion + u'\n' + v.LegalCopyright + u'\n';
}

} // namespace tarvel
