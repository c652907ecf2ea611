/*
 * Builds the Qt help project XML for a HelpProject, either as bytes or saved to a file.
 * projectDocument makes the whole tree: the namespace, the virtual folder, an optional custom
 * filter, then one filter section that holds the attributes, a toc of nested sections, the
 * keywords and the files. Each public function builds a fresh document from the project on every
 * call, so the two always agree.
 */
#include "qthelp/output/QtHelpProjectWriter.h"

#include "util/XmlWriter.h"

#include <memory>
#include <vector>

namespace tarvel {

namespace {

XmlElement* addTextElement(XmlElement* parent, const QString& name, const QString& text)
{
    XmlElement* e = parent->appendChild(name);
    e->setText(text);
    return e;
}

std::unique_ptr<XmlDocument> projectDocument(const HelpProject& project)
{
    const QtHelpProjectHead& head = project.head();
    auto document = std::make_unique<XmlDocument>(QStringLiteral("QtHelpProject"));
    XmlElement* root = document->root();
    root->setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    addTextElement(root, QStringLiteral("namespace"), head.nameSpace);
    addTextElement(root, QStringLiteral("virtualFolder"), head.virtualFolder);
    // A custom filter is written only when it has a name, and it lists the same attributes as the
    // filter section.
    if (!head.customFilterName.isEmpty()) {
        XmlElement* filter = root->appendChild(QStringLiteral("customFilter"));
        filter->setAttribute(QStringLiteral("name"), head.customFilterName);
        for (const QString& attribute : head.filterAttributes)
            addTextElement(filter, QStringLiteral("filterAttribute"), attribute);
    }
    XmlElement* section = root->appendChild(QStringLiteral("filterSection"));
    for (const QString& attribute : head.filterAttributes)
        addTextElement(section, QStringLiteral("filterAttribute"), attribute);

    // The entries come in pre-order with their depths: the sections of the
    // current entry's ancestors are kept on a stack indexed by depth.
    XmlElement* toc = section->appendChild(QStringLiteral("toc"));
    std::vector<XmlElement*> ancestors;
    const QString ref = QStringLiteral("ref");
    const QString title = QStringLiteral("title");
    const QString sectionName = QStringLiteral("section");
    for (const ProjectContentsEntry& entry : project.contents()) {
        // The stack is cut to the entry's depth, clamped to 0 to its size. For depths 0, 1, 2, 1
        // the sizes before each append are 0, 1, 2 and 1, so the last entry becomes a child of the
        // first one. A depth of 5 with one ancestor on the stack is cut to 1, making the entry a
        // child of that ancestor.
        ancestors.resize(static_cast<size_t>(qMax(0, qMin<int>(entry.depth, int(ancestors.size())))));
        XmlElement* parent = ancestors.empty() ? toc : ancestors.back();
        XmlElement* e = parent->appendChild(sectionName);
        e->setAttribute(ref, entry.ref);
        e->setAttribute(title, entry.title);
        ancestors.push_back(e);
    }

    XmlElement* keywords = section->appendChild(QStringLiteral("keywords"));
    const QString keywordName = QStringLiteral("keyword");
    const QString name = QStringLiteral("name");
    const QString id = QStringLiteral("id");
    for (const ProjectKeyword& keyword : project.keywords()) {
        XmlElement* e = keywords->appendChild(keywordName);
        // An identifier keyword carries its text in the id attribute rather than in name.
        e->setAttribute(keyword.identifier ? id : name, keyword.text);
        if (!keyword.id.isEmpty())
            e->setAttribute(id, keyword.id);
        e->setAttribute(ref, keyword.ref);
    }

    XmlElement* files = section->appendChild(QStringLiteral("files"));
    const QString file = QStringLiteral("file");
    // The files are written in the project's order, each one as a text element.
    for (const QString& fileText : project.files())
        addTextElement(files, file, fileText);
    return document;
}

} // namespace

QByteArray QtHelpProjectBytes(const HelpProject& project)
{
    return projectDocument(project)->toBytes();
}

bool SaveQtHelpProject(const HelpProject& project, const QString& path, QString* errorMessage)
{
    return projectDocument(project)->saveToFile(path, errorMessage);
}

} // namespace tarvel
