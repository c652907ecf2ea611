#pragma once
// The topics that help controls lead to, and the pages that list them. A
// keyword's topics are found once for the whole help, a list is cut at a bound
// (a real control lists tens of topics), one list page serves every control that
// lists the same topics, and the list pages together stay within a bound of
// bytes: a help whose thousands of pages each name a keyword of thousands of
// topics would otherwise add pages × topics entries. Pages on several threads
// share one: it locks itself.

#include "qthelp/names/HelpNames.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace tarvel {

// Bounds of the help controls' lists over a conversion.
struct HelpControlLimits {
    int maxTopics = 200;                        // topics a list shows at most; a control with more shows the first ones
    qint64 maxListPageBytes = 64 * 1024 * 1024; // of all list pages added; later lists get no page
    qsizetype maxListCharsPerPage = 4 * 1024 * 1024; // of the lists put in place of one page's controls
};

struct HelpTopic {
    QString title; // HTML text
    QString href;  // from the help's top, in the stored spelling, anchor kept
};

class HelpControlTopics {
public:
    // title: the title of a page of the help (internal path), HTML text, or empty.
    HelpControlTopics(const HelpNames& names, std::function<QString(const QString& path)> title,
                      const HelpControlLimits& limits = HelpControlLimits());
    const HelpControlLimits& limits() const { return m_limits; }

    // The topic that a path from the help's top ("/" or "\\" between levels, an
    // anchor kept) names, titled with title or else the page's own; false when it
    // names no stored file.
    bool topicFromTop(const QString& path, QString title, HelpTopic* topic);

    // The topics of a keyword of the map (keywords case-folded), in the map's order,
    // each once, at most maxTopics + 1 (so that a cut shows). mapName keeps the
    // keywords of different maps apart.
    std::vector<HelpTopic> keywordTopics(const QHash<QString, QStringList>& map, const QString& mapName,
                                         const QString& keyword);

    // The list page for these topics under this caption, by internal path: the
    // one made before for the same list, or a new one, returned in *added. Its name
    // comes from the list itself ("topics-" and a digest, at the help's top), so
    // that it is the same whichever page, on whichever thread, asks first. Empty
    // once the list pages have reached maxListPageBytes. taken: whether an
    // internal path of the help is this path but for ASCII case. styleSheet: a
    // sheet for the page, from the help's top, or empty.
    QString listPage(const QString& caption, const std::vector<HelpTopic>& topics, const QString& styleSheet,
                     const std::function<bool(const QString& path)>& taken,
                     std::optional<std::pair<QString, QByteArray>>* added);

    // Controls whose lists were cut at maxTopics, and those left without a list
    // page by maxListPageBytes (each time one asks).
    qint64 cutLists() const { return m_cutLists; }
    qint64 listsWithoutPage() const { return m_listsWithoutPage; }
    void countCut() { ++m_cutLists; }
    // Controls with a face left as they are by maxListCharsPerPage.
    qint64 listsNotInPlace() const { return m_listsNotInPlace; }
    void countNotInPlace() { ++m_listsNotInPlace; }

private:
    const HelpNames& m_names;
    std::function<QString(const QString&)> m_title;
    HelpControlLimits m_limits;
    std::mutex m_lock;                                      // over the members below
    QHash<QString, std::vector<HelpTopic>> m_keywordTopics; // by map name, "\n", keyword
    QHash<QByteArray, QString> m_listPages;                 // by digest of caption and topics: the page, or empty
    QSet<QString> m_addedNames;                             // lower-cased internal paths of the list pages
    qint64 m_listPageBytes = 0;
    std::atomic<qint64> m_cutLists{0};
    std::atomic<qint64> m_listsNotInPlace{0};
    std::atomic<qint64> m_listsWithoutPage{0};
};

// Text as HTML text: "&", "<", ">" and '"' escaped.
QString EscapeHtml(QString text);

} // namespace tarvel
