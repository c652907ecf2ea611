#pragma once
// Small crafted help files in the shapes real ones take when an old compiler wrote
// them, when they were damaged, or when their names are odd: built by the tests
// and, once, for the fuzz seeds.

#include <QByteArray>

namespace tarvel::test {

// A help whose "#SYSTEM" is version 2 with a 28-byte locale record (LCID 0x0419)
// before the title "SAS.Планета" in code page 1251, the default topic
// "Topic10.htm" and the main window "main".
QByteArray OlderSystemChm();

// A help whose index has keywords that differ only in letter case: "-a
// command-line option" (options.htm#a) and "-A command-line option"
// (options.htm#A), "-t command-line option" and "-T command-line option" (both
// options.htm), and identifiers IDH_A and IDH_B (options.htm) and IDH_PLAIN
// (plain.htm, which no keyword names); plain.htm's title is "Plain page".
QByteArray CaseKeywordsChm();

// A help whose stored names have "." and ".." levels: "a/../b.htm" and
// "./dot.htm" (stored as b.htm and dot.htm), "../up.htm", "x/..", "..", "." and
// "d/../c.htm" beside "c.htm" (left out); its contents name b.htm, dot.htm and
// c.htm, and ../up.htm.
QByteArray DottedNamesChm();

// A help of `pages` stored pages p000.htm... (with contents and index entries
// for each) whose last `cut` bytes are gone: the pages at the end cannot be read.
QByteArray CutShortChm(int pages, int cut);

// A help whose directory claims 4,294,967,295 chunks of 22 bytes: it lists no
// file.
QByteArray EndlessDirectoryChm();

} // namespace tarvel::test
