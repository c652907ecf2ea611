#pragma once
// A page as the rewriting sees it: its elements in document order, each with its
// tag, attributes, place in the tree and the range of its start tag in the page
// text, and the page's style sources in order. The page reader builds it from the
// decoded page; the style inliner reads it and answers with attribute changes,
// which the page writer splices into the start tags it names.

#include <QList>
#include <QString>

#include <vector>

namespace tarvel {

struct PageAttribute {
    QString name;  // ASCII lower case
    QString value; // character references resolved
};

struct PageElement {
    QString tag;                     // ASCII lower case
    QList<PageAttribute> attributes; // in source order; the first of a repeated name counts
    int parent = -1;                 // index of the parent element; -1 at the top
    int previousSibling = -1;        // index of the previous element with the same parent
    int nextSibling = -1;            // index of the next element with the same parent
    int siblingIndex = 1;            // 1-based position among the parent's element children
    qsizetype tagBegin = 0;          // the start tag's range in the page text: "<" ...
    qsizetype tagEnd = 0;            // ... one past its ">"

    // The attribute's value; empty when absent (names compared in lower case).
    QString attribute(const QString& name) const
    {
        for (const PageAttribute& a : attributes)
            if (a.name == name)
                return a.value;
        return QString();
    }
    bool hasAttribute(const QString& name) const
    {
        for (const PageAttribute& a : attributes)
            if (a.name == name)
                return true;
        return false;
    }
};

// One style source of the page, in the page's order: the text of a style element,
// or the address of a style sheet that a link element names (rel="stylesheet").
struct PageStyleSource {
    bool isLink = false;
    QString text;  // the style element's text
    QString href;  // the link's address as written
    QString media; // the media attribute of the style or link element
};

struct PageDocument {
    QString text;    // the whole decoded page
    QString address; // its internal path, "\\" between levels; empty when not known
    std::vector<PageElement> elements;
    std::vector<PageStyleSource> styles;
};

// A change of one attribute of one element: set (replace or add) the value.
struct PageAttributeChange {
    int element = -1;
    QString name;  // ASCII lower case
    QString value; // plain text; the writer escapes it for its quotes
};

} // namespace tarvel
