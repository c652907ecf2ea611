// A Zeal docset as an output target: the files go below
// Contents/Resources/Documents of a folder staged beside the output; after
// them come a page of the contents (Zeal shows no contents tree of its own),
// the search index Contents/Resources/docSet.dsidx, Contents/Info.plist and
// meta.json. The folder is put in place whole as the run's last act.

#include "qthelp/output/DocsetTarget.h"

#include "qthelp/output/OutputTarget.h"
#include "qthelp/output/SqliteStatement.h"
#include "qthelp/output/StagedOutput.h"
#include "util/LogQuote.h"
#include "util/Paths.h"
#include "util/XmlWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QUrl>

#include <sqlite3.h>

#include <optional>

namespace tarvel {

namespace {

// The longest platform family, in characters.
constexpr qsizetype kMaxFamily = 16;

// Text without the characters XML 1.0 cannot hold, escaped for an element.
QString xmlText(const QString& text)
{
    // Drops every character below 0x20 except tab, LF and CR, and drops U+FFFE and U+FFFF. The
    // escape then turns &, <, > and " into entities so the result can stand between tags of the
    // plist.
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 || u == u'\t' || u == u'\n' || u == u'\r')
            if (u != 0xFFFE && u != 0xFFFF)
                clean += c;
    }
    return clean.toHtmlEscaped();
}

// ASCII letters and digits of text, lower-cased, other runs as one '-'.
QString asciiWords(const QString& text)
{
    // Example: "Qt 6 Help!" gives "qt-6-help". "Q" is lower-cased, each blank adds one '-', and
    // the '-' added for "!" is chopped at the end. Non-word characters before the first word add
    // nothing, because out is still empty then.
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
            out += c;
        else if (u >= u'A' && u <= u'Z')
            out += QChar(u + (u'a' - u'A'));
        else if (!out.isEmpty() && !out.endsWith(u'-'))
            out += u'-';
    }
    // A run of other characters adds only one '-', so the result never begins with '-', never ends
    // with it, and never holds two in a row.
    while (out.endsWith(u'-'))
        out.chop(1);
    return out;
}

// Writes bytes to path through QSaveFile: a short write or a failed commit is a failure, with
// QSaveFile's error text in *why.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* why)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *why = file.errorString();
        return false;
    }
    return true;
}

} // namespace

// The name is meant to be unique and the family short. An empty title or namespace still yields a
// family, and a title with no ASCII words still yields a name.
DocsetNames MakeDocsetNames(const QString& nameSpace, const QString& title)
{
    DocsetNames names;
    const QString words = asciiWords(title);
    // The family is typed before a search ("family:"): whole words, short.
    const auto family = [](const QString& text) {
        QString out;
        for (const QString& word : asciiWords(text).split(u'-', Qt::SkipEmptyParts)) {
            // Whole words are joined without a separator until the next one would pass 16
            // characters. Example: "Qt Widgets Reference" gives "qt" + "widgets" = "qtwidgets"
            // (9), and "reference" would make 18, so the loop stops there.
            if (!out.isEmpty() && out.size() + word.size() > kMaxFamily)
                break;
            out += word;
        }
        // Only a first word longer than kMaxFamily reaches this cut, since later words are refused
        // whole.
        return out.left(kMaxFamily);
    };
    names.family = family(title);
    // If the title has no ASCII words, the last dot-separated part of the namespace is tried, e.g.
    // "docs" from "org.example.docs". Failing that, the family is "help".
    if (names.family.isEmpty())
        names.family = family(nameSpace.section(u'.', -1));
    if (names.family.isEmpty())
        names.family = QStringLiteral("help");
    // Unique by namespace and title: Zeal replaces a docset by any other of
    // the same name. A title that is not all ASCII words gets a short hash of
    // its own, so that two titles in other scripts do not meet.
    QString name = asciiWords(nameSpace).replace(u'-', u'.');
    // Example: namespace "org.qt-project.qtdoc" and title "Qt Guide" give
    // "org.qt.project.qtdoc_qt-guide". The namespace's separators become dots; the title keeps its
    // hyphens.
    if (!words.isEmpty())
        name += (name.isEmpty() ? QString() : QStringLiteral("_")) + words;
    bool ascii = true;
    for (const QChar c : title)
        ascii = ascii && c.unicode() < 0x80;
    // A title with any character at or above 0x80, or with no ASCII words, adds the first 8 hex
    // digits of the SHA-1 of namespace, newline and title.
    if (words.isEmpty() || !ascii) {
        const QByteArray hash =
            QCryptographicHash::hash((nameSpace + u'\n' + title).toUtf8(), QCryptographicHash::Sha1).toHex();
        name += (name.isEmpty() ? QString() : QStringLiteral("_")) + QString::fromLatin1(hash.left(8));
    }
    names.name = name;
    return names;
}

QString DocsetPath(const QString& ref)
{
    const qsizetype hash = ref.indexOf(u'#');
    // Only the part before the first '#' is the file. Whatever follows it, further '#' included,
    // is kept as the anchor.
    QString file = ref.left(hash < 0 ? ref.size() : hash);
    // Zeal reads its path as an address: these would end the file's name.
    file.replace(u'%', QStringLiteral("%25")).replace(u'#', QStringLiteral("%23")).replace(u'?', QStringLiteral("%3F"));
    // "%" is replaced first, so the "%23" and "%3F" added after it are not escaped again. Example:
    // "what?.html#top" gives "what%3F.html#top", with the anchor unchanged.
    return hash < 0 ? file : file + ref.mid(hash);
}

// The candidates are all lower case, and they are compared with the lower-cased file list. If
// "Tarvel-Contents.html" is listed, "tarvel-contents-2.html" is tried next, and so on.
QString DocsetContentsPageName(const QStringList& files)
{
    QSet<QString> taken;
    for (const QString& file : files)
        taken.insert(file.toLower());
    QString name = QStringLiteral("tarvel-contents.html");
    for (int n = 2; taken.contains(name); ++n)
        name = QStringLiteral("tarvel-contents-%1.html").arg(n);
    return name;
}

std::vector<DocsetEntry> DocsetEntries(const HelpProject& project)
{
    // A reference counts only when its file part matches a project file exactly. With no '#',
    // left(-1) yields the whole reference.
    const QSet<QString> files(project.files().cbegin(), project.files().cend());
    const auto leadsToFile = [&files](const QString& ref) {
        return !ref.isEmpty() && files.contains(ref.left(ref.indexOf(u'#')));
    };
    std::vector<DocsetEntry> entries;
    // Contents entries: a title that repeats is named with its parent's.
    const std::vector<ProjectContentsEntry>& contents = project.contents();
    QHash<QString, int> titles;
    for (const ProjectContentsEntry& entry : contents)
        ++titles[XmlReadBack(entry.title, true).trimmed()];
    std::vector<QString> parents; // the titles of the entries above, by depth
    for (const ProjectContentsEntry& entry : contents) {
        const QString title = XmlReadBack(entry.title, true).trimmed();
        // Cutting parents to the entry's depth leaves the parent on top. Example: "Overview" at
        // depth 2 under "Widgets" at depth 1 becomes "Widgets › Overview". A skipped level pads
        // with empty titles, and an empty parent leaves the title alone.
        parents.resize(size_t(std::max(entry.depth, 0)));
        QString name = title;
        if (titles.value(title) > 1 && !parents.empty() && !parents.back().isEmpty())
            name = parents.back() + QStringLiteral(" \u203A ") + title;
        // Every entry is pushed, even one left out of the index, so that the entries below it
        // still find their parent's title.
        parents.push_back(title);
        const QString ref = XmlReadBack(entry.ref, true);
        if (!name.isEmpty() && leadsToFile(ref))
            entries.push_back({name, QStringLiteral("Guide"), DocsetPath(ref)});
    }
    // Index keywords; identifiers are not looked for by name.
    for (const ProjectKeyword& keyword : project.keywords()) {
        // Keywords flagged as identifiers are skipped; only the others become "Keyword" rows.
        if (keyword.identifier)
            continue;
        const QString name = XmlReadBack(keyword.text, true).trimmed();
        const QString ref = XmlReadBack(keyword.ref, true);
        if (!name.isEmpty() && leadsToFile(ref))
            entries.push_back({name, QStringLiteral("Keyword"), DocsetPath(ref)});
    }
    return entries;
}

QByteArray DocsetContentsPage(const HelpProject& project)
{
    const auto href = [](const QString& ref) {
        const qsizetype hash = ref.indexOf(u'#');
        // The file part keeps "/" and has the rest percent-encoded; the anchor is encoded whole.
        // Example: "a b.html#x y" gives "a%20b.html#x%20y".
        QByteArray out = QUrl::toPercentEncoding(ref.left(hash < 0 ? ref.size() : hash), "/");
        if (hash >= 0)
            out += '#' + QUrl::toPercentEncoding(ref.mid(hash + 1));
        return QString::fromLatin1(out).toHtmlEscaped();
    };
    const QString title = XmlReadBack(project.title(), true).trimmed();
    QString page = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\" />\n<title>%1</title>\n"
                                  "</head>\n<body>\n<h1>%1</h1>\n")
                       .arg(title.toHtmlEscaped());
    // The default topic first; else the first entry that leads somewhere.
    QString first = project.defaultTopicRef();
    for (const ProjectContentsEntry& entry : project.contents())
        if (first.isEmpty() && !entry.ref.isEmpty())
            first = XmlReadBack(entry.ref, true);
    if (!first.isEmpty())
        page += QStringLiteral("<p><a href=\"%1\">%2</a></p>\n").arg(href(first), title.toHtmlEscaped());
    // Nested lists; a deeper entry opens a list inside the one before it.
    int open = 0; // lists open
    for (const ProjectContentsEntry& entry : project.contents()) {
        // open counts the <ul> elements now open, and an entry at depth d needs d+1. Example:
        // depths 0,1,1,0 give A with a nested list of B and C, then D at the top. The </li> of A
        // is closed only when D arrives.
        const int depth = std::max(entry.depth, 0);
        while (open > depth + 1) {
            page += QStringLiteral("</li>\n</ul>\n");
            --open;
        }
        if (open == depth + 1)
            page += QStringLiteral("</li>\n");
        // A level skipped (a broken tree) opens as many lists as it takes.
        while (open < depth + 1) {
            page += open == 0 ? QStringLiteral("<ul>\n") : QStringLiteral("\n<ul>\n");
            // Each level opened in between holds an empty <li> to carry the list below it. Depth 0
            // followed by depth 2 thus yields <ul><li>…<ul><li><ul><li>.
            if (open < depth)
                page += QStringLiteral("<li>");
            ++open;
        }
        const QString text = XmlReadBack(entry.title, true).toHtmlEscaped();
        const QString ref = XmlReadBack(entry.ref, true);
        page += ref.isEmpty() ? QStringLiteral("<li>%1").arg(text)
                              : QStringLiteral("<li><a href=\"%1\">%2</a>").arg(href(ref), text);
    }
    // Closes every list still open after the last entry, so the page is balanced even when the
    // contents end deep.
    while (open > 0) {
        page += QStringLiteral("</li>\n</ul>\n");
        --open;
    }
    page += QStringLiteral("</body>\n</html>\n");
    return page.toUtf8();
}

bool WriteDocsetIndex(const QString& path, const std::vector<DocsetEntry>& entries, OutputCounts* rows, QString* why)
{
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    // SQLITE_OPEN_NOFOLLOW refuses a path that is a symbolic link.
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        nullptr)
        != SQLITE_OK) {
        *why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        return false;
    }
    const auto exec = [&](const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
            return true;
        *why = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        return false;
    };
    // The CREATE statements fail if the file already holds the table. Journal and sync are
    // switched off, and every insert goes into one transaction.
    bool ok = exec("PRAGMA journal_mode=OFF") && exec("PRAGMA synchronous=OFF")
              && exec("CREATE TABLE searchIndex(id INTEGER PRIMARY KEY, name TEXT, type TEXT, path TEXT)")
              && exec("CREATE UNIQUE INDEX anchor ON searchIndex (name, type, path)") && exec("BEGIN");
    *rows = {};
    if (ok) {
        // Finalized before the connection closes.
        SqliteStatement insert;
        ok = insert.prepare(db, "INSERT OR IGNORE INTO searchIndex(name, type, path) VALUES (?, ?, ?)", why);
        for (size_t i = 0; ok && i < entries.size(); ++i) {
            insert.bind(0, entries[i].name);
            insert.bind(1, entries[i].type);
            insert.bind(2, entries[i].path);
            ok = insert.run(why);
            // The unique index on (name, type, path) makes INSERT OR IGNORE skip a repeat row.
            // sqlite3_changes is then 0, so the row is not counted twice.
            if (ok && sqlite3_changes(db) > 0)
                ++(entries[i].type == u"Guide" ? rows->contents : rows->keywords);
        }
    }
    // COMMIT runs only when every step succeeded. Otherwise the open transaction ends with the
    // close below and nothing is kept.
    ok = ok && exec("COMMIT");
    // A failed close replaces *why only when nothing failed before it, so the first error's text
    // is kept.
    if (sqlite3_close(db) != SQLITE_OK && ok) {
        *why = QStringLiteral("the index could not be closed");
        ok = false;
    }
    return ok;
}

QByteArray DocsetInfoPlist(const DocsetNames& names, const QString& title, const QString& indexPage)
{
    const auto entry = [](const char* key, const QString& value) {
        // Keys are fixed ASCII; only the values pass through xmlText.
        return QStringLiteral("\t<key>%1</key>\n\t<string>%2</string>\n").arg(QLatin1String(key), xmlText(value));
    };
    QString plist = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                   "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                   "<plist version=\"1.0\">\n<dict>\n");
    plist += entry("CFBundleIdentifier", names.name);
    plist += entry("CFBundleName", title);
    plist += entry("DocSetPlatformFamily", names.family);
    plist += entry("DashDocSetFamily", QStringLiteral("dashtoc"));
    // The contents page is named relative to Documents, where writeProject puts it.
    plist += entry("dashIndexFilePath", indexPage);
    // Every docset is served from one origin: a help's scripts could read the others.
    plist += QStringLiteral("\t<key>isJavaScriptEnabled</key>\n\t<false/>\n");
    plist += QStringLiteral("</dict>\n</plist>\n");
    return plist.toUtf8();
}

QByteArray DocsetMetaJson(const DocsetNames& names, const QString& title)
{
    QJsonObject meta;
    meta.insert(QStringLiteral("name"), names.name);
    meta.insert(QStringLiteral("title"), title);
    // Holds only the name and the title.
    return QJsonDocument(meta).toJson();
}

namespace {

// The docset's files below its documents, named in error lines by the docset
// and the file's name in it, not by the hidden folder they are staged in.
class DocsetSink : public FolderSink {
public:
    DocsetSink(const QString& documents, QString output) : FolderSink(documents), m_output(std::move(output)) {}

    // Names the final output path instead of the staging folder's path.
    QString failureLine(const QString& name, const QString& why) const override
    {
        return QStringLiteral("Cannot write the docset \"%1\" (at \"%2\"): %3")
            .arg(QuoteForLog(m_output), QuoteForLog(name), why);
    }

private:
    QString m_output;
};

class DocsetTarget : public OutputTarget {
public:
    DocsetTarget(const OutputPlace& place, OutputHost& host)
        : m_host(host), m_output(place.path, host, OutputShape::Folder)
    {
    }

    // Steps run in order: prepare the staging area, make the Documents folder, then build the
    // sink. A failure at any step stops open and leaves m_sink empty.
    bool open(const QtHelpProjectHead& head) override
    {
        m_head = head;
        if (!m_output.prepare())
            return false;
        const QString documents = m_output.temporaryPath() + QStringLiteral("/Contents/Resources/Documents");
        if (!QDir().mkpath(documents)) {
            m_host.error(writeLine(QStringLiteral("the folder \"%1\" cannot be made").arg(documents)));
            return false;
        }
        m_sink.emplace(documents, m_output.path());
        m_host.report(QStringLiteral("Write the docset %1").arg(ExtractFileName(m_output.path())));
        return true;
    }

    // Dereferences m_sink, so it may be called only after open has returned true.
    std::vector<FileSink*> sinks() override { return {&*m_sink}; }

    // Writes the contents page, then the index, then Info.plist, then meta.json. The first failure
    // skips the rest, and the error line names that file with its reason.
    bool writeProject(const HelpProject& project) override
    {
        const QString top = m_output.temporaryPath();
        const QString resources = top + QStringLiteral("/Contents/Resources");
        const QString title = XmlReadBack(project.title(), true).trimmed();
        // An empty title falls back to the output's base name. That name is shown, hashed into the
        // docset name, and written into Info.plist and meta.json.
        const QString shownTitle = title.isEmpty() ? ExtractFileBaseName(m_output.path()) : title;
        const DocsetNames names = MakeDocsetNames(m_head.nameSpace, shownTitle);
        const QString indexPage = DocsetContentsPageName(project.files());
        const std::vector<DocsetEntry> entries = DocsetEntries(project);
        OutputCounts rows;
        QString why;
        QString failed;
        if (!writeWhole(resources + QStringLiteral("/Documents/") + indexPage, DocsetContentsPage(project), &why))
            failed = indexPage;
        else if (!WriteDocsetIndex(resources + QStringLiteral("/docSet.dsidx"), entries, &rows, &why))
            failed = QStringLiteral("docSet.dsidx");
        else if (!writeWhole(top + QStringLiteral("/Contents/Info.plist"),
                             DocsetInfoPlist(names, shownTitle, indexPage), &why))
            failed = QStringLiteral("Info.plist");
        else if (!writeWhole(top + QStringLiteral("/meta.json"), DocsetMetaJson(names, shownTitle), &why))
            failed = QStringLiteral("meta.json");
        if (!failed.isEmpty()) {
            m_host.error(writeLine(QStringLiteral("%1: %2").arg(failed, why)));
            return false;
        }
        // Counts are kept only after every write succeeded; the file count is the project's listed
        // files.
        m_counts = rows;
        m_counts.files = project.files().size();
        return true;
    }

    OutputCounts counts() const override { return m_counts; }

    bool finish() override
    {
        // Only reports the counts. The folder moves into place in commit.
        m_host.report(OutputWrittenLine(QStringLiteral("Docset"), m_counts));
        return true;
    }

    bool commit() override { return m_output.commit(RunStage::Writing); }

    // Releases the sink, then calls discard on the staged output.
    void abort() override
    {
        m_sink.reset();
        m_output.discard();
    }

    bool committed() const override { return m_output.committed(); }

    // Destroying the target always runs abort, whether or not commit ran.
    ~DocsetTarget() override { abort(); }

private:
    QString writeLine(const QString& why) const
    {
        return QStringLiteral("Cannot write the docset \"%1\": %2").arg(m_output.path(), why);
    }

    OutputHost& m_host;
    StagedOutput m_output;
    QtHelpProjectHead m_head;
    std::optional<DocsetSink> m_sink;
    OutputCounts m_counts;
};

} // namespace

std::unique_ptr<OutputTarget> MakeDocsetTarget(const OutputPlace& place, OutputHost& host)
{
    return std::make_unique<DocsetTarget>(place, host);
}

} // namespace tarvel
