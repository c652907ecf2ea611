#pragma once
// Sets of help files built with chmcmd for the tests of merged helps and of
// batches: a master that merges others, and a shelf of helps that link to each
// other. Each help is built once (Chmcmd caches it) and copied under its name.

#include <QString>
#include <QStringList>

namespace tarvel::test {

// Into folder (which exists), the set a master help merges:
//
//   master.chm    "Master Help": intro.htm (the default topic), Tutorial/notes.htm;
//                 its contents: Intro, Notes, a heading "Tutorial" merging
//                 tutorial.chm::/tutorial.hhc, a heading "Reference" merging
//                 Reference.CHM::/reference.hhc, a merge of missing.chm (not
//                 there), a heading "Again" merging reference.chm a second time,
//                 and "Function" pointing into it by address
//                 (reference.chm::/api/func.htm). Index: Intro, Common.
//   tutorial.chm  "Tutorial": start.htm (anchor "top"); merges lessons.chm under
//                 a heading "Lessons". Index: Start, Common.
//   lessons.chm   "Lessons": lesson1.htm; merges tutorial.chm back (a cycle).
//   reference.chm "Reference": api/Func.htm (anchor "Usage"), its name in capitals
//                 where links write it in lower case. Index: Func, common.
//
// The pages link across by "ms-its:" and "mk:@MSITStore:", in lower and upper
// case: intro.htm to each merged help (and to missing.chm::/gone.htm and to
// itself), Tutorial/notes.htm to tutorial.chm, start.htm to master.chm,
// lessons.chm, itself and reference.chm, lesson1.htm to TUTORIAL.CHM and
// master.chm, Func.htm to master.chm with an anchor. The master's own folder
// "Tutorial" takes the merged tutorial's name. Returns the master's path; empty
// when chmcmd failed.
QString BuildMergedHelpSet(const QString& folder);

// Into folder, a shelf of four helps and a damaged one, each linking to the next
// by address (both forms, both cases) and to nothere.chm, which is not in it:
//
//   alpha.chm  "Alpha Help" (namespace Alpha.Help): a.htm, to beta.chm::/b.htm and
//              MK:@MSITStore:GAMMA.CHM::/Pages/G.htm#g
//   beta.chm   "Beta Help": b.htm, to gamma.chm::/pages/g.htm and delta.chm::/d.htm
//   gamma.chm  "Gamma Help": Pages/G.htm, to ms-its:ALPHA.chm::/a.htm
//   delta.chm  "Delta Help": d.htm, to alpha.chm::/a.htm and nothere.chm::/x.htm
//   broken.chm the first 200 bytes of alpha.chm: it does not open
//
// Returns the five paths in that order; empty when chmcmd failed.
QStringList BuildHelpShelf(const QString& folder);

// Every href of a page, as written: how the tests of these sets read its links.
QStringList HrefsOf(const QByteArray& page);

} // namespace tarvel::test
