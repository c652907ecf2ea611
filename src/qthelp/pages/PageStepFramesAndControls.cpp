// PageStep's repairs of what only the help viewer could show: frameset pages
// become pages of links, help controls lead to their topics. The rest of the
// page step is in PageStep.cpp.

#include "qthelp/pages/PageStep.h"

#include "chm/CHMReader.h"
#include "qthelp/pages/HelpControls.h"
#include "qthelp/pages/HelpControlTopics.h"
#include "qthelp/pages/PageEncoding.h"
#include "util/Paths.h"

namespace tarvel {

using namespace Qt::Literals::StringLiterals;

namespace {

// Of a page a frame shows, the first bytes searched for the title that names
// the frame's link in the page of links replacing a frameset: a link's text,
// found in the head, not the page's own title in the Qt help file.
constexpr qsizetype kFrameTargetTitleBytes = 64 * 1024;
// A link's text taken from a title is cut to this many characters.
constexpr qsizetype kMaxTitle = 500;

// The text between <tag ...> at element e and its end tag, or the page's end.
QString elementContent(const PageDocument& d, const PageElement& e)
{
    const QString end = QStringLiteral("</") + e.tag;
    qsizetype close = d.text.indexOf(end, e.tagEnd, Qt::CaseInsensitive);
    if (close < 0)
        close = d.text.size();
    return d.text.mid(e.tagEnd, close - e.tagEnd);
}

bool inside(const PageDocument& d, const PageElement& e, const QString& tag)
{
    for (int p = e.parent; p >= 0; p = d.elements[static_cast<size_t>(p)].parent)
        if (d.elements[static_cast<size_t>(p)].tag == tag)
            return true;
    return false;
}

} // namespace

QString PageStep::titleOf(const QString& chmPath) const
{
    const QString path = storedName(chmPath);
    if (path.isEmpty())
        return QString();
    {
        const std::lock_guard lock(m_shared);
        if (const auto it = m_titles.constFind(path); it != m_titles.cend())
            return it.value();
    }
    // Only pages have titles; other files (an archive a frame shows) are not read.
    const QString ext = LowerAscii(ExtractFileExt(path, kChmDelims));
    if (ext != u".htm"_s && ext != u".html"_s && ext != u".xhtm"_s && ext != u".xhtml"_s)
        return QString();
    QString text;
    try {
        text = DecodePage(m_read(path).left(kFrameTargetTitleBytes), m_codePage);
    } catch (const std::exception&) {
        text.clear();
    }
    QString title;
    const qsizetype open = text.indexOf(u"<title", 0, Qt::CaseInsensitive);
    const qsizetype openEnd = open < 0 ? -1 : text.indexOf(u'>', open);
    const qsizetype close = openEnd < 0 ? -1 : text.indexOf(u"</title", openEnd, Qt::CaseInsensitive);
    if (close >= 0) {
        title = text.mid(openEnd + 1, close - openEnd - 1).simplified().left(kMaxTitle);
        title.remove(u'<');
        title.remove(u'>');
    }
    const std::lock_guard lock(m_shared);
    m_titles.insert(path, title);
    return title;
}

QString PageStep::framesetPage(const QString& chmPath, const PageReading& page) const
{
    const PageDocument& d = page.document;
    bool frameset = false;
    for (const PageElement& e : d.elements)
        if (e.tag == u"frameset"_s && !inside(d, e, QStringLiteral("body"))
            && !inside(d, e, QStringLiteral("noframes"))) {
            frameset = true;
            break;
        }
    if (!frameset)
        return QString();

    const QStringList base = FolderLevels(chmPath);
    QString links;
    QString noframes;
    QString pageTitle;
    for (const PageElement& e : d.elements) {
        if (e.tag == u"title"_s && pageTitle.isEmpty() && !inside(d, e, QStringLiteral("noframes")))
            pageTitle = elementContent(d, e).simplified().remove(u'<').remove(u'>').left(kMaxTitle);
        if (e.tag == u"noframes"_s && noframes.isEmpty() && !inside(d, e, QStringLiteral("noframes")))
            noframes = elementContent(d, e);
        if (e.tag != u"frame"_s || inside(d, e, QStringLiteral("noframes")))
            continue;
        const QString src = e.attribute(QStringLiteral("src")).trimmed();
        if (src.isEmpty())
            continue;
        const QString local = LocalHelpAddress(m_helpFileName, base, src);
        const QString href = RepairReference(m_names, base, local.isNull() ? src : local);
        const QString target = ResolveReference(base, href);
        QString title = target.isEmpty() ? QString() : titleOf(target);
        if (title.isEmpty())
            title = EscapeHtml(e.attribute(QStringLiteral("title")).simplified());
        if (title.isEmpty())
            title = EscapeHtml(e.attribute(QStringLiteral("name")).simplified());
        if (title.isEmpty())
            title = EscapeHtml(href);
        links += QStringLiteral("<li><a href=\"%1\">%2</a></li>\n").arg(EscapeHtml(href), title);
    }
    // The body and html start and end tags of NOFRAMES content would end the page early.
    static const char* const wrappers[] = {"<body", "</body", "<html", "</html"};
    for (const char* w : wrappers) {
        const QLatin1StringView tag(w);
        for (qsizetype at = noframes.indexOf(tag, 0, Qt::CaseInsensitive); at >= 0;
             at = noframes.indexOf(tag, at, Qt::CaseInsensitive)) {
            const qsizetype after = at + tag.size();
            if (after < noframes.size() && noframes[after].isLetterOrNumber()) {
                at = after;
                continue;
            }
            const qsizetype close = noframes.indexOf(u'>', at);
            noframes.remove(at, (close < 0 ? noframes.size() : close + 1) - at);
        }
    }
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" "
                          "content=\"text/html; charset=utf-8\"><title>%1</title></head>\n<body>\n"
                          "<ul class=\"frames\">\n%2</ul>\n%3\n</body></html>\n")
        .arg(pageTitle, links, noframes);
}

std::vector<PageTextEdit> PageStep::helpControlEdits(const QString& chmPath, const PageReading& page,
                                                     std::vector<AddedPage>& added,
                                                     std::vector<std::pair<qsizetype, qsizetype>>* replaced) const
{
    std::vector<PageTextEdit> edits;
    const PageDocument& d = page.document;
    const std::vector<HelpControl> controls = FindHelpControls(d);
    if (controls.empty())
        return edits;
    const QStringList base = FolderLevels(chmPath);
    QString firstSheet; // from the help's top
    for (const PageStyleSource& s : d.styles)
        if (s.isLink && !s.href.trimmed().isEmpty()) {
            firstSheet = RebaseReference(base, {}, RepairReference(m_names, base, s.href.trimmed()));
            break;
        }
    // The ids that links of the page click: only their controls need a list page.
    QSet<QString> clicked;
    for (const PageElement& e : d.elements)
        if (e.tag == u"a"_s || e.tag == u"area"_s) {
            const QString id = ClickedControlId(e.attribute(QStringLiteral("href")));
            if (!id.isNull())
                clicked.insert(id.toLower());
        }

    // Per control: the link target for its links (null: none, the links go inert).
    std::vector<QString> targets(controls.size());
    qsizetype inPlace = 0; // characters of the lists put in place of controls
    for (size_t c = 0; c < controls.size(); ++c) {
        const HelpControl& control = controls[c];
        const bool isClicked = !control.id.isEmpty() && clicked.contains(control.id.toLower());
        std::vector<HelpTopic> topics = controlTopics(control, base);
        if (topics.size() > size_t(m_controlTopics.limits().maxTopics)) {
            topics.resize(size_t(m_controlTopics.limits().maxTopics));
            m_controlTopics.countCut();
        }
        if (topics.empty()) {
            // Neither a list nor a link: the original viewer shows nothing either.
            if (isClicked || (control.hasFace && !control.hidden))
                ++m_controlsWithoutTopic;
            continue;
        }
        if (topics.size() == 1) {
            targets[c] = RebaseReference({}, base, topics.front().href);
        } else if (isClicked) {
            // Item1 may name the help file to look in rather than give a caption.
            const bool caption = !control.caption.isEmpty() && !control.caption.endsWith(u".chm", Qt::CaseInsensitive);
            const QString title = !control.faceText.isEmpty() ? EscapeHtml(control.faceText)
                                  : caption                   ? EscapeHtml(control.caption)
                                                              : QStringLiteral("Topics");
            std::optional<std::pair<QString, QByteArray>> listPage;
            const QString list = m_controlTopics.listPage(
                title, topics, firstSheet, [this](const QString& path) { return !storedName(path).isEmpty(); },
                &listPage);
            if (listPage)
                added.push_back({listPage->first, listPage->second});
            if (!list.isEmpty())
                targets[c] = m_names.ApplyFileNameCase(RelativeFromTop(base, list));
        }
        // Only a control that the viewer shows becomes a list in its place.
        if (control.hasFace && !control.hidden) {
            QString list;
            if (!control.faceText.isEmpty())
                list += QStringLiteral("<p class=\"topics\">%1</p>").arg(EscapeHtml(control.faceText));
            list += QStringLiteral("<ul class=\"topics\">");
            for (const HelpTopic& t : topics)
                list += QStringLiteral("<li><a href=\"%1\">%2</a></li>")
                            .arg(EscapeHtml(RebaseReference({}, base, t.href)), t.title);
            list += QStringLiteral("</ul>");
            inPlace += list.size();
            if (inPlace > m_controlTopics.limits().maxListCharsPerPage) {
                m_controlTopics.countNotInPlace(); // the control stays as it is
                continue;
            }
            edits.push_back({control.begin, control.end, list});
            replaced->emplace_back(control.begin, control.end);
        }
    }

    // The links that click a control (ids compared without regard to case).
    const auto inReplaced = [&](qsizetype at) {
        for (const auto& [b, e] : *replaced)
            if (at >= b && at < e)
                return true;
        return false;
    };
    for (size_t i = 0; i < d.elements.size(); ++i) {
        const PageElement& e = d.elements[i];
        if ((e.tag != u"a"_s && e.tag != u"area"_s) || inReplaced(e.tagBegin))
            continue;
        for (qsizetype a = 0; a < e.attributes.size(); ++a) {
            if (e.attributes[a].name != u"href"_s)
                continue;
            const PageAttributeSpan& span = page.spans[i][static_cast<size_t>(a)];
            const QString id = ClickedControlId(e.attributes[a].value);
            if (id.isNull() || span.valueBegin < 0)
                break;
            for (size_t c = 0; c < controls.size(); ++c) {
                if (controls[c].id.compare(id, Qt::CaseInsensitive) != 0)
                    continue;
                if (targets[c].isNull()) {
                    // A link that leads nowhere goes; its text stays.
                    qsizetype from = span.nameBegin;
                    while (from - 1 > e.tagBegin && d.text[from - 1].isSpace())
                        --from;
                    edits.push_back({from, span.valueEnd + (span.quote.isNull() ? 0 : 1), QString()});
                } else {
                    QString value = targets[c];
                    value.replace(u'&', QStringLiteral("&amp;"));
                    if (span.quote == u'\'')
                        value.replace(u'\'', QStringLiteral("&#39;"));
                    else
                        value.replace(u'"', QStringLiteral("&quot;"));
                    edits.push_back({span.valueBegin, span.valueEnd, value});
                }
                break;
            }
            break;
        }
    }
    return edits;
}

std::vector<HelpTopic> PageStep::controlTopics(const HelpControl& control, const QStringList& base) const
{
    std::vector<HelpTopic> topics;
    QSet<QString> seen;
    // Adds a topic unless it is there already; false once there are more than a list shows.
    const auto add = [&](const HelpTopic& t) {
        const QString key = LowerAscii(t.href);
        if (!seen.contains(key)) {
            seen.insert(key);
            topics.push_back(t);
        }
        return topics.size() <= size_t(m_controlTopics.limits().maxTopics);
    };
    if (control.kind == HelpControlKind::RelatedTopics) {
        for (const auto& [title, file] : control.items) {
            // By address into this help, relative to the page, or from the help's top.
            const QString local = LocalHelpAddress(m_helpFileName, base, file);
            const QString ref = RepairReference(m_names, base, local.isNull() ? file : local);
            const QString path = ResolveReference(base, ref);
            HelpTopic t;
            if (!path.isEmpty() && !m_names.listedFile(QString(path).replace(u'\\', u'/')).isEmpty()) {
                const QString name = EscapeHtml(title);
                t = {name.isEmpty() ? titleOf(path) : name, RebaseReference(base, {}, ref)};
                if (t.title.isEmpty())
                    t.title = EscapeHtml(ExtractFileName(path, kChmDelims));
            } else if (!local.isNull() || !m_controlTopics.topicFromTop(file, EscapeHtml(title), &t)) {
                continue;
            }
            if (!add(t))
                break;
        }
        return topics;
    }
    const bool associative = control.kind == HelpControlKind::ALink;
    const QHash<QString, QStringList>& keywords = associative ? m_options.associativeKeywords : m_options.indexKeywords;
    for (const QString& keyword : control.keywords)
        for (const HelpTopic& t : m_controlTopics.keywordTopics(
                 keywords, associative ? QStringLiteral("alink") : QStringLiteral("klink"), keyword.toCaseFolded()))
            if (!add(t))
                return topics;
    return topics;
}

QStringList PageStep::summaryLines() const
{
    QStringList lines;
    if (m_controlTopics.cutLists() > 0)
        lines << QStringLiteral("Help controls that list more than %1 topics, shown with the first %1: %2")
                     .arg(m_controlTopics.limits().maxTopics)
                     .arg(m_controlTopics.cutLists());
    if (m_controlTopics.listsWithoutPage() > 0)
        lines << QStringLiteral("Help controls left without a page of their topics, beyond %1 MiB of such pages: %2")
                     .arg(double(m_controlTopics.limits().maxListPageBytes) / (1024 * 1024), 0, 'g', 3)
                     .arg(m_controlTopics.listsWithoutPage());
    if (m_controlTopics.listsNotInPlace() > 0)
        lines << QStringLiteral("Help controls left as they are, beyond %1 characters of topic lists on a page: %2")
                     .arg(m_controlTopics.limits().maxListCharsPerPage)
                     .arg(m_controlTopics.listsNotInPlace());
    return lines;
}

} // namespace tarvel
