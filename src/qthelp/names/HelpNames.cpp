#include "qthelp/names/HelpNames.h"

#include "util/Paths.h"

namespace tarvel {

using namespace Qt::Literals::StringLiterals;

namespace {

// Length of the well-formed UTF-8 sequence that starts at bytes[i] and its code
// point, or 0 when the bytes there are not one (overlong forms, surrogates and
// values above U+10FFFF included).
int utf8Sequence(const QByteArray& bytes, qsizetype i, char32_t& codePoint)
{
    const auto b = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = b(i);
    int length;
    char32_t value;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (b(i + k) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return length;
}

// Bytes of consecutive percent escapes: as UTF-8 where they form UTF-8, since
// the pages' file names are stored as UTF-8; any other byte stands for the
// character with that code.
void appendEscapedBytes(QString& out, const QByteArray& bytes)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        char32_t codePoint = 0;
        const int length = utf8Sequence(bytes, i, codePoint);
        if (length > 0) {
            out.append(QString::fromUcs4(&codePoint, 1));
            i += length;
        } else {
            out.append(QChar(static_cast<unsigned char>(bytes[i])));
            ++i;
        }
    }
}

// Decodes "%" escapes (two characters after the "%"; fewer near the end; a blank
// when they are not hexadecimal) and turns every "\" into "/".
QString decodeTarget(const QString& s)
{
    QString out;
    out.reserve(s.size());
    QByteArray pending;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        if (c == u'%') {
            const qsizetype digits = std::min<qsizetype>(2, n - i - 1);
            int value = digits > 0 ? 0 : -1;
            for (qsizetype k = 0; k < digits && value >= 0; ++k) {
                const int h = HexDigitValue(s.at(i + 1 + k));
                value = h < 0 ? -1 : value * 16 + h;
            }
            if (value >= 0) {
                pending.append(static_cast<char>(value));
            } else {
                appendEscapedBytes(out, pending);
                pending.clear();
                out.append(u' ');
            }
            i += 1 + digits;
            continue;
        }
        appendEscapedBytes(out, pending);
        pending.clear();
        out.append(c == u'\\' ? QChar(u'/') : c);
        ++i;
    }
    appendEscapedBytes(out, pending);
    return out;
}

bool isSafeComponent(QStringView part)
{
    return !part.isEmpty() && part != u"." && part != u"..";
}

// Control characters (C0, DEL, C1) as "_": one character for one, so that a
// reference respelt to the stored name keeps its length.
QString withoutControls(QString text)
{
    for (QChar& c : text)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            c = u'_';
    return text;
}

} // namespace

QStringList SplitFilterAttributes(const QString& text)
{
    QStringList out;
    const QString all = TrimControls(text);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= all.size(); ++i) {
        if (i == all.size() || all.at(i) == u',' || all.at(i) == u';') {
            const QString item = TrimControls(all.mid(start, i - start));
            if (!item.isEmpty())
                out.append(item);
            start = i + 1;
        }
    }
    return out;
}

QString HelpNames::ApplyFileNameCase(const QString& text) const
{
    return m_lowercase ? LowerAscii(text) : text;
}

ProjectFile HelpNames::fileRule(const QString& chmPath) const
{
    ProjectFile f;
    // Inside the container ":" is an ordinary character of a name: "a:b.htm" must
    // not become "b.htm" and overwrite a file of that name.
    f.name = ApplyFileNameCase(ExtractFileName(chmPath, u"\\"));
    const qsizetype slash = chmPath.lastIndexOf(u'\\');
    // On Linux every folder level is separated by "/", or the files would not be found.
    f.folder = ApplyFileNameCase(slash < 0 ? QString() : chmPath.left(slash)).replace(u'\\', u'/');
    f.referenceText = f.folder.isEmpty() ? f.name : f.folder + u'/' + f.name;
    f.name = withoutControls(f.name);
    f.folder = withoutControls(f.folder);
    const qsizetype dot = f.name.lastIndexOf(u'.');
    f.extension = dot < 0 ? QString() : f.name.mid(dot);
    f.fileText = f.folder.isEmpty() ? f.name : f.folder + u'/' + f.name;
    // Mostly the two are one text: one string then serves both, in every list
    // that keeps them for each file of the help.
    if (f.fileText == f.referenceText)
        f.fileText = f.referenceText;

    if (f.name.isEmpty() || f.name.startsWith(u'#') || f.name.startsWith(u'$') || f.extension.isEmpty())
        return f;
    const QString ext = LowerAscii(f.extension);
    if (ext == u".txt"_s || ext == u".hhc"_s || ext == u".hhk"_s)
        return f;
    // A name whose folder levels are empty, "." or ".." would be written outside
    // the folder it is extracted into, or under a name the project cannot match.
    for (const QStringView part : QStringView(f.fileText).tokenize(u'/'))
        if (!isSafeComponent(part))
            return f;
    f.listed = true;
    return f;
}

void HelpNames::setFileList(const TStringList& files)
{
    m_listed.clear();
    m_listedNoCase.clear();
    for (int i = 0; i < files.Count(); ++i) {
        const ProjectFile f = fileRule(files[i]);
        if (!f.listed)
            continue;
        if (!m_listed.contains(f.fileText))
            m_listed.insert(f.fileText, i);
        // The first of names equal but for case wins; a name with control
        // characters is found by them, and by its stored spelling. A spelling
        // whose lower case is the file text itself is found in m_listed.
        for (const QString& spelling : {f.referenceText, f.fileText}) {
            QString key = LowerAscii(spelling);
            if (key != f.fileText && !m_listedNoCase.contains(key))
                m_listedNoCase.insert(std::move(key), {i, f.fileText});
        }
    }
}

QString HelpNames::listedSpelling(const QString& path) const
{
    if (const auto listed = m_listed.constFind(path); listed != m_listed.cend())
        return listed.key();
    // The first in list order of a file whose text is the lower case itself
    // and one that another spelling of it folds to.
    const QString key = LowerAscii(path);
    const auto lower = m_listed.constFind(key);
    const auto other = m_listedNoCase.constFind(key);
    if (other == m_listedNoCase.cend())
        return lower == m_listed.cend() ? QString() : lower.key();
    if (lower == m_listed.cend() || other->first < lower.value())
        return other->second;
    return lower.key();
}

QString HelpNames::finishRef(QString path, const QString& anchor, bool hasAnchor) const
{
    // Anchors are names inside a page, and pages keep their case when they are
    // rewritten: only the file part follows the case rule.
    path = ApplyFileNameCase(path);
    // A listed file's reference is the list's own string: the contents and
    // keywords of a help of many files then hold no copy of each name.
    if (const auto stored = m_listed.constFind(path); stored != m_listed.cend()) {
        path = stored.key();
    } else {
        // Every listed file lies below the help file's root: a leading "/" names
        // the root, and "." and ".." levels (sitemaps kept in a folder write
        // "../page.htm") cannot lead above it.
        QStringList levels;
        for (const QString& level : path.split(u'/')) {
            if (level == u".."_s) {
                if (!levels.isEmpty())
                    levels.removeLast();
            } else if (!level.isEmpty() && level != u"."_s) {
                levels << level;
            }
        }
        const QString listed = listedSpelling(levels.join(u'/'));
        if (!listed.isEmpty())
            path = listed;
    }
    return hasAnchor ? path + u'#' + anchor : path;
}

QString HelpNames::MakeHelpRef(const QString& path) const
{
    const qsizetype hash = path.indexOf(u'#');
    if (hash < 0)
        return finishRef(decodeTarget(path), QString(), false);
    return finishRef(decodeTarget(path.left(hash)), decodeTarget(path.mid(hash + 1)), true);
}

QString HelpNames::MakeHelpRef(const QString& path, const QString& utf8Path) const
{
    const QString ref = MakeHelpRef(path);
    if (utf8Path.isNull() || namesListedFile(ref))
        return ref;
    const QString utf8Ref = MakeHelpRef(utf8Path);
    return namesListedFile(utf8Ref) ? utf8Ref : ref;
}

QString HelpNames::makePathRef(const QString& path, const QString& utf8Path) const
{
    const QString ref = makePathRef(path);
    if (utf8Path.isNull() || namesListedFile(ref))
        return ref;
    const QString utf8Ref = makePathRef(utf8Path);
    return namesListedFile(utf8Ref) ? utf8Ref : ref;
}

QString HelpNames::makePathRef(const QString& path) const
{
    QString ref = path;
    ref.replace(u'\\', u'/');
    const qsizetype hash = ref.indexOf(u'#');
    ref = hash < 0 ? finishRef(ref, QString(), false) : finishRef(ref.left(hash), ref.mid(hash + 1), true);
    // A default topic written as a URL ("page%201.html") names its file only
    // once its escapes are decoded.
    const QString file = ref.left(ref.indexOf(u'#'));
    if (!m_listed.contains(file)) {
        const QString decoded = MakeHelpRef(path);
        if (m_listed.contains(decoded.left(decoded.indexOf(u'#'))))
            return decoded;
    }
    return ref;
}

} // namespace tarvel
