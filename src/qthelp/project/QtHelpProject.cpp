#include "qthelp/project/QtHelpProject.h"

#include "util/CodePages.h"

#include <QSet>

#include <vector>

namespace tarvel {

namespace {

// The longest path written for an identifier; longer paths are cut.
constexpr qsizetype kMaxIdentifierPath = 255;

XmlElement* addTextElement(XmlElement* parent, const QString& name, const QString& text)
{
    XmlElement* e = parent->appendChild(name);
    e->setText(text);
    return e;
}

} // namespace

QtHelpProject::QtHelpProject(const QtHelpProjectHead& head, HelpNames names)
    : m_names(std::move(names)), m_document(QStringLiteral("QtHelpProject"))
{
    XmlElement* root = m_document.root();
    root->setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    addTextElement(root, QStringLiteral("namespace"), head.nameSpace);
    addTextElement(root, QStringLiteral("virtualFolder"), head.virtualFolder);
    if (!head.customFilterName.isEmpty()) {
        XmlElement* filter = root->appendChild(QStringLiteral("customFilter"));
        filter->setAttribute(QStringLiteral("name"), head.customFilterName);
        for (const QString& attribute : head.filterAttributes)
            addTextElement(filter, QStringLiteral("filterAttribute"), attribute);
    }
    XmlElement* section = root->appendChild(QStringLiteral("filterSection"));
    for (const QString& attribute : head.filterAttributes)
        addTextElement(section, QStringLiteral("filterAttribute"), attribute);
    m_toc = section->appendChild(QStringLiteral("toc"));
    m_keywords = section->appendChild(QStringLiteral("keywords"));
    m_files = section->appendChild(QStringLiteral("files"));
}

void QtHelpProject::addContents(const TZvVTree& tree, const QString& title, const QString& defaultTopic,
                                const QString& utf8DefaultTopic)
{
    PVirtualNode first = tree.GetFirst();
    if (!first)
        return;

    // One pre-order pass. The sections of the current node's ancestors are kept
    // on a stack indexed by level; headings wait in a list until the next node
    // with a target gives them their reference.
    std::vector<XmlElement*> ancestors;
    std::vector<XmlElement*> waitingHeadings;

    XmlElement* container = m_toc;
    if (tree.GetNextSibling(first)) {
        container = m_toc->appendChild(QStringLiteral("section"));
        const QString ref = m_names.makePathRef(defaultTopic, utf8DefaultTopic);
        container->setAttribute(QStringLiteral("ref"), ref);
        container->setAttribute(QStringLiteral("title"), title);
        // A help file without a default topic (or naming a file it lacks) opens
        // at its first page instead of at nothing.
        if (!m_names.namesListedFile(ref))
            waitingHeadings.push_back(container);
    }

    for (PVirtualNode node = first; node; node = tree.GetNext(node)) {
        const TZvNodeData* data = tree.GetNodeData(node);
        const auto level = static_cast<size_t>(tree.GetNodeLevel(node));
        ancestors.resize(level);
        XmlElement* parent = ancestors.empty() ? container : ancestors.back();
        XmlElement* section = parent->appendChild(QStringLiteral("section"));
        ancestors.push_back(section);

        // "ref" is set before "title" so that it comes first in the file, also
        // for a heading whose reference is known only later.
        if (data->DataType == kDataHeading) {
            section->setAttribute(QStringLiteral("ref"), QString());
            waitingHeadings.push_back(section);
        } else {
            const QString ref = m_names.MakeHelpRef(data->DataString, data->Utf8DataString);
            section->setAttribute(QStringLiteral("ref"), ref);
            for (XmlElement* heading : waitingHeadings)
                heading->setAttribute(QStringLiteral("ref"), ref);
            waitingHeadings.clear();
        }
        section->setAttribute(QStringLiteral("title"), data->Text);
    }
    // Headings with no target after them (a tree whose pruning did not run)
    // keep an empty reference.
}

void QtHelpProject::addKeyword(const QString& key, const QString& value, const QString& ref)
{
    XmlElement* keyword = m_keywords->appendChild(QStringLiteral("keyword"));
    keyword->setAttribute(key, value);
    keyword->setAttribute(QStringLiteral("ref"), ref);
}

void QtHelpProject::addIndexKeywords(const TIndexList& index, const HelpCodec& codec)
{
    const QString name = QStringLiteral("name");
    // Every row of the index offers its page once: a parent keyword is written
    // once per page, however many of its second-level keywords lead there, and
    // targets spelt differently that give one reference share their rows.
    const auto addOnce = [&](const QString& keyword, const QString& ref) {
        const qsizetype before = m_writtenKeywords.size();
        // Both strings are shared with the document where nothing changes them.
        m_writtenKeywords.insert({ref, keyword.toCaseFolded()});
        if (m_writtenKeywords.size() != before)
            addKeyword(name, keyword, ref);
    };
    qsizetype rows = 0;
    for (const auto& target : index.entries())
        rows += target.object.Count();
    m_writtenKeywords.reserve(m_writtenKeywords.size() + rows);
    for (const auto& target : index.entries()) {
        const QString ref = m_names.MakeHelpRef(codec.text(target.text), Utf8Reading(target.text));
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

void QtHelpProject::addIdentifiers(const TStringList& lines, const QHash<QString, QString>& utf8Paths)
{
    const QString id = QStringLiteral("id");
    for (const auto& line : lines.entries()) {
        const qsizetype tab = line.text.indexOf(u'\t');
        if (tab < 0)
            continue;
        const QString identifier = line.text.left(tab);
        if (identifier.startsWith(QLatin1String("$topicid_"), Qt::CaseSensitive))
            continue;
        QString path = line.text.mid(tab + 1);
        QString utf8Path = utf8Paths.value(path);
        if (path.size() > kMaxIdentifierPath) {
            qsizetype cut = kMaxIdentifierPath;
            if (path.at(cut - 1).isHighSurrogate()) // never split a character in two
                --cut;
            path.truncate(cut);
        }
        addKeyword(id, identifier, m_names.MakeHelpRef(path, utf8Path.left(kMaxIdentifierPath)));
    }
}

void QtHelpProject::addFile(const QString& fileText)
{
    addTextElement(m_files, QStringLiteral("file"), fileText);
}

void QtHelpProject::clearFiles()
{
    m_files->removeChildren();
}

} // namespace tarvel
