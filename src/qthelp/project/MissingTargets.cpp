#include "qthelp/project/MissingTargets.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace tarvel {

namespace {

// The elements below root with the given name, in document order, without
// recursion: a contents tree may be nested very deep.
void collect(const XmlElement* root, const QString& name, std::vector<const XmlElement*>& out)
{
    std::vector<const XmlElement*> stack{root};
    while (!stack.empty()) {
        const XmlElement* e = stack.back();
        stack.pop_back();
        if (e != root && e->name() == name)
            out.push_back(e);
        const auto& children = e->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
}

const XmlElement* findChild(const XmlElement* parent, const QString& name)
{
    for (const XmlElement* child : parent->children())
        if (child->name() == name)
            return child;
    return nullptr;
}

} // namespace

QStringList MissingTargetLines(const XmlDocument& project, qint64 deadPageLinks, qint64 controlsWithoutTopic,
                               int maxLines)
{
    QStringList lines;
    const XmlElement* root = project.root();
    const XmlElement* section = root ? findChild(root, QStringLiteral("filterSection")) : nullptr;
    if (!section)
        return lines;

    QSet<QString> stored;
    if (const XmlElement* files = findChild(section, QStringLiteral("files")))
        for (const XmlElement* file : files->children())
            stored.insert(file->text());
    const auto missing = [&](const QString& ref) {
        if (ref.isEmpty())
            return false; // a heading without any target: nothing to open
        const qsizetype hash = ref.indexOf(u'#');
        return !stored.contains(hash < 0 ? ref : ref.left(hash));
    };

    qint64 unnamed = 0;
    const auto say = [&](const QString& line) {
        if (lines.size() < maxLines)
            lines << line;
        else
            ++unnamed;
    };

    // Entries into merged help files, by merged file in order of appearance.
    QStringList mergedFiles;
    QHash<QString, qint64> mergedCounts;
    std::vector<const XmlElement*> entries;
    if (const XmlElement* toc = findChild(section, QStringLiteral("toc")))
        collect(toc, QStringLiteral("section"), entries);
    for (const XmlElement* entry : entries) {
        const QString ref = entry->attribute(QStringLiteral("ref"));
        if (!missing(ref))
            continue;
        const qsizetype merged = ref.indexOf(QLatin1String("::"));
        if (merged > 0) {
            const QString file = ref.left(merged);
            if (!mergedCounts.contains(file))
                mergedFiles << file;
            ++mergedCounts[file];
            continue;
        }
        say(QStringLiteral("Contents entry \"%1\" points to \"%2\", which is not in the help file")
                .arg(entry->attribute(QStringLiteral("title")), ref));
    }

    std::vector<const XmlElement*> keywords;
    if (const XmlElement* list = findChild(section, QStringLiteral("keywords")))
        collect(list, QStringLiteral("keyword"), keywords);
    for (const XmlElement* keyword : keywords) {
        const QString ref = keyword->attribute(QStringLiteral("ref"));
        if (!missing(ref))
            continue;
        if (keyword->hasAttribute(QStringLiteral("id")))
            say(QStringLiteral("Identifier \"%1\" points to \"%2\", which is not in the help file")
                    .arg(keyword->attribute(QStringLiteral("id")), ref));
        else
            say(QStringLiteral("Index keyword \"%1\" points to \"%2\", which is not in the help file")
                    .arg(keyword->attribute(QStringLiteral("name")), ref));
    }
    if (unnamed > 0)
        lines << QStringLiteral("Further contents entries, index keywords and identifiers that point to files not in "
                                "the help file: %1")
                     .arg(unnamed);
    for (const QString& file : mergedFiles)
        lines << QStringLiteral("Contents entries that point into the merged help file \"%1\", which is not part "
                                "of this Qt help file: %2")
                     .arg(file)
                     .arg(mergedCounts.value(file));
    if (deadPageLinks > 0)
        lines << QStringLiteral("Links in pages that point to files not in the help file: %1").arg(deadPageLinks);
    if (controlsWithoutTopic > 0)
        lines << QStringLiteral("Help controls with no topic: %1").arg(controlsWithoutTopic);
    return lines;
}

} // namespace tarvel
