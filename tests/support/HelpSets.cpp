/*
 * Builds help sets from chmcmd projects whose contents, index and pages are put together as text
 * by small helpers. Sitemap entries, merges, pages and links are concatenated into files, and each
 * project then goes through place, which builds it and copies the result under the help's own
 * name. BuildMergedHelpSet and BuildHelpShelf stop at the first build or copy that fails and
 * return empty, leaving any copies made before it in the folder. HrefsOf reads the links back out
 * of a built page.
 */
#include "support/HelpSets.h"

#include "support/Chmcmd.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>

namespace tarvel::test {

namespace {

// When local is empty the entry has no Local parameter. That is how the headings Tutorial,
// Reference and Again are written; their callers add the nested <UL> that follows them.
QByteArray item(const QByteArray& name, const QByteArray& local)
{
    QByteArray out = "<LI> <OBJECT type=\"text/sitemap\">\n\t<param name=\"Name\" value=\"" + name + "\">\n";
    if (!local.isEmpty())
        out += "\t<param name=\"Local\" value=\"" + local + "\">\n";
    return out + "\t</OBJECT>\n";
}

// A Merge entry has only the reference and no Name, and the reference keeps its case exactly as
// given.
QByteArray merge(const QByteArray& reference)
{
    return "<LI> <OBJECT type=\"text/sitemap\">\n\t<param name=\"Merge\" value=\"" + reference + "\">\n\t</OBJECT>\n";
}

// All arguments of these helpers go in unescaped, so they must hold no double quote or markup that
// is meant to stay text.
QByteArray sitemap(const QByteArray& items)
{
    return "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n<HTML><HEAD></HEAD><BODY>\n<UL>\n" + items
           + "</UL>\n</BODY></HTML>\n";
}

QByteArray page(const QByteArray& title, const QByteArray& body)
{
    return "<html><head><title>" + title + "</title></head><body>\n" + body + "\n</body></html>\n";
}

QByteArray link(const QByteArray& href, const QByteArray& text)
{
    return "<p><a href=\"" + href + "\">" + text + "</a></p>\n";
}

// Builds the project and copies the help into folder under name; false when
// chmcmd failed.
bool place(const ChmcmdProject& project, const QString& folder, const QString& name)
{
    const QString built = BuildChm(project);
    // BuildChm signals a failed build with an empty path.
    if (built.isEmpty())
        return false;
    const QString target = folder + u'/' + name;
    // The old copy is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(target);
    // The copy ends up with owner read and write only, whatever permissions it had before.
    return QFile::copy(built, target) && QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

// Every help starts out with toc.hhc as its contents and index.hhk as its index. Callers override
// contentsFile, and lessons clears indexFile.
ChmcmdProject helpProject(const QString& title, const QString& defaultTopic)
{
    ChmcmdProject p;
    p.title = title;
    p.defaultTopic = defaultTopic;
    p.contentsFile = QStringLiteral("toc.hhc");
    p.indexFile = QStringLiteral("index.hhk");
    return p;
}

} // namespace

QString BuildMergedHelpSet(const QString& folder)
{
    ChmcmdProject master = helpProject(QStringLiteral("Master Help"), QStringLiteral("intro.htm"));
    master.contentsFile = QStringLiteral("master.hhc");
    // The contents mixes the master's own pages with headings over merges. The merges name the
    // same help in different case (Reference.CHM and reference.chm), include one help that is
    // never built, and end with a Local that points into another help by address.
    master.files = {
        {QStringLiteral("master.hhc"),
         sitemap(item("Intro", "intro.htm") + item("Notes", "Tutorial/notes.htm") + item("Tutorial", {}) + "<UL>\n"
                 + merge("tutorial.chm::/tutorial.hhc") + "</UL>\n" + item("Reference", {}) + "<UL>\n"
                 + merge("Reference.CHM::/reference.hhc") + "</UL>\n" + merge("missing.chm::/missing.hhc")
                 + item("Again", {}) + "<UL>\n" + merge("reference.chm::/reference.hhc") + "</UL>\n"
                 + item("Function", "reference.chm::/api/func.htm"))},
        {QStringLiteral("index.hhk"), sitemap(item("Intro", "intro.htm") + item("Common", "intro.htm"))},
        {QStringLiteral("intro.htm"),
         page("Intro", link("ms-its:tutorial.chm::/start.htm", "tutorial")
                           + link("MS-ITS:Tutorial.CHM::/Start.htm#top", "tutorial, top")
                           + link("mk:@MSITStore:reference.chm::/api/func.htm", "reference")
                           + link("MK:@MSITSTORE:REFERENCE.CHM::/API/FUNC.HTM#Usage", "reference, usage")
                           + link("ms-its:lessons.chm::/lesson1.htm", "lessons")
                           + link("ms-its:missing.chm::/gone.htm", "missing")
                           + link("ms-its:master.chm::/Tutorial/notes.htm", "notes"))},
        {QStringLiteral("Tutorial/notes.htm"),
         page("Notes", link("../intro.htm", "intro") + link("ms-its:tutorial.chm::/start.htm", "tutorial"))},
    };
    ChmcmdProject tutorial = helpProject(QStringLiteral("Tutorial"), QStringLiteral("start.htm"));
    tutorial.contentsFile = QStringLiteral("tutorial.hhc");
    // tutorial merges lessons here, and lessons merges tutorial back, so the merges form a cycle.
    tutorial.files = {
        {QStringLiteral("tutorial.hhc"), sitemap(item("Start", "start.htm") + item("Lessons", {}) + "<UL>\n"
                                                 + merge("lessons.chm::/lessons.hhc") + "</UL>\n")},
        {QStringLiteral("index.hhk"), sitemap(item("Start", "start.htm") + item("Common", "start.htm"))},
        {QStringLiteral("start.htm"),
         page("Start", "<a name=\"top\"></a>\n" + link("ms-its:master.chm::/intro.htm", "master")
                           + link("mk:@MSITStore:lessons.chm::/lesson1.htm", "lessons")
                           + link("ms-its:tutorial.chm::/start.htm#top", "top")
                           + link("ms-its:reference.chm::/api/func.htm", "reference"))},
    };
    ChmcmdProject lessons = helpProject(QStringLiteral("Lessons"), QStringLiteral("lesson1.htm"));
    lessons.contentsFile = QStringLiteral("lessons.hhc");
    // lessons.chm has no index: indexFile is cleared and no index.hhk is among its files.
    lessons.indexFile.clear();
    lessons.files = {
        {QStringLiteral("lessons.hhc"),
         sitemap(item("Lesson 1", "lesson1.htm") + merge("tutorial.chm::/tutorial.hhc"))},
        {QStringLiteral("lesson1.htm"), page("Lesson 1", link("ms-its:TUTORIAL.CHM::/start.htm", "tutorial")
                                                             + link("ms-its:master.chm::/intro.htm", "master"))},
    };
    // Here the page is api/Func.htm with a capital F, while the links in master and tutorial write
    // api/func.htm.
    ChmcmdProject reference = helpProject(QStringLiteral("Reference"), QStringLiteral("api/Func.htm"));
    reference.contentsFile = QStringLiteral("reference.hhc");
    reference.files = {
        {QStringLiteral("reference.hhc"), sitemap(item("Functions", "api/Func.htm"))},
        {QStringLiteral("index.hhk"), sitemap(item("Func", "api/Func.htm") + item("common", "api/Func.htm"))},
        {QStringLiteral("api/Func.htm"),
         page("Func", "<a name=\"Usage\"></a>\n" + link("ms-its:master.chm::/intro.htm#x", "master"))},
    };
    // The || chain stops at the first failure, so only the helps before it are placed.
    if (!place(master, folder, QStringLiteral("master.chm")) || !place(tutorial, folder, QStringLiteral("tutorial.chm"))
        || !place(lessons, folder, QStringLiteral("lessons.chm"))
        || !place(reference, folder, QStringLiteral("reference.chm")))
        return QString();
    return folder + QStringLiteral("/master.chm");
}

QStringList BuildHelpShelf(const QString& folder)
{
    // links is a QByteArray because link builds it at run time; the other fields are literals.
    struct Help {
        const char* file;
        const char* title;
        const char* page;
        QByteArray links;
    };
    // The helps form the chain alpha to beta to gamma to delta and back to alpha. The links mix
    // ms-its: and mk:@MSITStore: forms and letter case.
    const Help helps[] = {
        {"alpha.chm", "Alpha Help", "a.htm",
         link("ms-its:beta.chm::/b.htm", "beta") + link("MK:@MSITStore:GAMMA.CHM::/Pages/G.htm#g", "gamma")},
        {"beta.chm", "Beta Help", "b.htm",
         link("ms-its:gamma.chm::/pages/g.htm", "gamma") + link("mk:@MSITStore:delta.chm::/d.htm", "delta")},
        {"gamma.chm", "Gamma Help", "Pages/G.htm", "<a name=\"g\"></a>\n" + link("ms-its:ALPHA.chm::/a.htm", "alpha")},
        {"delta.chm", "Delta Help", "d.htm",
         link("ms-its:alpha.chm::/a.htm", "alpha") + link("ms-its:nothere.chm::/x.htm", "not there")},
    };
    QStringList paths;
    for (const Help& h : helps) {
        // Each help's single page is its default topic and the only entry in both its contents and
        // its index.
        ChmcmdProject p = helpProject(QString::fromLatin1(h.title), QString::fromLatin1(h.page));
        p.files = {{QStringLiteral("toc.hhc"), sitemap(item(h.title, h.page))},
                   {QStringLiteral("index.hhk"), sitemap(item(h.title, h.page))},
                   {QString::fromLatin1(h.page), page(h.title, h.links)}};
        // Returning {} on a failure drops the paths gathered so far, so callers see either all
        // five paths or none.
        if (!place(p, folder, QString::fromLatin1(h.file)))
            return {};
        paths << folder + u'/' + QString::fromLatin1(h.file);
    }
    const QString broken = folder + QStringLiteral("/broken.chm");
    // broken.chm copies the first 200 bytes of paths.first(). It must come after the loop, because
    // alpha.chm has to be placed first.
    writeFile(broken, readFile(paths.first()).left(200));
    paths << broken;
    return paths;
}

QStringList HrefsOf(const QByteArray& page)
{
    // Static, so the pattern is compiled once. It matches only double-quoted href values, in lower
    // case, and keeps them as written with any fragment. For example, link("a.htm#x", "t") yields
    // "a.htm#x".
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    QStringList out;
    // The page is decoded as UTF-8 before matching.
    for (auto it = href.globalMatch(QString::fromUtf8(page)); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

} // namespace tarvel::test
