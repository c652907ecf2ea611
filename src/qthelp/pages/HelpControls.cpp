/*
 * Finds the HTML Help controls in a parsed page and gathers the keyword maps used to resolve them.
 * FindHelpControls picks OBJECT elements with the control's class id and reads their PARAM
 * children. From them it records the kind, the items or keywords, the face text, whether the
 * control is hidden and the text span it covers. ClickedControlId recognises links that click a
 * control by id, and GatherHelpControlKeywords builds case-folded keyword-to-path maps.
 */
#include "qthelp/pages/HelpControls.h"

#include "util/CodePages.h"

#include <QMap>
#include <QRegularExpression>

namespace tarvel {

using namespace Qt::Literals::StringLiterals;

namespace {

// The class id of the HTML Help control.
constexpr QLatin1StringView kHelpControlClass("adb880a6-d8ff-11cf-9377-00aa003b7a11");

bool hides(const PageElement& e)
{
    if (e.hasAttribute(QStringLiteral("hidden")))
        return true;
    // Spaces and tabs are removed, so "display : none" still matches as "display:none".
    QString style = e.attribute(QStringLiteral("style")).toLower();
    style.remove(u' ');
    style.remove(u'\t');
    return style.contains(u"display:none") || style.contains(u"visibility:hidden");
}

bool zeroSized(const PageElement& e)
{
    for (const char* name : {"width", "height"}) {
        const QString value = e.attribute(QString::fromLatin1(name)).trimmed();
        // Only the literal values "0" and "0px" count; "0%" or "0em" leave the control sized.
        if (value == u"0"_s || value == u"0px"_s)
            return true;
    }
    return false;
}

// Where the control ends: after its "</object>", else at the end of its start tag.
qsizetype controlEnd(const PageDocument& d, const PageElement& e)
{
    const qsizetype close = d.text.indexOf(u"</object", e.tagEnd, Qt::CaseInsensitive);
    if (close < 0)
        return e.tagEnd;
    // An OBJECT nested inside would end at the first end tag: then keep to the start tag.
    const qsizetype nested = d.text.indexOf(u"<object", e.tagEnd, Qt::CaseInsensitive);
    // Example: in "<object a><object b></object></object>", the inner "<object" comes before the
    // first "</object", so the span ends at the outer start tag.
    if (nested >= 0 && nested < close)
        return e.tagEnd;
    const qsizetype gt = d.text.indexOf(u'>', close);
    // With no ">" after "</object", the span runs to the end of the text.
    return gt < 0 ? d.text.size() : gt + 1;
}

} // namespace

std::vector<HelpControl> FindHelpControls(const PageDocument& page)
{
    std::vector<HelpControl> controls;
    const auto& elements = page.elements;
    for (size_t i = 0; i < elements.size(); ++i) {
        const PageElement& e = elements[i];
        if (e.tag != u"object"_s
            || !e.attribute(QStringLiteral("classid")).contains(kHelpControlClass, Qt::CaseInsensitive))
            continue;
        // Its parameters: the PARAM elements among its children (the first child
        // follows it, the others are its siblings), each looked at once.
        QMap<QString, QString> params;
        // In the element list, a first child sits right after its parent. The object has children
        // only if element i+1 has i as its parent, and the rest are reached through nextSibling
        // until -1.
        const bool hasChildren = i + 1 < elements.size() && elements[i + 1].parent == static_cast<int>(i);
        for (int j = hasChildren ? static_cast<int>(i + 1) : -1; j >= 0;
             j = elements[static_cast<size_t>(j)].nextSibling) {
            const PageElement& p = elements[static_cast<size_t>(j)];
            if (p.tag != u"param"_s)
                continue;
            const QString name = p.attribute(QStringLiteral("name")).trimmed().toLower();
            // Names are trimmed and lowered, and the first PARAM with a given name wins over later
            // ones.
            if (!name.isEmpty() && !params.contains(name))
                params.insert(name, p.attribute(QStringLiteral("value")));
        }
        // Only the part before the first comma decides the kind, so "ALink,MENU" is an ALink; any
        // other command skips the object.
        const QString command = params.value(QStringLiteral("command")).section(u',', 0, 0).trimmed().toLower();
        HelpControl c;
        if (command == u"alink"_s)
            c.kind = HelpControlKind::ALink;
        else if (command == u"klink"_s)
            c.kind = HelpControlKind::KLink;
        else if (command == u"related topics"_s)
            c.kind = HelpControlKind::RelatedTopics;
        else
            continue;
        c.element = static_cast<int>(i);
        c.id = e.attribute(QStringLiteral("id")).trimmed();
        if (c.kind == HelpControlKind::RelatedTopics) {
            // The params map sorts "item10" before "item2". Keying by number restores numeric
            // order. Each value is split at its last semicolon into title and file, and values
            // with no semicolon or an empty file are dropped.
            QMap<int, QPair<QString, QString>> numbered;
            for (auto it = params.cbegin(); it != params.cend(); ++it) {
                if (!it.key().startsWith(u"item"))
                    continue;
                bool ok = false;
                const int n = it.key().mid(4).toInt(&ok);
                const qsizetype semicolon = it.value().lastIndexOf(u';');
                if (!ok || n < 1 || semicolon < 0)
                    continue;
                const QString file = it.value().mid(semicolon + 1).trimmed();
                if (!file.isEmpty())
                    numbered.insert(n, {it.value().left(semicolon).trimmed(), file});
            }
            c.items = numbered.values();
        } else {
            c.caption = params.value(QStringLiteral("item1")).trimmed();
            // Item2 holds the keywords separated by semicolons; empty ones are skipped.
            for (const QString& k : params.value(QStringLiteral("item2")).split(u';')) {
                const QString keyword = k.trimmed();
                if (!keyword.isEmpty())
                    c.keywords << keyword;
            }
        }
        for (const char* name : {"button", "text"}) {
            const auto face = params.constFind(QString::fromLatin1(name));
            if (face == params.cend())
                continue;
            c.hasFace = true;
            // "Text:caption" is a caption; "Bitmap:..." and "Icon:..." are pictures.
            const QString value = face.value().trimmed();
            // Button or Text alone marks a face, but the face text is taken from the first of them
            // that gives one.
            if (!c.faceText.isEmpty())
                continue;
            if (value.startsWith(u"text:", Qt::CaseInsensitive))
                c.faceText = value.mid(5).trimmed();
            else if (!value.startsWith(u"bitmap:", Qt::CaseInsensitive)
                     && !value.startsWith(u"icon:", Qt::CaseInsensitive))
                c.faceText = value;
        }
        c.hidden = hides(e) || zeroSized(e);
        // A hidden ancestor hides the control as well, while a zero size counts only on the
        // control itself.
        for (int p = e.parent; p >= 0 && !c.hidden; p = elements[static_cast<size_t>(p)].parent)
            c.hidden = hides(elements[static_cast<size_t>(p)]);
        c.begin = e.tagBegin;
        c.end = controlEnd(page, e);
        controls.push_back(std::move(c));
    }
    return controls;
}

QString ClickedControlId(QStringView href)
{
    // Matches only a whole href of the form "javascript:ID.click()", with optional blanks and
    // semicolon; for example, "javascript:hhctrl.Click();" yields "hhctrl".
    static const QRegularExpression click(QStringLiteral("^\\s*javascript\\s*:\\s*([A-Za-z_$][A-Za-z0-9_$]*)"
                                                         "\\s*\\.\\s*click\\s*\\(\\s*\\)\\s*;?\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = click.match(href.toString());
    return m.hasMatch() ? m.captured(1) : QString();
}

HelpControlKeywords GatherHelpControlKeywords(const std::vector<KeywordTreeEntry>& associative,
                                              const std::vector<std::pair<const TIndexList*, HelpCodec>>& indexes)
{
    HelpControlKeywords keywords;
    const auto offer = [](QStringList& paths, const QString& path, const QString& utf8) {
        paths << path;
        // The UTF-8 reading of a path's bytes is added as a second candidate only when it exists
        // and differs from the decoded path.
        if (!utf8.isNull() && utf8 != path)
            paths << utf8;
    };
    for (const KeywordTreeEntry& entry : associative)
        offer(keywords.associative[entry.keyword.toCaseFolded()], entry.path, Utf8Reading(entry.pathBytes));
    for (const auto& [list, listCodec] : indexes) {
        for (const auto& target : list->entries()) {
            const QString path = listCodec.text(target.text);
            const QString utf8 = Utf8Reading(target.text);
            for (const auto& keyword : target.object.entries())
                offer(keywords.index[listCodec.text(keyword.text).replace(u'\t', QStringLiteral(", ")).toCaseFolded()],
                      path, utf8);
        }
    }
    return keywords;
}

} // namespace tarvel
