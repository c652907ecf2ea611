#pragma once
// Writes a page back with its changes spliced into the text as the author wrote
// it: only changed attribute values and added attributes differ, inside the start
// tags they belong to; comments, scripts, white space and quoting stay.

#include "qthelp/pages/PageReader.h"
#include "qthelp/pages/PageReferences.h"

#include <vector>

namespace tarvel {

// The page text with the attribute changes (plain values, escaped here for their
// quotes) and the text edits applied. An edit inside an attribute value that a
// change replaces gives way to the change; edits must not overlap otherwise.
QString SplicePage(const PageReading& page, const std::vector<PageAttributeChange>& changes,
                   std::vector<PageTextEdit> edits);

// The text edits in order, applied to text.
QString ApplyTextEdits(QStringView text, std::vector<PageTextEdit> edits);

} // namespace tarvel
