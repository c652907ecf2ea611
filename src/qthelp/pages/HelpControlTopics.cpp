/*
 * Finds and caches the topics that help controls lead to, and builds the HTML pages that list
 * them. topicFromTop accepts a path only when it names a stored file. keywordTopics gathers a
 * keyword's topics through topicFromTop, drops duplicates and caches the result per map and
 * keyword. listPage digests a list and reuses the page already made for that digest, or else names
 * and builds a new one within the byte budget.
 */
#include "qthelp/pages/HelpControlTopics.h"

#include "qthelp/pages/PageReferences.h"
#include "util/Paths.h"

#include <QCryptographicHash>

namespace tarvel {

QString EscapeHtml(QString text)
{
    // The ampersand goes first; escaping it after the others would turn "&lt;" into "&amp;lt;".
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    text.replace(u'"', QStringLiteral("&quot;"));
    return text;
}

HelpControlTopics::HelpControlTopics(const HelpNames& names, std::function<QString(const QString&)> title,
                                     const HelpControlLimits& limits)
    : m_names(names), m_title(std::move(title)), m_limits(limits)
{
}

bool HelpControlTopics::topicFromTop(const QString& path, QString title, HelpTopic* topic)
{
    // The path is repaired to the stored spelling and resolved back again. The topic exists only
    // if that internal path, with backslashes turned to slashes, is a listed file.
    const QString href = RepairReference(m_names, {}, RelativeFromTop({}, path));
    const QString internal = ResolveReference({}, href);
    if (internal.isEmpty() || m_names.listedFile(QString(internal).replace(u'\\', u'/')).isEmpty())
        return false;
    if (title.isEmpty() && m_title)
        title = m_title(internal);
    if (title.isEmpty())
        title = EscapeHtml(ExtractFileName(internal, kChmDelims));
    *topic = {title, href};
    return true;
}

std::vector<HelpTopic> HelpControlTopics::keywordTopics(const QHash<QString, QStringList>& map, const QString& mapName,
                                                        const QString& keyword)
{
    const QString key = mapName + u'\n' + keyword;
    {
        const std::lock_guard lock(m_lock);
        if (const auto it = m_keywordTopics.constFind(key); it != m_keywordTopics.cend())
            return *it;
    }
    // Found without the lock (titles are read from the help): another thread may
    // find the same topics at the same time.
    std::vector<HelpTopic> topics;
    QSet<QString> seen;
    for (const QString& path : map.value(keyword)) {
        HelpTopic topic;
        if (!topicFromTop(path, QString(), &topic))
            continue;
        // Duplicates are compared by href with ASCII letters lowered, so "A.htm" and "a.htm" count
        // once.
        const QString same = LowerAscii(topic.href);
        if (seen.contains(same))
            continue;
        seen.insert(same);
        topics.push_back(std::move(topic));
        // One more than a list shows, so that the cut is seen.
        if (topics.size() > size_t(m_limits.maxTopics))
            break;
    }
    const std::lock_guard lock(m_lock);
    // If two threads raced here, the later insert replaces the earlier one.
    m_keywordTopics.insert(key, topics);
    return topics;
}

QString HelpControlTopics::listPage(const QString& caption, const std::vector<HelpTopic>& topics,
                                    const QString& styleSheet, const std::function<bool(const QString& path)>& taken,
                                    std::optional<std::pair<QString, QByteArray>>* added)
{
    // Lists are told apart by a digest of all they show: a list may be long.
    QCryptographicHash digest(QCryptographicHash::Sha1);
    digest.addData(caption.toUtf8());
    digest.addData(QByteArray('\n' + styleSheet.toUtf8()));
    for (const HelpTopic& t : topics)
        digest.addData(QByteArray('\n' + LowerAscii(t.href).toUtf8()));
    const QByteArray key = digest.result();
    const std::lock_guard lock(m_lock);
    if (const auto it = m_listPages.constFind(key); it != m_listPages.cend()) {
        // A digest stored with an empty page means the byte budget was already exceeded, so every
        // repeated request counts again as a list without a page.
        if (it->isEmpty())
            ++m_listsWithoutPage;
        return *it;
    }

    // The name takes the first 16 hex digits of the digest. If a help path or another list page
    // already has that name, ignoring ASCII case, "-2", "-3" and so on are tried until one is
    // free.
    const QString stem = QStringLiteral("topics-") + QString::fromLatin1(key.toHex().left(16));
    QString path;
    for (int n = 1;; ++n) {
        path = stem + (n > 1 ? u'-' + QString::number(n) : QString()) + QStringLiteral(".htm");
        const QString lower = LowerAscii(path);
        if (!taken(lower) && !m_addedNames.contains(lower))
            break;
    }
    // At the help's top, the topics' and the sheet's paths lead from the page as they are.
    QString list;
    for (const HelpTopic& t : topics)
        list += QStringLiteral("<li><a href=\"%1\">%2</a></li>\n").arg(EscapeHtml(t.href), t.title);
    const QString sheet = styleSheet.isEmpty()
                              ? QString()
                              : QStringLiteral("<link rel=\"stylesheet\" href=\"%1\">").arg(EscapeHtml(styleSheet));
    const QByteArray bytes = QStringLiteral("<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" "
                                            "content=\"text/html; charset=utf-8\"><title>%1</title>%2</head>\n<body>\n"
                                            "<h1>%1</h1>\n<ul class=\"topics\">\n%3</ul>\n</body></html>\n")
                                 .arg(caption, sheet, list)
                                 .toUtf8();
    // A page that would push the total past maxListPageBytes is not made. Its digest is stored
    // with an empty page, so later requests for the same list stop at the lookup above.
    if (m_listPageBytes + bytes.size() > m_limits.maxListPageBytes) {
        ++m_listsWithoutPage;
        m_listPages.insert(key, QString());
        return QString();
    }
    m_listPageBytes += bytes.size();
    m_addedNames.insert(LowerAscii(path));
    m_listPages.insert(key, path);
    // Only the call that made the page gets it in *added, so the caller writes each list page
    // once.
    added->emplace(path, bytes);
    return path;
}

} // namespace tarvel
