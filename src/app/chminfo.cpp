// chminfo: shows what a compiled help file holds, for users debugging a help file.
//
//   chminfo FILE --files          one line per internal file: path TAB size
//   chminfo FILE --extract DIR    writes every internal file below DIR
//
// Each option is one entry of the table below; a new inspection is a new entry.

#include "chm/CHMReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

using namespace tarvel;

namespace {

// Exit statuses.
constexpr int kOk = 0;
constexpr int kCannotOpen = 1;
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
    for (int i = 0; i < files.Count(); ++i) {
        const QString internal = files[i];
        const QString relative = extractionPath(internal);
        if (relative.isEmpty()) {
            c.err << "chminfo: not extracted, the name leads outside the folder: " << internal << '\n';
            ++failures;
            continue;
        }
        QByteArray bytes;
        try {
            bytes = c.reader.GetFile(internal);
        } catch (const std::exception& e) {
            c.err << "chminfo: " << QString::fromUtf8(e.what()) << '\n';
            ++failures;
            continue;
        }
        const QString path = target.filePath(relative);
        QFile f(path);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !f.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || f.write(bytes) != bytes.size()) {
            c.err << "chminfo: cannot write " << path << ": " << f.errorString() << '\n';
            ++failures;
        }
    }
    c.err.flush();
    return failures == 0 ? kOk : kSomeFilesFailed;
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
    s << "\nexit status: 0 done, 1 the help file does not open, 2 some internal file could not be\n"
         "read or written, 64 wrong arguments\n";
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
        err << "chminfo: " << reader.ErrorMessage() << '\n';
        return kCannotOpen;
    }
    Context context{args[0], expected == 3 ? args[2] : QString(), reader, out, err};
    const int status = option->run(context);
    out.flush();
    return status;
}
