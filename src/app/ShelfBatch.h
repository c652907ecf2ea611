#pragma once
// A shelf of help files converted at once: each into OUTDIR/<name>.qch with the
// settings it would get alone, several conversions at a time, links between them
// pointing at each other's Qt help files, and a collection of what was produced.

namespace tarvel {

// Runs "tarvel A.chm B.chm ... -d OUTDIR ...". Returns the exit status: 0 when
// every help converted (and the collection, when asked for, was produced), 2 for
// a command line that is refused (with the usage on standard error), otherwise 1.
int RunShelfBatch(int argc, char** argv);

} // namespace tarvel
