// PageStep's repairs of what only the help viewer could show: frameset pages
// become pages of links, help controls lead to their topics. The rest of the
// page step is in PageStep.cpp.

#include "qthelp/pages/PageStep.h"

#include "chm/CHMReader.h"
#include "qthelp/pages/HelpControls.h"
#include "qthelp/pages/PageEncoding.h"
#include "util/Paths.h"

#include <QRegularExpression>

namespace tarvel {

namespace {

// Titles longer than this are cut; a title is read from the page's first bytes.
constexpr qsizetype kTitleBytes = 64 * 1024;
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

QString escapeHtml(QString text)
{
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    text.replace(u'"', QStringLiteral("&quot;"));
    return text;
}

} // namespace

QString PageStep::titleOf(const QString& chmPath) const
{
    QString path = chmPath;
    if (!m_internal.contains(path)) {
        const auto it = m_internalNoCase.constFind(LowerAscii(path));
        if (it == m_internalNoCase.cend())
            return QString();
        path = it.value();
    }
    {
        const std::lock_guard lock(m_shared);
        if (const auto it = m_titles.constFind(path); it != m_titles.cend())
            return it.value();
    }
    // Only pages have titles; other files (an archive a frame shows) are not read.
    const QString ext = LowerAscii(ExtractFileExt(path, kChmDelims));
    if (ext != u".htm" && ext != u".html" && ext != u".xhtm" && ext != u".xhtml")
        return QString();
    QString text;
    try {
        text = DecodePage(m_read(path).left(kTitleBytes), m_codePage);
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
        if (e.tag == u"frameset" && !inside(d, e, QStringLiteral("body"))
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
        if (e.tag == u"title" && pageTitle.isEmpty() && !inside(d, e, QStringLiteral("noframes")))
            pageTitle = elementContent(d, e).simplified().remove(u'<').remove(u'>').left(kMaxTitle);
        if (e.tag == u"noframes" && noframes.isEmpty() && !inside(d, e, QStringLiteral("noframes")))
            noframes = elementContent(d, e);
        if (e.tag != u"frame" || inside(d, e, QStringLiteral("noframes")))
            continue;
        const QString src = e.attribute(QStringLiteral("src")).trimmed();
        if (src.isEmpty())
            continue;
        const QString local = LocalHelpAddress(m_helpFileName, base, src);
        const QString href = RepairReference(m_names, base, local.isNull() ? src : local);
        const QString target = ResolveReference(base, href);
        QString title = target.isEmpty() ? QString() : titleOf(target);
        if (title.isEmpty())
            title = escapeHtml(e.attribute(QStringLiteral("title")).simplified());
        if (title.isEmpty())
            title = escapeHtml(e.attribute(QStringLiteral("name")).simplified());
        if (title.isEmpty())
            title = escapeHtml(href);
        links += QStringLiteral("<li><a href=\"%1\">%2</a></li>\n").arg(escapeHtml(href), title);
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
                                                     std::vector<std::pair<qsizetype, qsizetype>>* replaced,
                                                     int* dead) const
{
    std::vector<PageTextEdit> edits;
    const PageDocument& d = page.document;
    const std::vector<HelpControl> controls = FindHelpControls(d);
    if (controls.empty())
        return edits;
    const QStringList base = FolderLevels(chmPath);

    struct Topic {
        QString title; // HTML text
        QString href;  // relative to the page
    };
    // A link from the page to a path from the help's top, in the stored spelling,
    // with its title; false when it names no stored page.
    const auto topicAt = [&](QString fromTop, QString title, Topic* topic) {
        const QString href = RepairReference(m_names, base, RelativeFromTop(base, fromTop));
        const QString path = ResolveReference(base, href);
        if (path.isEmpty() || m_names.listedFile(QString(path).replace(u'\\', u'/')).isEmpty())
            return false;
        if (title.isEmpty())
            title = titleOf(path);
        if (title.isEmpty())
            title = escapeHtml(ExtractFileName(path, kChmDelims));
        *topic = {title, href};
        return true;
    };

    // Per control: the link target for its links (null: none) and its topics.
    std::vector<QString> targets(controls.size());
    std::vector<std::vector<Topic>> topicLists(controls.size());
    const QString pageName = ExtractFileName(chmPath, kChmDelims);
    const QString folder = chmPath.left(chmPath.size() - pageName.size());
    QString firstSheet;
    for (const PageStyleSource& s : d.styles)
        if (s.isLink && !s.href.trimmed().isEmpty()) {
            firstSheet = RepairReference(m_names, base, s.href.trimmed());
            break;
        }
    // The ids that links of the page click: only their controls need a list page.
    QSet<QString> clicked;
    for (const PageElement& e : d.elements)
        if (e.tag == u"a" || e.tag == u"area") {
            const QString id = ClickedControlId(e.attribute(QStringLiteral("href")));
            if (!id.isNull())
                clicked.insert(id.toLower());
        }
    for (size_t c = 0; c < controls.size(); ++c) {
        const HelpControl& control = controls[c];
        std::vector<Topic>& topics = topicLists[c];
        QSet<QString> seen;
        const auto add = [&](const Topic& t) {
            const QString key = LowerAscii(t.href);
            if (!seen.contains(key)) {
                seen.insert(key);
                topics.push_back(t);
            }
        };
        if (control.kind == HelpControlKind::RelatedTopics) {
            for (const auto& [title, file] : control.items) {
                Topic t;
                // By address into this help, relative to the page, or from the help's top.
                const QString local = LocalHelpAddress(m_helpFileName, base, file);
                const QString ref = RepairReference(m_names, base, local.isNull() ? file : local);
                const QString path = ResolveReference(base, ref);
                if (!path.isEmpty() && !m_names.listedFile(QString(path).replace(u'\\', u'/')).isEmpty()) {
                    const QString name = escapeHtml(title);
                    add({name.isEmpty() ? titleOf(path) : name, ref});
                } else if (local.isNull() && topicAt(file, escapeHtml(title), &t)) {
                    add(t);
                }
            }
        } else {
            const QHash<QString, QStringList>& keywords =
                control.kind == HelpControlKind::ALink ? m_options.associativeKeywords : m_options.indexKeywords;
            for (const QString& keyword : control.keywords)
                for (const QString& path : keywords.value(keyword.toCaseFolded())) {
                    Topic t;
                    if (topicAt(path, QString(), &t))
                        add(t);
                }
        }
        if (topics.size() == 1) {
            targets[c] = topics.front().href;
        } else if (topics.size() > 1 && !control.id.isEmpty() && clicked.contains(control.id.toLower())) {
            // A page of its own beside the page, for the links that point at the control.
            const QString stem = ExtractFileBaseName(pageName);
            QString id = control.id;
            id.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")));
            QString name;
            {
                const std::lock_guard lock(m_shared);
                for (int n = 1;; ++n) {
                    name = stem + u'-' + (id.isEmpty() ? QStringLiteral("topics") : id)
                           + (n > 1 ? u'-' + QString::number(n) : QString()) + QStringLiteral(".htm");
                    const QString key = LowerAscii(folder + name);
                    if (!m_internalNoCase.contains(key) && !m_addedNames.contains(key))
                        break;
                }
                m_addedNames.insert(LowerAscii(folder + name));
            }
            targets[c] = m_names.ApplyFileNameCase(name);
            // Item1 may name the help file to look in rather than give a caption.
            const bool caption = !control.caption.isEmpty() && !control.caption.endsWith(u".chm", Qt::CaseInsensitive);
            const QString title = caption ? escapeHtml(control.caption) : QStringLiteral("Topics");
            QString list;
            for (const Topic& t : topics)
                list += QStringLiteral("<li><a href=\"%1\">%2</a></li>\n").arg(escapeHtml(t.href), t.title);
            const QString text =
                QStringLiteral("<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" "
                               "content=\"text/html; charset=utf-8\"><title>%1</title>%2</head>\n<body>\n"
                               "<h1>%1</h1>\n<ul class=\"topics\">\n%3</ul>\n</body></html>\n")
                    .arg(title,
                         firstSheet.isEmpty()
                             ? QString()
                             : QStringLiteral("<link rel=\"stylesheet\" href=\"%1\">").arg(escapeHtml(firstSheet)),
                         list);
            added.push_back({folder + name, text.toUtf8()});
        }
        if (!control.hidden && !topics.empty()) {
            QString list = QStringLiteral("<ul class=\"topics\">");
            for (const Topic& t : topics)
                list += QStringLiteral("<li><a href=\"%1\">%2</a></li>").arg(escapeHtml(t.href), t.title);
            list += QStringLiteral("</ul>");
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
        if ((e.tag != u"a" && e.tag != u"area") || inReplaced(e.tagBegin))
            continue;
        for (qsizetype a = 0; a < e.attributes.size(); ++a) {
            if (e.attributes[a].name != u"href")
                continue;
            const PageAttributeSpan& span = page.spans[i][static_cast<size_t>(a)];
            const QString id = ClickedControlId(e.attributes[a].value);
            if (id.isNull() || span.valueBegin < 0)
                break;
            for (size_t c = 0; c < controls.size(); ++c) {
                if (controls[c].id.compare(id, Qt::CaseInsensitive) != 0)
                    continue;
                if (targets[c].isNull()) {
                    ++*dead; // a control that leads to no topic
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

} // namespace tarvel
