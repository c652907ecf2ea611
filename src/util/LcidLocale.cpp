// The user's locale as Windows would name it: the POSIX locale variables mapped to
// an LCID from the LCID table, and its ANSI code page.

#include "util/CodePages.h"
#include "util/LcidTable.h"

#include <QByteArrayView>
#include <QList>

#include <mutex>

namespace tarvel {

namespace {

constexpr quint16 kEnglishUs = 0x0409;

// The locale name that decides the character type: LC_ALL, else LC_CTYPE, else
// LANG, the first that is set and not empty.
QByteArray LocaleVariable()
{
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// Parts of a POSIX locale name language[_territory][.codeset][@modifier].
struct PosixLocale {
    QByteArray language;
    QByteArray territory;
    QByteArray script;   // from a script modifier ("latin" -> "latn")
    QByteArray modifier; // any other modifier ("valencia")
};

PosixLocale ParseLocale(QByteArrayView name)
{
    PosixLocale loc;
    const qsizetype at = name.indexOf('@');
    QByteArrayView modifier = at >= 0 ? name.sliced(at + 1) : QByteArrayView();
    QByteArrayView rest = at >= 0 ? name.first(at) : name;
    const qsizetype dot = rest.indexOf('.');
    if (dot >= 0)
        rest = rest.first(dot);
    const qsizetype underscore = rest.indexOf('_');
    loc.language = rest.first(underscore >= 0 ? underscore : rest.size()).toByteArray().toLower();
    if (underscore >= 0)
        loc.territory = rest.sliced(underscore + 1).toByteArray().toLower();

    const QByteArray mod = modifier.toByteArray().toLower();
    if (mod == "latin")
        loc.script = "latn";
    else if (mod == "cyrillic")
        loc.script = "cyrl";
    else if (mod == "devanagari")
        loc.script = "deva";
    else
        loc.modifier = mod;

    // glibc names that Windows spells differently.
    static constexpr struct {
        const char* glibc;
        const char* windows;
    } kAliases[] = {{"no", "nb"}, {"ckb", "ku"}, {"iw", "he"},   {"in", "id"},
                    {"ji", "yi"}, {"tl", "fil"}, {"ber", "tzm"}, {"mo", "ro"}};
    for (const auto& a : kAliases) {
        if (loc.language == a.glibc)
            loc.language = a.windows;
    }
    // Chinese without a territory is written in simplified characters.
    if (loc.language == "zh" && loc.territory.isEmpty())
        loc.territory = "cn";
    return loc;
}

// The script a glibc locale of a multi-script language uses when its name gives none.
QByteArrayView DefaultScript(const QByteArray& language)
{
    static constexpr struct {
        const char* language;
        const char* script;
    } kScripts[] = {{"sr", "cyrl"}, {"bs", "latn"}, {"az", "latn"}, {"uz", "latn"}, {"mn", "cyrl"},
                    {"tg", "cyrl"}, {"iu", "cans"}, {"ha", "latn"}, {"ff", "latn"}, {"tzm", "tfng"}};
    for (const auto& s : kScripts) {
        if (language == s.language)
            return s.script;
    }
    return {};
}

// Parts of a table tag language[-Script][-REGION][_sort or -variant], lower case.
struct TagParts {
    QByteArray language, script, region, variant;
};

TagParts SplitTag(const char* tag)
{
    TagParts parts;
    const QList<QByteArray> fields = QByteArray(tag).toLower().replace('_', '-').split('-');
    parts.language = fields.value(0);
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const QByteArray& f = fields[i];
        if (parts.script.isEmpty() && parts.region.isEmpty() && f.size() == 4)
            parts.script = f;
        else if (parts.region.isEmpty() && (f.size() == 2 || (f.size() == 3 && f[0] >= '0' && f[0] <= '9')))
            parts.region = f;
        else
            parts.variant = f;
    }
    return parts;
}

// The specific Windows locale closest to a POSIX locale: same language, then
// same territory, same script (named or the language's usual one), same variant,
// then the language's default sublanguage.
quint16 LcidForLocale(QByteArrayView name)
{
    if (name.isEmpty() || name == "C" || name == "POSIX" || name.startsWith("C.") || name.startsWith("POSIX."))
        return kEnglishUs;
    const PosixLocale loc = ParseLocale(name);
    const QByteArrayView wantedScript = loc.script.isEmpty() ? DefaultScript(loc.language) : QByteArrayView(loc.script);

    quint16 best = 0;
    int bestScore = -1;
    for (const LcidEntry& e : LcidEntries()) {
        const TagParts tag = SplitTag(e.tag);
        // Only specific locales (with a region) are system locales.
        if (tag.language != loc.language || tag.region.isEmpty())
            continue;
        if (!loc.script.isEmpty() && !tag.script.isEmpty() && tag.script != loc.script)
            continue;
        int score = 0;
        if (tag.region == loc.territory)
            score += 8;
        if (!tag.script.isEmpty() && tag.script == wantedScript)
            score += 4;
        if (!tag.variant.isEmpty())
            score += tag.variant == loc.modifier ? 2 : -2;
        if ((e.lcid >> 10) == 1) // SUBLANG_DEFAULT
            score += 1;
        if (score > bestScore) {
            best = e.lcid;
            bestScore = score;
        }
    }
    return bestScore >= 0 ? best : kEnglishUs;
}

struct LocaleInfo {
    quint16 lcid;
    int ansiCodePage;
};

// The locale variables are read on every call (a test or the user may change
// them), but mapped again only when they changed.
LocaleInfo CurrentLocale()
{
    static std::mutex mutex;
    static QByteArray cachedName;
    static LocaleInfo cached{0, 0};
    const QByteArray name = LocaleVariable();
    std::lock_guard lock(mutex);
    if (cached.lcid == 0 || name != cachedName) {
        const quint16 lcid = LcidForLocale(name);
        const LcidEntry* entry = FindLcid(lcid);
        // A Unicode-only locale cannot be the system locale; Windows then keeps 1252.
        const int codePage = entry && entry->codePage != 0 ? entry->codePage : 1252;
        cached = {lcid, codePage};
        cachedName = name;
    }
    return cached;
}

} // namespace

quint32 SystemDefaultLCID()
{
    return CurrentLocale().lcid;
}

int SystemAnsiCodePage()
{
    return CurrentLocale().ansiCodePage;
}

} // namespace tarvel
