/*
 * Parses integer window settings: blanks around the stored text are trimmed, and text that is not
 * a number reads as 0.
 */
#include "chm/HelpWindow.h"

namespace tarvel {

int TZvHelpWindow::integer(const char* key) const
{
    bool ok = false;
    const int v = Items.Values(key).trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace tarvel
