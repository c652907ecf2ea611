#include "qthelp/project/HelpProject.h"

#include "util/CodePages.h"

namespace tarvel {

namespace {

// The longest path written for an identifier; longer paths are cut.
constexpr qsizetype kMaxIdentifierPath = 255;

} // namespace

HelpProject::HelpProject(QtHelpProjectHead head, HelpNames names) : m_head(std::move(head)), m_names(std::move(names))
{
}

void HelpProject::addContents(const TZvVTree& tree, const QString& title, const QString& defaultTopic,
                              const QString& utf8DefaultTopic)
{
    m_title = title;
    m_defaultTopicRef = m_names.makePathRef(defaultTopic, utf8DefaultTopic);
    if (!m_names.namesListedFile(m_defaultTopicRef))
        m_defaultTopicRef.clear();
    PVirtualNode first = tree.GetFirst();
    if (!first)
        return;

    // One pre-order pass. Headings wait in a list (by index) until the next node
    // with a target gives them their reference.
    std::vector<size_t> waitingHeadings;
    int depthOffset = 0;
    if (tree.GetNextSibling(first)) {
        const QString ref = m_names.makePathRef(defaultTopic, utf8DefaultTopic);
        m_contents.push_back({0, ref, title});
        // A help file without a default topic (or naming a file it lacks) opens
        // at its first page instead of at nothing.
        if (!m_names.namesListedFile(ref))
            waitingHeadings.push_back(m_contents.size() - 1);
        depthOffset = 1;
    }

    for (PVirtualNode node = first; node; node = tree.GetNext(node)) {
        const TZvNodeData* data = tree.GetNodeData(node);
        ProjectContentsEntry entry;
        entry.depth = tree.GetNodeLevel(node) + depthOffset;
        entry.title = data->Text;
        if (data->DataType == kDataHeading) {
            // Empty, not null: the entry has a reference attribute, set later.
            entry.ref = QStringLiteral("");
            waitingHeadings.push_back(m_contents.size());
        } else {
            entry.ref = m_names.MakeHelpRef(data->DataString, data->Utf8DataString);
            for (const size_t heading : waitingHeadings)
                m_contents[heading].ref = entry.ref;
            waitingHeadings.clear();
        }
        m_contents.push_back(std::move(entry));
    }
    // Headings with no target after them (a tree whose pruning did not run)
    // keep an empty reference.
    m_contents.shrink_to_fit();

    // Qt's help engine reads the contents up to the first entry without a
    // title: every entry after it would be lost. An entry without one is
    // titled with the name of the file it opens.
    for (ProjectContentsEntry& entry : m_contents) {
        if (!entry.title.trimmed().isEmpty())
            continue;
        const QString file = entry.ref.left(entry.ref.indexOf(u'#'));
        const QString name = file.mid(file.lastIndexOf(u'/') + 1);
        entry.title = name.isEmpty() ? QStringLiteral("Untitled") : name;
    }
}

namespace {

QString placed(const TargetPlacer& place, const QString& target)
{
    return place && !target.isNull() ? place(target) : target;
}

} // namespace

void HelpProject::addIndexKeywords(const TIndexList& index, const HelpCodec& codec, const TargetPlacer& place)
{
    // Every row of the index offers its page once: a parent keyword is written
    // once per page, however many of its second-level keywords lead there, and
    // targets spelt differently that give one reference share their rows.
    const auto addOnce = [&](const QString& keyword, const QString& ref) {
        const qsizetype before = m_writtenKeywords.size();
        // Both strings are shared with the keyword rows where nothing changes them.
        m_writtenKeywords.insert({ref, keyword});
        if (m_writtenKeywords.size() != before)
            m_keywords.push_back({false, keyword, ref});
    };
    qsizetype rows = 0;
    for (const auto& target : index.entries())
        rows += target.object.Count();
    m_writtenKeywords.reserve(m_writtenKeywords.size() + rows);
    m_keywords.reserve(m_keywords.size() + static_cast<size_t>(rows));
    for (const auto& target : index.entries()) {
        const QString ref =
            m_names.MakeHelpRef(placed(place, codec.text(target.text)), placed(place, Utf8Reading(target.text)));
        // Nothing to open: Qt's help would refuse the keyword (the generator with
        // a line of its own for each).
        if (ref.isEmpty()) {
            m_keywordsWithoutTarget += target.object.Count();
            continue;
        }
        for (const auto& keyword : target.object.entries()) {
            QString text = codec.text(keyword.text);
            const qsizetype tab = text.indexOf(u'\t');
            if (tab >= 0) {
                addOnce(text.left(tab), ref);
                text.replace(u'\t', QStringLiteral("; "));
            }
            addOnce(text, ref);
        }
    }
}

void HelpProject::addIdentifiers(const TStringList& lines, const QHash<QString, QString>& utf8Paths,
                                 const TargetPlacer& place)
{
    for (const auto& line : lines.entries()) {
        const qsizetype tab = line.text.indexOf(u'\t');
        if (tab < 0)
            continue;
        const QString identifier = line.text.left(tab);
        if (identifier.startsWith(QLatin1String("$topicid_"), Qt::CaseSensitive))
            continue;
        QString path = line.text.mid(tab + 1);
        const QString utf8Path = utf8Paths.value(path);
        if (path.size() > kMaxIdentifierPath) {
            qsizetype cut = kMaxIdentifierPath;
            if (path.at(cut - 1).isHighSurrogate()) // never split a character in two
                --cut;
            path.truncate(cut);
        }
        const QString ref = m_names.MakeHelpRef(placed(place, path), placed(place, utf8Path.left(kMaxIdentifierPath)));
        if (ref.isEmpty()) {
            ++m_keywordsWithoutTarget;
            continue;
        }
        m_keywords.push_back({true, identifier, ref});
    }
}

QSet<QString> HelpProject::identifierFiles() const
{
    QSet<QString> files;
    for (const ProjectKeyword& row : m_keywords)
        if (row.identifier)
            files.insert(row.ref.left(row.ref.indexOf(u'#')));
    return files;
}

void HelpProject::placeIdentifiers(const std::function<QString(const QString& fileText)>& titleOf)
{
    // The named rows of each reference, in order; the first ones not yet taken
    // serve the identifiers of that reference.
    QHash<QString, std::vector<size_t>> namedRows;
    for (size_t i = 0; i < m_keywords.size(); ++i)
        if (!m_keywords[i].identifier && !m_keywords[i].text.isEmpty())
            namedRows[m_keywords[i].ref].push_back(i);
    QHash<QString, size_t> taken;
    QSet<QString> placed;
    std::vector<ProjectKeyword> rows;
    rows.reserve(m_keywords.size());
    std::vector<bool> keep(m_keywords.size(), true);
    for (size_t i = 0; i < m_keywords.size(); ++i) {
        ProjectKeyword& row = m_keywords[i];
        if (!row.identifier)
            continue;
        keep[i] = false;
        if (placed.contains(row.text))
            continue;
        placed.insert(row.text);
        const auto named = namedRows.constFind(row.ref);
        size_t& next = taken[row.ref];
        if (named != namedRows.cend() && next < named->size()) {
            m_keywords[(*named)[next++]].id = row.text;
            continue;
        }
        const QString file = row.ref.left(row.ref.indexOf(u'#'));
        QString title = titleOf ? titleOf(file).simplified() : QString();
        if (title.isEmpty())
            title = file.mid(file.lastIndexOf(u'/') + 1);
        if (title.isEmpty())
            title = QStringLiteral("Untitled");
        row = ProjectKeyword{false, title, row.ref, row.text};
        keep[i] = true;
    }
    for (size_t i = 0; i < m_keywords.size(); ++i)
        if (keep[i])
            rows.push_back(std::move(m_keywords[i]));
    m_keywords = std::move(rows);
}

} // namespace tarvel
