/*
 * Gives each merged help a folder of its own in the Qt help file and rewrites targets into those
 * folders. take must run first: it fills the list of helps that placeTarget, placeInHelp and
 * combinedFiles read. take names each folder after the help's file, keeps it apart from the
 * master's top-level names and earlier folders, and keeps the help's open reader. placeInHelp uses
 * placeTarget for addresses with "::" and puts plain paths below the folder of the help by number.
 * combinedFiles then lists the master's files followed by every merged help's files under its
 * folder.
 */
#include "qthelp/project/MergedHelps.h"

#include "util/Paths.h"

#include <QSet>

namespace tarvel {

namespace {

// The text after "::" with the root separator(s) removed: "::/x.htm" gives "x.htm".
QString afterSeparator(const QString& target, qsizetype separator)
{
    // Skips the two characters of "::" and then every following separator of either kind. A target
    // ending right after "::" gives an empty string.
    qsizetype from = separator + 2;
    while (from < target.size() && (target[from] == u'/' || target[from] == u'\\'))
        ++from;
    return target.mid(from);
}

QString fileNameOf(const QString& path)
{
    // Backslashes become "/" before the name is taken, so both separators end a level alike.
    return ExtractFileName(QString(path).replace(u'\\', u'/'));
}

} // namespace

QString MergedHelpFolderName(const QString& fileName)
{
    QString name = ExtractFileBaseName(fileName);
    // A folder name that no URL, project file or file system misreads: the
    // characters of its name (any script), and no "%", "#", "?" or separators.
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_' && c != u'.')
            c = u'_';
    // Leading dots are removed so the folder is not a hidden name. A name made only of dots ends
    // up empty and becomes "merged".
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("merged") : name;
}

void MergedHelps::take(MergedHelpFiles found, const TStringList& masterFiles)
{
    QSet<QString> taken;
    for (const auto& entry : masterFiles.entries()) {
        // SectionSkipEmpty takes the first non-empty level, so "\\html\\a.htm" gives "html". The
        // name is lower-cased so a folder never takes it in any ASCII case.
        const QString top = entry.text.section(u'\\', 0, 0, QString::SectionSkipEmpty);
        taken.insert(LowerAscii(top));
    }
    for (MergedHelpFile& file : found) {
        // A help without an open reader is skipped, so the help numbers used by placeInHelp count
        // only the helps taken here.
        if (!file.reader)
            continue;
        MergedHelp help;
        help.reference = file.reference;
        help.path = file.path;
        help.fileNames << fileNameOf(file.reference);
        // The name on disk is added only when it differs from the merge entry's name by more than
        // case.
        if (fileNameOf(file.path).compare(help.fileNames.first(), Qt::CaseInsensitive) != 0)
            help.fileNames << fileNameOf(file.path);
        const QString base = MergedHelpFolderName(fileNameOf(file.path));
        QString folder = base;
        // For example, with "sub" already taken the folder becomes "sub-2", then "sub-3", and so
        // on until its lower-cased form is free.
        for (int n = 2; taken.contains(LowerAscii(folder)); ++n)
            folder = QStringLiteral("%1-%2").arg(base).arg(n);
        taken.insert(LowerAscii(folder));
        help.folder = folder;
        help.reader = std::move(file.reader);
        m_helps.push_back(std::move(help));
    }
}

QString MergedHelps::placeTarget(const QString& target) const
{
    const qsizetype separator = target.indexOf(QLatin1String("::"));
    // With no "::", or with "::" at the very start, the result is a null string; placeInHelp tells
    // that apart from a placed path by isNull.
    if (separator <= 0)
        return QString();
    const QString before = target.left(separator);
    const auto below = [&](const MergedHelp& help) { return help.folder + u'\\' + afterSeparator(target, separator); };
    // Its own entries name it by its reference; an address names it by file.
    for (const MergedHelp& help : m_helps)
        if (before == help.reference)
            return below(help);
    const QString name = fileNameOf(before);
    for (const MergedHelp& help : m_helps)
        for (const QString& fileName : help.fileNames)
            if (name.compare(fileName, Qt::CaseInsensitive) == 0)
                return below(help);
    return QString();
}

QString MergedHelps::placeInHelp(int help, const QString& target, const QString& masterName) const
{
    const qsizetype separator = target.indexOf(QLatin1String("::"));
    if (separator > 0) {
        const QString placed = placeTarget(target);
        if (!placed.isNull())
            return placed;
        // An address into the master's own file goes to the top level: "master.chm::/x.htm" gives
        // "x.htm".
        if (!masterName.isEmpty() && fileNameOf(target.left(separator)).compare(masterName, Qt::CaseInsensitive) == 0)
            return afterSeparator(target, separator);
        return target;
    }
    // Help 0 is the master, and numbers beyond the list also keep their target unchanged.
    if (help <= 0 || help > size())
        return target;
    QString path = target;
    while (path.startsWith(u'/') || path.startsWith(u'\\'))
        path.remove(0, 1);
    // For example, help 1 with folder "sub" and target "/x.htm" gives "sub\\x.htm".
    return at(help - 1).folder + u'\\' + path;
}

TStringList MergedHelps::combinedFiles(const TStringList& masterFiles) const
{
    TStringList all = masterFiles;
    for (const MergedHelp& help : m_helps)
        for (const auto& entry : help.reader->Files().entries())
            all.AddObject(help.folder + u'\\' + entry.text, entry.object);
    return all;
}

} // namespace tarvel
