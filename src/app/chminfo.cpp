// chminfo: shows what a compiled help file holds, for users debugging a help file.
//
//   chminfo FILE --files          one line per internal file: path TAB size
//   chminfo FILE --extract DIR    writes every internal file below DIR
//   chminfo FILE --system         the help file's metadata, Name=value
//   chminfo FILE --windows        the window definitions
//   chminfo FILE --toc            the contents entry lines
//   chminfo FILE --index          index targets with their keywords
//   chminfo FILE --keywords       keyword TAB path from the keyword tree
//   chminfo FILE --akeywords      the same from the associative keyword tree
//   chminfo FILE --contextmap     help context identifier TAB path
//   chminfo FILE --popups         text popup identifiers with their text
//
// Each option is one entry of the table below; a new inspection is a new entry.

#include "chm/CHMReader.h"
#include "qthelp/project/ContentsLoader.h"
#include "util/CodePages.h"
#include "util/LogQuote.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

using namespace tarvel;

namespace {

// Exit statuses.
constexpr int kOk = 0;
constexpr int kCannotRead = 1;
constexpr int kSomeFilesFailed = 2;
constexpr int kUsage = 64;

struct Context {
    QString chmFile;
    QString argument;
    TCHMReader& reader;
    QTextStream& out;
    QTextStream& err;
};

int listFiles(Context& c)
{
    const TStringList& files = c.reader.Files();
    for (int i = 0; i < files.Count(); ++i)
        c.out << files[i] << '\t' << files.Objects(i) << '\n';
    return kOk;
}

// Folder-relative target of an internal path, or empty when the path could leave
// the folder ("." or ".." components).
QString extractionPath(const QString& internalPath)
{
    const QStringList parts = internalPath.split(u'\\');
    for (const QString& p : parts)
        if (p.isEmpty() || p == u"." || p == u"..")
            return QString();
    return parts.join(u'/');
}

int extractFiles(Context& c)
{
    const QDir target(c.argument);
    if (!QDir().mkpath(c.argument)) {
        c.err << "chminfo: cannot create the folder " << c.argument << '\n';
        return kSomeFilesFailed;
    }
    int failures = 0;
    const TStringList& files = c.reader.Files();
    // In the order of their bytes in the container: every compressed frame is
    // decoded once, in order, and none has to wait in memory or on disk.
    std::vector<std::pair<std::pair<qint64, qint64>, int>> order;
    order.reserve(static_cast<size_t>(files.Count()));
    for (int i = 0; i < files.Count(); ++i)
        order.push_back({c.reader.StoragePosition(files[i]), i});
    std::stable_sort(order.begin(), order.end());
    QSet<QString> madeFolders;
    for (const auto& [position, i] : order) {
        const QString internal = files[i];
        const QString relative = extractionPath(internal);
        if (relative.isEmpty()) {
            c.err << "chminfo: not extracted, the name leads outside the folder: " << internal << '\n';
            ++failures;
            continue;
        }
        // Copied as it is decoded: an entry may be larger than memory.
        const QString path = target.filePath(relative);
        QFile f(path);
        try {
            const QString folder = QFileInfo(path).absolutePath();
            // Each folder once: most files share the folder of the one before.
            const bool folderReady = madeFolders.contains(folder) || QDir().mkpath(folder);
            if (folderReady)
                madeFolders.insert(folder);
            if (!folderReady || !f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !c.reader.CopyFileTo(internal, f)
                || !f.flush()) {
                c.err << "chminfo: cannot write " << path << ": " << f.errorString() << '\n';
                ++failures;
            }
        } catch (const std::exception& e) {
            c.err << "chminfo: " << QString::fromUtf8(e.what()) << '\n';
            f.remove();
            ++failures;
        }
    }
    c.err.flush();
    return failures == 0 ? kOk : kSomeFilesFailed;
}

int showSystem(Context& c)
{
    const TCHMReader& r = c.reader;
    const auto flag = [](bool b) { return b ? "1" : "0"; };
    c.out << "Title=" << r.Title() << '\n'
          << "DefaultTopic=" << r.DefaultTopic() << '\n'
          << "BaseHHC=" << r.WideValue(r.BaseHHC()) << '\n'
          << "BaseHHK=" << r.WideValue(r.BaseHHK()) << '\n'
          << "MainWindow=" << r.WideValue(r.MainWindow()) << '\n'
          << "DisplayFont=" << r.WideValue(r.DisplayFont()) << '\n'
          << "LCID=0x" << QString::number(r.LCID(), 16).rightJustified(4, u'0') << '\n'
          << "Language=0x" << QString::number(r.Language(), 16).rightJustified(4, u'0') << '\n'
          << "CodePage=" << r.CodePage() << '\n'
          << "Charset=" << r.Charset() << '\n'
          << "DBCS=" << flag(r.DBCS()) << '\n'
          << "FullTextSearch=" << flag(r.FTS()) << '\n'
          << "KeywordLinks=" << flag(r.HasKLinks()) << '\n'
          << "AssociativeLinks=" << flag(r.HasALinks()) << '\n';
    return kOk;
}

int showWindows(Context& c)
{
    const TWindowList& windows = c.reader.Windows();
    for (int i = 0; i < windows.Count(); ++i) {
        c.out << windows[i] << '\n';
        for (const auto& line : windows.Objects(i).Items.entries())
            c.out << "  " << c.reader.WideValue(line.text) << '\n';
    }
    return kOk;
}

int showContents(Context& c)
{
    // The contents lines, written as UTF-8 so that no character of a name is lost.
    const HelpCodec utf8(kCodePageUtf8);
    for (const ContentsEntry& entry : c.reader.GetContents(GetHHCName(c.reader), true))
        c.out << QString::fromUtf8(FormatContentsLine(entry, utf8)) << '\n';
    return kOk;
}

int showIndex(Context& c)
{
    const TIndexList index = c.reader.GetHHK(c.reader.BaseHHK());
    for (const auto& target : index.entries())
        for (const auto& keyword : target.object.entries())
            c.out << c.reader.WideValue(target.text) << '\t' << c.reader.WideValue(keyword.text) << '\n';
    return kOk;
}

int printLines(Context& c, const TStringList& lines)
{
    for (const auto& line : lines.entries())
        c.out << line.text << '\n';
    return kOk;
}

int showKeywords(Context& c)
{
    TStringList lines;
    c.reader.GetKeywords(lines, false);
    return printLines(c, lines);
}

int showAssociativeKeywords(Context& c)
{
    TStringList lines;
    c.reader.GetAKeywords(lines, false);
    return printLines(c, lines);
}

int showContextMap(Context& c)
{
    TStringList map;
    c.reader.GetContextMap(map);
    for (const auto& e : map.entries())
        c.out << e.object << '\t' << e.text << '\n';
    return kOk;
}

int showPopups(Context& c)
{
    const TTextPopupList& popups = c.reader.TextPopups();
    for (int i = 0; i < popups.Count(); ++i) {
        c.out << popups[i] << '\n';
        for (const auto& line : popups.Objects(i).entries())
            c.out << "  " << c.reader.WideValue(line.text) << '\n';
    }
    return kOk;
}

struct Option {
    const char* name;
    const char* argumentName; // null when the option takes no argument
    const char* help;
    int (*run)(Context&);
};

const Option kOptions[] = {
    {"--files", nullptr, "list every internal file: path, TAB, size in bytes", listFiles},
    {"--extract", "DIR", "write every internal file below DIR (\"\\\" becomes \"/\")", extractFiles},
    {"--system", nullptr, "the help file's metadata, one Name=value line each", showSystem},
    {"--windows", nullptr, "the window definitions: name, then its Name=value lines", showWindows},
    {"--toc", nullptr, "the contents entries: TABs for the level, name, target, image, type", showContents},
    {"--index", nullptr, "the index: target, TAB, keyword (parent TAB child below the top level)", showIndex},
    {"--keywords", nullptr, "keyword, TAB, path from the keyword tree", showKeywords},
    {"--akeywords", nullptr, "keyword, TAB, path from the associative keyword tree", showAssociativeKeywords},
    {"--contextmap", nullptr, "help context identifier, TAB, path", showContextMap},
    {"--popups", nullptr, "text popup identifiers, each followed by its text, indented", showPopups},
};

void printUsage(QTextStream& s)
{
    s << "usage: chminfo FILE OPTION\n\noptions:\n";
    for (const Option& o : kOptions) {
        QString left = QString::fromLatin1(o.name);
        if (o.argumentName)
            left += u' ' + QString::fromLatin1(o.argumentName);
        s << "  " << left.leftJustified(16) << ' ' << o.help << '\n';
    }
    s << "\nexit status: 0 done, 1 the help file does not open or what was asked for cannot be read,\n"
         "2 some internal file could not be read or written, 64 wrong arguments\n";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);

    if (args.size() == 1 && (args[0] == u"--help" || args[0] == u"-h")) {
        printUsage(out);
        return kOk;
    }
    const Option* option = nullptr;
    if (args.size() >= 2)
        for (const Option& o : kOptions)
            if (args[1] == QLatin1String(o.name))
                option = &o;
    const qsizetype expected = option && option->argumentName ? 3 : 2;
    if (!option || args.size() != expected) {
        if (args.size() >= 2 && !option)
            err << "chminfo: unknown option " << args[1] << '\n';
        printUsage(err);
        return kUsage;
    }

    TCHMReader reader;
    if (!reader.OpenFile(args[0])) {
        err << "chminfo: cannot open " << QuoteForLog(args[0]) << ": " << reader.ErrorMessage() << '\n';
        return kCannotRead;
    }
    Context context{args[0], expected == 3 ? args[2] : QString(), reader, out, err};
    // A damaged help file ends every command with a message, never an abort.
    int status = kCannotRead;
    try {
        status = option->run(context);
    } catch (const std::exception& e) {
        out.flush();
        err << "chminfo: " << QString::fromUtf8(e.what()) << '\n';
    } catch (...) {
        out.flush();
        err << "chminfo: " << QuoteForLog(args[0]) << " cannot be read\n";
    }
    out.flush();
    // What the readings cut or left out, so that a partial answer does not pass
    // for the whole one.
    for (const QString& note : reader.TakeNotes())
        err << "chminfo: " << note << '\n';
    err.flush();
    return status;
}
