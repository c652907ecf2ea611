#pragma once
// Builds real, LZX-compressed help files with Free Pascal's compiler "chmcmd"
// (package fp-utils) from a project described in code, for tests. Results are
// cached under binaryDir()/chmcmd-cache by a hash of the project, so repeated test
// runs do not rebuild them.
//
// What chmcmd 3.2 does with the project file's [OPTIONS] (keys ignore case):
// - "Compiled file", "Title", "Default topic", "Contents file", "Index file",
//   "Default window", "Default font": as in HTML Help Workshop.
// - "Language=0x0407 German": the LCID is read from the first six characters and
//   written to the file header and to "#SYSTEM" (0x0409 when absent).
// - "Binary Index=No": the default is Yes (adds "$WWKeywordLinks\..." from the
//   index file); "Binary TOC=Yes" adds "#TOCIDX" (default No).
// - "Full-text search=Yes" (spelt with the hyphen) adds "$FIftiMain"; the default
//   is No, which also saves build time.
// - "Compress" is ignored: content is always LZX-compressed, with a 64 KiB window
//   and a reset every two 32 KiB frames; other windows and reset intervals need
//   ChmWriter.
// - chmcmd writes chunk 1 as the first listing chunk in the directory header and
//   repeats the first header GUID in place of the second.
// The build runs "chmcmd --no-html-scan", so only the listed files go in (scanning
// would add linked files and warn about missing ones).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tarvel::test {

struct ChmcmdProject {
    QString title = QStringLiteral("Test help");
    int titleCodePage = 65001; // the title's bytes in the project file
    QString defaultTopic;      // e.g. "index.html"
    quint16 lcid = 0x0409;     // written as "Language=0x0409"
    QString contentsFile;      // e.g. "toc.hhc"; its bytes go in files
    QString indexFile;         // e.g. "index.hhk"; its bytes go in files
    // Project files, path with "/" between folders, and their bytes. Every file
    // but the contents and index files is listed in [FILES] in this order.
    QList<QPair<QString, QByteArray>> files;
    QStringList extraOptions; // more [OPTIONS] lines, e.g. "Binary TOC=Yes"
    QString extraSections;    // text appended after [FILES], e.g. "[WINDOWS]\n..."
};

bool chmcmdAvailable();

// Path of the built help file, or empty when chmcmd is missing or fails (failures
// are printed to stderr). Tests start with TARVEL_NEED_TOOL("chmcmd"), so that a
// missing chmcmd skips them, or fails them under CI=true.
QString BuildChm(const ChmcmdProject& project);

} // namespace tarvel::test
