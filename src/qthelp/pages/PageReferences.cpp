#include "qthelp/pages/PageReferences.h"

#include "qthelp/pages/PageDrawingRepairs.h"

#include "util/StringList.h"

#include <QVarLengthArray>

#include <algorithm>

namespace tarvel {

using namespace Qt::Literals::StringLiterals;

namespace {

// One character of a decoded path level and where it is written: a plain
// character, or one or more "%XX" escapes (a UTF-8 sequence, or one other byte).
struct Piece {
    qsizetype rawBegin;
    qsizetype rawEnd;
    char16_t units[2]; // a character is one UTF-16 unit or a surrogate pair
    qsizetype size;
    bool escaped;

    QStringView decoded() const { return QStringView(units, size); }
};

Piece makePiece(qsizetype rawBegin, qsizetype rawEnd, QStringView decoded, bool escaped)
{
    Piece p{rawBegin, rawEnd, {0, 0}, std::min<qsizetype>(decoded.size(), 2), escaped};
    for (qsizetype k = 0; k < p.size; ++k)
        p.units[k] = decoded[k].unicode();
    return p;
}

int utf8Length(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Pieces of raw[from, to). Escaped bytes read as UTF-8 where they form UTF-8,
// because the help's file names are stored as UTF-8; any other byte stands for
// the character with that code.
std::vector<Piece> decodeLevel(QStringView raw, qsizetype from, qsizetype to)
{
    std::vector<Piece> pieces;
    qsizetype i = from;
    auto escapedByte = [&](qsizetype at) -> int {
        if (at + 2 >= to || raw[at] != u'%')
            return -1;
        const int hi = HexDigitValue(raw[at + 1]);
        const int lo = HexDigitValue(raw[at + 2]);
        return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
    };
    while (i < to) {
        const int first = escapedByte(i);
        if (first < 0) {
            pieces.push_back(makePiece(i, i + 1, raw.mid(i, 1), false));
            ++i;
            continue;
        }
        const int length = utf8Length(static_cast<unsigned char>(first));
        if (length > 0) {
            QByteArray bytes(1, static_cast<char>(first));
            qsizetype j = i + 3;
            while (bytes.size() < length) {
                const int next = escapedByte(j);
                if (next < 0 || (next & 0xC0) != 0x80)
                    break;
                bytes.append(static_cast<char>(next));
                j += 3;
            }
            if (bytes.size() == length) {
                const QString text = QString::fromUtf8(bytes);
                // One character of up to four bytes: at most a surrogate pair.
                if (!text.contains(QChar::ReplacementCharacter) && text.size() <= 2) {
                    pieces.push_back(makePiece(i, j, text, true));
                    i = j;
                    continue;
                }
            }
        }
        const char16_t byte = static_cast<char16_t>(first);
        pieces.push_back(makePiece(i, i + 3, QStringView(&byte, 1), true));
        i += 3;
    }
    return pieces;
}

// The decoded text of raw[from, to): the text itself when nothing is escaped.
QString decodedLevel(QStringView raw, qsizetype from, qsizetype to)
{
    const QStringView level = raw.mid(from, to - from);
    if (!level.contains(u'%'))
        return level.toString();
    QString s;
    for (const Piece& p : decodeLevel(raw, from, to))
        s += p.decoded();
    return s;
}

bool isSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

// A scheme ("http:", "mailto:", "ms-its:", "C:") or a network path ("//host").
bool hasScheme(QStringView ref)
{
    if (ref.size() >= 2 && isSeparator(ref[0]) && isSeparator(ref[1]))
        return true;
    for (qsizetype i = 0; i < ref.size(); ++i) {
        const QChar c = ref[i];
        if (c == u':')
            return i > 0;
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!letter && (i == 0 || !((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.')))
            return false;
    }
    return false;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

struct Level {
    QString decoded;
    int written; // index of the written level, -1 for a level of the base
};

struct Parsed {
    qsizetype pathBegin = 0;
    qsizetype pathEnd = 0;
    std::vector<std::pair<qsizetype, qsizetype>> written; // ranges of the written levels
    std::vector<Level> resolved;
    bool usable = false;
    bool plain = false; // the path holds no escape and no "\\": each level is written as it reads
};

// Where ref lies without the blanks around it: [first, end).
std::pair<qsizetype, qsizetype> withoutBlanks(QStringView ref)
{
    qsizetype b = 0;
    qsizetype e = ref.size();
    while (b < e && isBlank(ref[b]))
        ++b;
    while (e > b && isBlank(ref[e - 1]))
        --e;
    return {b, e};
}

Parsed parse(const QStringList& base, QStringView ref)
{
    Parsed p;
    const auto [b, e] = withoutBlanks(ref);
    const QStringView core = ref.mid(b, e - b);
    if (core.isEmpty() || hasScheme(core))
        return p;
    qsizetype pathEnd = b;
    while (pathEnd < e && ref[pathEnd] != u'?' && ref[pathEnd] != u'#')
        ++pathEnd;
    if (pathEnd == b)
        return p; // "#anchor" or "?query" names the page itself
    p.pathBegin = b;
    p.pathEnd = pathEnd;
    const QStringView path = ref.mid(b, pathEnd - b);
    p.plain = !path.contains(u'%') && !path.contains(u'\\');
    if (!isSeparator(ref[b]))
        for (const QString& level : base)
            p.resolved.push_back({level, -1});
    qsizetype start = b;
    for (qsizetype i = b; i <= pathEnd; ++i) {
        if (i < pathEnd && !isSeparator(ref[i]))
            continue;
        const QString level = decodedLevel(ref, start, i);
        if (level == u".."_s) {
            if (!p.resolved.empty())
                p.resolved.pop_back();
        } else if (!level.isEmpty() && level != u"."_s) {
            p.resolved.push_back({level, static_cast<int>(p.written.size())});
        }
        p.written.emplace_back(start, i);
        start = i + 1;
    }
    p.usable = !p.resolved.empty();
    return p;
}

// Most references are plain: no scheme, no escape, no "\\". Such a reference
// is repaired here without copying its levels: its resolved path, levels joined
// by "/", goes into `joined`, and `levels` says where each resolved level lies
// in it and where it is written in the reference (-1: a level of the base).
// False for any other reference, which the general path below takes.
struct PlainLevel {
    qsizetype joinedAt;
    qsizetype size;
    qsizetype writtenAt;
};

bool resolvePlain(const QStringList& base, QStringView ref, QString& joined, QVarLengthArray<PlainLevel, 16>& levels)
{
    const auto [b, e] = withoutBlanks(ref);
    if (b == e || hasScheme(ref.mid(b, e - b)))
        return false;
    qsizetype pathEnd = b;
    while (pathEnd < e && ref[pathEnd] != u'?' && ref[pathEnd] != u'#') {
        if (ref[pathEnd] == u'%' || ref[pathEnd] == u'\\')
            return false;
        ++pathEnd;
    }
    if (pathEnd == b)
        return false;
    // Each level as a view: into the base, or into the reference.
    QVarLengthArray<std::pair<QStringView, qsizetype>, 16> views;
    if (ref[b] != u'/')
        for (const QString& level : base)
            views.append({level, -1});
    qsizetype start = b;
    for (qsizetype i = b; i <= pathEnd; ++i) {
        if (i < pathEnd && ref[i] != u'/')
            continue;
        const QStringView level = ref.mid(start, i - start);
        if (level == u"..") {
            if (!views.isEmpty())
                views.removeLast();
        } else if (!level.isEmpty() && level != u".") {
            views.append({level, start});
        }
        start = i + 1;
    }
    if (views.isEmpty())
        return false;
    qsizetype size = views.size() - 1;
    for (const auto& [level, at] : views)
        size += level.size();
    joined.clear();
    joined.reserve(size);
    levels.clear();
    for (const auto& [level, at] : views) {
        if (!joined.isEmpty())
            joined += u'/';
        levels.append({joined.size(), level.size(), at});
        joined += level;
    }
    return true;
}

// `stored` equals `joined` but for the case of ASCII letters.
bool sameButAsciiCase(const QString& stored, const QString& joined)
{
    if (stored.size() != joined.size())
        return false;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const char16_t a = stored[i].unicode();
        const char16_t b = joined[i].unicode();
        if (a != b && !((a | 0x20) == (b | 0x20) && (a | 0x20) >= u'a' && (a | 0x20) <= u'z'))
            return false;
    }
    return true;
}

// A written level with the spelling of `target`, which equals its decoded text
// but for the case of ASCII letters.
QString respell(QStringView ref, qsizetype from, qsizetype to, const QString& target)
{
    QString out;
    qsizetype d = 0;
    for (const Piece& piece : decodeLevel(ref, from, to)) {
        const QStringView want = QStringView(target).mid(d, piece.size);
        d += piece.size;
        if (want == piece.decoded()) {
            out += ref.mid(piece.rawBegin, piece.rawEnd - piece.rawBegin);
        } else if (!piece.escaped) {
            out += want;
        } else {
            // An escaped letter stays escaped, in the author's case of hex digits.
            const QStringView raw = ref.mid(piece.rawBegin, 3);
            const bool upper = raw[1].isUpper() || raw[2].isUpper();
            QString hex = QString::number(want.at(0).unicode(), 16).rightJustified(2, u'0');
            out += u'%' + (upper ? hex.toUpper() : hex);
        }
    }
    return out;
}

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c.unicode() >= 0x80;
}

// Attributes that name a file of the help, by element.
bool namesFile(const QString& tag, const QString& attribute)
{
    if (attribute == u"background"_s)
        return true;
    if (attribute == u"href"_s)
        return tag == u"a"_s || tag == u"area"_s || tag == u"link"_s;
    if (attribute == u"src"_s)
        return tag == u"img"_s || tag == u"script"_s || tag == u"frame"_s || tag == u"iframe"_s || tag == u"input"_s;
    return false;
}

} // namespace

QStringList FolderLevels(const QString& chmPath)
{
    QStringList levels = chmPath.split(u'\\', Qt::SkipEmptyParts);
    if (!levels.isEmpty())
        levels.removeLast();
    return levels;
}

QString ResolveReference(const QStringList& base, QStringView reference)
{
    const Parsed p = parse(base, reference);
    if (!p.usable)
        return QString();
    QStringList levels;
    for (const Level& l : p.resolved)
        levels << l.decoded;
    return levels.join(u'\\');
}

namespace {

// RepairReference's result, null when the reference stays as written.
QString repairedOrNull(const HelpNames& names, const QStringList& base, QStringView reference, bool* namesStored)
{
    if (namesStored)
        *namesStored = true; // a reference without a path (an anchor, an address) leads nowhere else
    QString joined;
    QVarLengthArray<PlainLevel, 16> plainLevels;
    if (resolvePlain(base, reference, joined, plainLevels)) {
        const QString stored = names.listedFile(joined);
        if (namesStored)
            *namesStored = !stored.isEmpty();
        // Most links name their file as it is stored: nothing to respell.
        if (stored.isEmpty() || stored == joined)
            return QString();
        if (sameButAsciiCase(stored, joined)) {
            QString out = reference.toString();
            for (const PlainLevel& level : plainLevels)
                if (level.writtenAt >= 0)
                    for (qsizetype k = 0; k < level.size; ++k)
                        out[level.writtenAt + k] = stored[level.joinedAt + k];
            return out;
        }
    }
    const Parsed p = parse(base, reference);
    if (!p.usable)
        return QString();
    joined.clear();
    for (const Level& l : p.resolved) {
        if (!joined.isEmpty())
            joined += u'/';
        joined += l.decoded;
    }
    const QString stored = names.listedFile(joined);
    if (namesStored)
        *namesStored = !stored.isEmpty();
    if (stored.isEmpty())
        return QString();
    if (p.plain && stored == joined)
        return QString();
    QStringList levels;
    for (const Level& l : p.resolved)
        levels << l.decoded;
    const QStringList storedLevels = stored.split(u'/');
    if (storedLevels.size() != levels.size())
        return QString();

    std::vector<QString> spelling(p.written.size());
    for (size_t k = 0; k < p.resolved.size(); ++k)
        if (p.resolved[k].written >= 0)
            spelling[p.resolved[k].written] = storedLevels[static_cast<qsizetype>(k)];
    QString out = reference.left(p.pathBegin).toString();
    for (size_t w = 0; w < p.written.size(); ++w) {
        const auto [from, to] = p.written[w];
        out += spelling[w].isNull() ? reference.mid(from, to - from).toString()
                                    : respell(reference, from, to, spelling[w]);
        // Levels that name a stored file are separated by "/", as the Qt help needs.
        if (to < p.pathEnd)
            out += u'/';
    }
    out += reference.mid(p.pathEnd);
    return out == reference ? QString() : out;
}

} // namespace

QString RepairReference(const HelpNames& names, const QStringList& base, QStringView reference, bool* namesStored)
{
    QString out = repairedOrNull(names, base, reference, namesStored);
    return out.isNull() ? reference.toString() : out;
}

std::vector<PageTextEdit> RepairStyleReferences(const HelpNames& names, const QStringList& base, QStringView css,
                                                qsizetype offset)
{
    std::vector<PageTextEdit> edits;
    auto repairRange = [&](qsizetype from, qsizetype to) {
        const QStringView written = css.mid(from, to - from);
        // A backslash starts an escape in style sheets: leave such addresses alone.
        if (written.contains(u'\\'))
            return;
        const QString repaired = RepairReference(names, base, written);
        if (repaired != written)
            edits.push_back({offset + from, offset + to, repaired});
    };
    const qsizetype n = css.size();
    bool afterImport = false;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = css[i];
        if (c == u'/' && i + 1 < n && css[i + 1] == u'*') {
            const qsizetype end = css.indexOf(u"*/", i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            qsizetype j = i + 1;
            while (j < n && css[j] != c && css[j] != u'\n' && css[j] != u'\\')
                ++j;
            if (afterImport && j < n && css[j] == c)
                repairRange(i + 1, j);
            afterImport = false;
            while (j < n && css[j] != c && css[j] != u'\n')
                ++j;
            i = j + 1;
            continue;
        }
        if (c == u'@' && css.mid(i + 1, 6).compare(u"import", Qt::CaseInsensitive) == 0
            && (i + 7 >= n || !isIdentChar(css[i + 7]))) {
            afterImport = true;
            i += 7;
            continue;
        }
        if ((c == u'u' || c == u'U') && css.mid(i, 4).compare(u"url(", Qt::CaseInsensitive) == 0
            && (i == 0 || !isIdentChar(css[i - 1]))) {
            afterImport = false;
            qsizetype j = i + 4;
            while (j < n && isBlank(css[j]))
                ++j;
            if (j < n && (css[j] == u'"' || css[j] == u'\'')) {
                const QChar q = css[j];
                qsizetype k = j + 1;
                while (k < n && css[k] != q && css[k] != u'\n')
                    ++k;
                if (k < n && css[k] == q)
                    repairRange(j + 1, k);
                i = k + 1;
            } else {
                qsizetype k = j;
                while (k < n && css[k] != u')' && !isBlank(css[k]) && css[k] != u'"' && css[k] != u'\''
                       && css[k] != u'(')
                    ++k;
                if (k > j)
                    repairRange(j, k);
                i = k;
            }
            continue;
        }
        if (!isBlank(c) && afterImport)
            afterImport = false;
        ++i;
    }
    return edits;
}

QString RebaseReference(const QStringList& from, const QStringList& to, QStringView reference)
{
    const auto sameFolder = [](const QStringList& a, const QStringList& b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
                return false;
        return true;
    };
    const QStringView core = reference.trimmed();
    if (core.isEmpty() || hasScheme(core) || isSeparator(core[0]) || core[0] == u'#' || core[0] == u'?'
        || sameFolder(from, to))
        return reference.toString();
    qsizetype pathEnd = 0;
    while (pathEnd < core.size() && core[pathEnd] != u'?' && core[pathEnd] != u'#')
        ++pathEnd;
    // Levels from the top: decoded for comparing, as they will be written.
    struct Step {
        QString decoded;
        QString written;
    };
    std::vector<Step> levels;
    for (const QString& level : from) {
        QString written = level;
        written.replace(u'%', QStringLiteral("%25")).replace(u'#', QStringLiteral("%23"));
        written.replace(u'?', QStringLiteral("%3F"));
        levels.push_back({level, written});
    }
    qsizetype start = 0;
    for (qsizetype i = 0; i <= pathEnd; ++i) {
        if (i < pathEnd && !isSeparator(core[i]))
            continue;
        const QString decoded = decodedLevel(core, start, i);
        if (decoded == u".."_s) {
            if (levels.empty())
                return reference.toString(); // above the help's top: nothing to rebase onto
            levels.pop_back();
        } else if (decoded != u"."_s && !(decoded.isEmpty() && i < pathEnd)) {
            levels.push_back({decoded, core.mid(start, i - start).toString()});
        }
        start = i + 1;
    }
    // Up from `to` to the deepest folder it shares with the target, then down.
    qsizetype shared = 0;
    while (shared < to.size() && shared + 1 < qsizetype(levels.size())
           && to[shared].compare(levels[size_t(shared)].decoded, Qt::CaseInsensitive) == 0)
        ++shared;
    QString out;
    for (qsizetype i = shared; i < to.size(); ++i)
        out += QStringLiteral("../");
    for (size_t i = size_t(shared); i < levels.size(); ++i)
        out += (i > size_t(shared) ? QStringLiteral("/") : QString()) + levels[i].written;
    out += core.mid(pathEnd);
    return out;
}

HelpAddress ParseHelpAddress(QStringView reference)
{
    HelpAddress a;
    QStringView ref = reference.trimmed();
    // Every scheme below starts with "m" or "i": most references end here.
    if (ref.isEmpty() || ((ref[0].unicode() | 0x20) != u'm' && (ref[0].unicode() | 0x20) != u'i'))
        return a;
    static const char* const schemes[] = {"ms-its:", "mk:@msitstore:", "its:"};
    bool known = false;
    for (const char* scheme : schemes) {
        const QLatin1StringView s(scheme);
        if (ref.size() > s.size() && ref.left(s.size()).compare(s, Qt::CaseInsensitive) == 0) {
            ref = ref.mid(s.size());
            known = true;
            break;
        }
    }
    if (!known)
        return a;
    const qsizetype sep = ref.indexOf(u"::");
    if (sep <= 0)
        return a;
    a.isAddress = true;
    a.helpFile = ref.left(sep).toString();
    QStringView inner = ref.mid(sep + 2);
    qsizetype restAt = 0;
    while (restAt < inner.size() && inner[restAt] != u'#' && inner[restAt] != u'?')
        ++restAt;
    a.path = inner.left(restAt).toString().replace(u'\\', u'/');
    while (a.path.startsWith(u'/'))
        a.path.remove(0, 1);
    a.rest = inner.mid(restAt).toString();
    return a;
}

QString LocalHelpAddress(const QString& helpFileName, const QStringList& base, QStringView reference)
{
    const HelpAddress a = ParseHelpAddress(reference);
    if (!a.isAddress || a.path.isEmpty() || helpFileName.isEmpty())
        return QString();
    QString name = a.helpFile;
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    name = name.mid(cut + 1);
    if (name.compare(helpFileName, Qt::CaseInsensitive) != 0 || name.isEmpty())
        return QString();
    const QString out = RelativeFromTop(base, a.path);
    return out.isEmpty() ? QString() : out + a.rest;
}

QString LocalHelpAddress(const HelpAddressBook& addresses, const QStringList& base, QStringView reference)
{
    return addresses.resolve(base, reference);
}

QString RelativeFromTop(const QStringList& base, const QString& path)
{
    // Up from the page's folder to the deepest folder it shares with the target.
    const QStringList target = QString(path).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    qsizetype shared = 0;
    while (shared < base.size() && shared + 1 < target.size()
           && base[shared].compare(target[shared], Qt::CaseInsensitive) == 0)
        ++shared;
    QString out;
    for (qsizetype i = shared; i < base.size(); ++i)
        out += QStringLiteral("../");
    return out + target.mid(shared).join(u'/');
}

namespace {

// The reference repairs of one element's attributes (values that name files,
// url() in its style attribute), appended to edits.
void repairElement(const ReferenceRepair& repair, QStringView text, size_t index, const PageElement& e,
                   const std::vector<PageAttributeSpan>& spans, std::vector<PageTextEdit>& edits, int& dead)
{
    for (qsizetype a = 0; a < e.attributes.size(); ++a) {
        const PageAttributeSpan& span = spans[static_cast<size_t>(a)];
        if (span.valueBegin < 0)
            continue;
        const QString& name = e.attributes[a].name;
        const QStringView raw = text.mid(span.valueBegin, span.valueEnd - span.valueBegin);
        if (name == u"style"_s) {
            if (!raw.contains(u'&')) {
                auto more = RepairStyleReferences(repair.names, repair.base, raw, span.valueBegin);
                edits.insert(edits.end(), more.begin(), more.end());
            }
            continue;
        }
        if (!namesFile(e.tag, name))
            continue;
        // Written with character references: repair the value they stand for.
        const bool escapedValue = raw.contains(u'&');
        const QStringView value = escapedValue ? QStringView(e.attributes[a].value) : raw;
        bool ownHelp = true;
        const QString local = repair.addresses.resolve(repair.base, value, &ownHelp);
        bool stored = true;
        // Into another help converted with this one: its names are not this help's.
        // Null: the value stays as written.
        QString repaired = local;
        if (ownHelp) {
            const QStringView target = local.isNull() ? value : QStringView(local);
            const QString respelt = repairedOrNull(repair.names, repair.base, target, &stored);
            if (!respelt.isNull())
                repaired = respelt;
        }
        if (ownHelp && repair.utf8Reading && !stored) {
            // Written in UTF-8 in a page of another encoding: its bytes name the file.
            const QString utf8 = repair.utf8Reading(index, a);
            if (!utf8.isNull()) {
                bool utf8Stored = false;
                const QString second = RepairReference(repair.names, repair.base, utf8, &utf8Stored);
                if (utf8Stored) {
                    repaired = second;
                    stored = true;
                }
            }
        }
        const bool isLink = (name == u"href"_s && (e.tag == u"a"_s || e.tag == u"area"_s))
                            || (name == u"src"_s && (e.tag == u"frame"_s || e.tag == u"iframe"_s));
        // Into a help file not converted with this one (counted by file), or to no stored file.
        const QStringView result = repaired.isNull() ? value : QStringView(repaired);
        if (isLink && ownHelp && ParseHelpAddress(result).isAddress)
            repair.addresses.countUnknown(result);
        else if (isLink && !stored)
            ++dead;
        if (result == value)
            continue;
        if (escapedValue) {
            QString escaped = repaired;
            escaped.replace(u'&', QStringLiteral("&amp;"));
            if (!span.quote.isNull())
                escaped.replace(span.quote, span.quote == u'"' ? QStringLiteral("&quot;") : QStringLiteral("&#39;"));
            edits.push_back({span.valueBegin, span.valueEnd, escaped});
        } else {
            edits.push_back({span.valueBegin, span.valueEnd, repaired});
        }
    }
}

} // namespace

std::vector<PageTextEdit> RepairPageReferences(const HelpNames& names, const QStringList& base, const PageReading& page,
                                               const HelpAddressBook& addresses, int* deadLinks)
{
    ReferenceRepair repair{names, base, addresses, {}};
    return RepairPageReferences(repair, page, deadLinks);
}

std::vector<PageTextEdit> RepairPageReferences(const ReferenceRepair& repair, const PageReading& page, int* deadLinks)
{
    std::vector<PageTextEdit> edits;
    const QString& text = page.document.text;
    int dead = 0;
    for (size_t i = 0; i < page.document.elements.size(); ++i)
        repairElement(repair, text, i, page.document.elements[i], page.spans[i], edits, dead);
    if (deadLinks)
        *deadLinks = dead;
    for (size_t s = 0; s < page.document.styles.size(); ++s) {
        const auto [begin, end] = page.styleTexts[s];
        if (page.document.styles[s].isLink || begin < 0 || end <= begin)
            continue;
        auto more = RepairStyleReferences(repair.names, repair.base, QStringView(text).mid(begin, end - begin), begin);
        edits.insert(edits.end(), more.begin(), more.end());
    }
    // Style sheets that browsers do not apply go: the Qt help viewer would.
    for (const auto& [begin, end] : page.unappliedStyles)
        edits.push_back({begin, end, QString()});
    return edits;
}

QString RepairPageTagByTag(const ReferenceRepair& repair, const QString& text, int* deadLinks, bool drawing, bool html)
{
    // Made at the first edit: a large page that needs none is not copied.
    QString out;
    qsizetype written = 0; // text before this is in out
    const auto apply = [&](std::vector<PageTextEdit>& edits) {
        std::stable_sort(edits.begin(), edits.end(),
                         [](const PageTextEdit& a, const PageTextEdit& b) { return a.begin < b.begin; });
        for (const PageTextEdit& edit : edits) {
            if (edit.begin < written)
                continue;
            if (out.isNull())
                out.reserve(text.size() + text.size() / 64);
            out += QStringView(text).mid(written, edit.begin - written);
            out += edit.text;
            written = edit.end;
        }
        edits.clear();
    };
    int dead = 0;
    // No element list to find a UTF-8 reading by.
    ReferenceRepair plain{repair.names, repair.base, repair.addresses, {}};
    PageTagReader reader(text);
    PageElement e;
    std::vector<PageAttributeSpan> spans;
    std::vector<PageTextEdit> edits;
    qsizetype rawTextEnd = -1;
    while (reader.next(e, spans, &rawTextEnd)) {
        if (e.tagBegin < written)
            continue; // inside a style element that was removed
        if (!StyleSheetApplies(e)) {
            qsizetype end = e.tagEnd;
            if (e.tag == u"style"_s) {
                end = rawTextEnd;
                const qsizetype close = text.indexOf(u'>', end);
                if (text.mid(end, 7).compare(u"</style", Qt::CaseInsensitive) == 0 && close >= 0)
                    end = close + 1;
            }
            edits.push_back({e.tagBegin, end, QString()});
            apply(edits);
            continue;
        }
        repairElement(plain, text, 0, e, spans, edits, dead);
        if (e.tag == u"style"_s && rawTextEnd > e.tagEnd) {
            const QStringView css = QStringView(text).mid(e.tagEnd, rawTextEnd - e.tagEnd);
            auto more = RepairStyleReferences(repair.names, repair.base, css, e.tagEnd);
            edits.insert(edits.end(), more.begin(), more.end());
            if (drawing) {
                more = StyleTextRepairs(css, e.tagEnd, html);
                edits.insert(edits.end(), more.begin(), more.end());
            }
        }
        if (drawing)
            for (qsizetype a = 0; a < e.attributes.size(); ++a) {
                const PageAttributeSpan& span = spans[size_t(a)];
                if (span.valueBegin < 0)
                    continue;
                const QStringView raw = QStringView(text).mid(span.valueBegin, span.valueEnd - span.valueBegin);
                if (e.attributes[a].name == u"style"_s) {
                    auto more = StyleTextRepairs(raw, span.valueBegin, false);
                    edits.insert(edits.end(), more.begin(), more.end());
                } else if (e.attributes[a].name == u"size"_s && e.tag == u"font"_s) {
                    if (const QString size = AbsoluteFontSize(raw); !size.isNull())
                        edits.push_back({span.valueBegin, span.valueEnd, size});
                }
            }
        apply(edits);
    }
    if (!out.isNull())
        out += QStringView(text).mid(written);
    if (deadLinks)
        *deadLinks = dead;
    return out;
}

} // namespace tarvel
