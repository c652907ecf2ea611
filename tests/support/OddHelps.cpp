/*
 * Builds crafted help files with WriteChm from files held in memory. CutShortChm then cuts off the
 * tail of the written bytes, and EndlessDirectoryChm overwrites two fields it finds after the ITSP
 * signature. Each #SYSTEM file starts with a version word, followed by records that each hold a
 * 16-bit code, a 16-bit length and the data. The sitemaps here use lower-case tags, with one entry
 * per line.
 */
#include "support/OddHelps.h"

#include "support/ChmWriter.h"
#include "support/KeywordTreeBytes.h"

namespace tarvel::test {

namespace {

// A "#SYSTEM" record with a string (zero-terminated, as help compilers write it).
QByteArray stringRecord(quint32 code, const QByteArray& text)
{
    QByteArray b;
    putU16(b, code);
    // The length counts the terminating zero: "main" gives 5.
    putU16(b, quint32(text.size() + 1));
    return b + text + '\0';
}

QByteArray sitemapEntry(const QByteArray& name, const QByteArray& local)
{
    return "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" + name
           + "\"><param name=\"Local\" value=\"" + local + "\"></object>\n";
}

QByteArray sitemap(const QByteArray& entries)
{
    return "<html><body><ul>\n" + entries + "</ul></body></html>\n";
}

} // namespace

QByteArray OlderSystemChm()
{
    QByteArray system;
    // The leading word is the #SYSTEM version: 2 here, 3 in CaseKeywordsChm.
    putU32(system, 2);
    // The locale record of an older compiler: LCID, four flags, eight more bytes.
    putU16(system, 4);
    // 28 is the length of the data that follows: five 4-byte words plus eight bytes.
    putU16(system, 28);
    putU32(system, 0x0419);
    putU32(system, 0);
    putU32(system, 1);
    putU32(system, 1);
    putU32(system, 0);
    system += QByteArray(8, '\x11');
    system += stringRecord(3, "SAS.\xCF\xEB\xE0\xED\xE5\xF2\xE0"); // "SAS.Планета" in code page 1251
    system += stringRecord(2, "Topic10.htm");
    system += stringRecord(5, "main");
    ChmWriterOptions options;
    // The container is given the same LCID as the locale record, so the two agree.
    options.lcid = 0x0419;
    return WriteChm({{"#SYSTEM", system},
                     {"Topic10.htm", "<html><head><title>Topic 10</title></head><body>x</body></html>"},
                     {"toc.hhc", sitemap(sitemapEntry("Topic 10", "Topic10.htm"))}},
                    options);
}

QByteArray CaseKeywordsChm()
{
    // Topic 0 resolves to options.htm and topic 1 to plain.htm; the keyword tree below uses these
    // numbers.
    const KeywordLookupFiles lookup = lookupFor({"options.htm", "plain.htm"});
    // The last entry writes Options.htm with a capital O. So -t and -T differ in the keyword's
    // case and also in the case of their paths.
    const QByteArray index = sitemap(sitemapEntry("-a command-line option", "options.htm#a")
                                     + sitemapEntry("-A command-line option", "options.htm#A")
                                     + sitemapEntry("-t command-line option", "options.htm")
                                     + sitemapEntry("-T command-line option", "Options.htm"));
    QByteArray system;
    putU32(system, 3);
    system += stringRecord(3, "Case keywords");
    system += stringRecord(2, "options.htm");
    return WriteChm({{"#SYSTEM", system},
                     {"#URLSTR", lookup.urlstr},
                     {"#URLTBL", lookup.urltbl},
                     {"#TOPICS", lookup.topics},
                     {"$WWAssociativeLinks/BTree", tree({{{"IDH_A", {0}}, {"IDH_B", {0}}, {"IDH_PLAIN", {1}}}})},
                     {"options.htm", "<html><head><title>Options</title></head><body><a name=a>a</a><a name=A>A</a>"
                                     "</body></html>"},
                     {"plain.htm", "<html><head><title>Plain page</title></head><body>p</body></html>"},
                     {"toc.hhc", sitemap(sitemapEntry("Options", "options.htm") + sitemapEntry("Plain", "plain.htm"))},
                     {"index.hhk", index}});
}

QByteArray DottedNamesChm()
{
    ChmWriterOptions options;
    // Sorting is off, so the files stay in the order listed here, and the two names that come to
    // c.htm appear in a known order.
    options.sortDirectory = false;
    const QByteArray page = "<html><head><title>Page</title></head><body>p</body></html>";
    return WriteChm({{"toc.hhc", sitemap(sitemapEntry("B", "b.htm") + sitemapEntry("Dot", "dot.htm")
                                         + sitemapEntry("C", "c.htm") + sitemapEntry("Up", "../up.htm"))},
                     {"c.htm", "<p>the real c</p>"},
                     {"a/../b.htm", page},
                     {"./dot.htm", page},
                     {"../up.htm", page},
                     {"x/..", page},
                     {"..", page},
                     {".", page},
                     {"d/../c.htm", "<p>another c</p>"}},
                    options);
}

QByteArray CutShortChm(int pages, int cut)
{
    QByteArray toc;
    QByteArray index;
    QList<ChmWriterFile> files;
    for (int i = 0; i < pages; ++i) {
        // Names are padded to three digits (p000.htm, p001.htm, ...) so they sort in numeric order
        // up to 999. After that rightJustified does not truncate, and the names grow to four
        // digits.
        const QByteArray name = QByteArray("p") + QByteArray::number(i).rightJustified(3, '0') + ".htm";
        toc += sitemapEntry("Page " + QByteArray::number(i), name);
        index += sitemapEntry("Keyword " + QByteArray::number(i), name);
        files.append({QString::fromLatin1(name), "<html><head><title>" + name + "</title></head><body>"
                                                     + QByteArray(100, 'x') + "</body></html>"});
    }
    // Prepending index and then toc puts toc.hhc first, index.hhk second and the pages after them
    // in the list given to WriteChm.
    files.prepend({"index.hhk", sitemap(index)});
    files.prepend({"toc.hhc", sitemap(toc)});
    ChmWriterOptions options;
    options.sortDirectory = false;
    QByteArray bytes = WriteChm(files, options);
    // chop removes cut bytes from the end; a cut at least as large as the file leaves nothing.
    bytes.chop(cut);
    return bytes;
}

QByteArray EndlessDirectoryChm()
{
    QByteArray bytes = WriteChm({{"a.htm", "<p>a</p>"}, {"b.htm", "<p>b</p>"}});
    // indexOf finds the first ITSP, and the offsets below count from that signature.
    const qsizetype itsp = bytes.indexOf("ITSP");
    QByteArray chunkSize;
    putU32(chunkSize, 22);
    // The 4-byte field at 0x10 becomes 22 and the one at 0x2C becomes all ones (4,294,967,295),
    // making up the claim of that many 22-byte chunks.
    bytes.replace(itsp + 0x10, 4, chunkSize);
    bytes.replace(itsp + 0x2C, 4, QByteArray(4, '\xFF'));
    return bytes;
}

} // namespace tarvel::test
