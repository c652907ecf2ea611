// Feeds arbitrary text as a page's style sheet (and as an element's own style) to
// the CSS tokenizer, parser and style inliner over a small fixed page, and to the
// repairs of style text. Every
// @import answers with the same text, so import chains hit their bounds too.

#include "qthelp/pages/PageDrawingRepairs.h"
#include "qthelp/pages/css/StyleInliner.h"

#include <cstdint>
#include <cstdlib>

using namespace tarvel;

namespace {

PageDocument fixedPage(const QString& ownStyle)
{
    PageDocument page;
    auto add = [&page](const char* tag, int parent, QList<PageAttribute> attributes = {}) {
        PageElement e;
        e.tag = QString::fromLatin1(tag);
        e.parent = parent;
        e.attributes = std::move(attributes);
        const int index = int(page.elements.size());
        for (int k = index - 1; k >= 0; --k) {
            if (page.elements[k].parent == parent) {
                e.previousSibling = k;
                e.siblingIndex = page.elements[k].siblingIndex + 1;
                page.elements[k].nextSibling = index;
                break;
            }
        }
        page.elements.push_back(e);
        return index;
    };
    const int html = add("html", -1);
    const int body = add("body", html, {{QStringLiteral("lang"), QStringLiteral("en-US")}});
    const int div =
        add("div", body,
            {{QStringLiteral("id"), QStringLiteral("Main")}, {QStringLiteral("class"), QStringLiteral("a b")}});
    const int p = add("p", div, {{QStringLiteral("class"), QStringLiteral("x")}, {QStringLiteral("style"), ownStyle}});
    add("span", p, {{QStringLiteral("title"), QStringLiteral("abc")}});
    add("h1", body);
    add("p", body);
    const int table =
        add("table", body, {{QStringLiteral("width"), QStringLiteral("50%")}, {QStringLiteral("border"), QString()}});
    const int tr = add("tr", table);
    add("td", tr, {{QStringLiteral("width"), QStringLiteral("20")}});
    add("th", tr);
    add("a", body, {{QStringLiteral("href"), QStringLiteral("x.htm")}});
    return page;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString css = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    PageDocument page = fixedPage(css);
    PageStyleSource link;
    link.isLink = true;
    link.href = QStringLiteral("style.css");
    page.styles.push_back(link);
    PageStyleSource inlineStyle;
    inlineStyle.text = css;
    page.styles.push_back(inlineStyle);

    int loads = 0;
    const StyleSheetLoader load = [&css, &loads](const QString& url, const QString&) {
        ++loads;
        return LoadedStyleSheet{true, url + QString::number(loads), css, nullptr};
    };
    CssLimits limits;
    limits.maxMatchSteps = 2000000;
    QString reason;
    const std::vector<PageAttributeChange> changes = InlineDocumentStyles(page, load, &reason, limits);
    if (loads > 1 + limits.maxImports)
        std::abort();
    for (const PageAttributeChange& c : changes)
        if (c.element < 0 || c.element >= int(page.elements.size()) || c.name.isEmpty())
            std::abort();
    if (!reason.isEmpty() && !changes.empty())
        std::abort();
    // The body's rules, as the background repair reads them.
    const ElementRules body = RulesOfElement(page, 1, load, limits);
    if (body.overLimit && !body.declarations.empty())
        std::abort();
    // The repairs of style text: edits in order, inside the text, none overlapping.
    qsizetype at = 0;
    for (const PageTextEdit& edit : StyleTextRepairs(css, 0, true)) {
        if (edit.begin < at || edit.end < edit.begin || edit.end > css.size())
            std::abort();
        at = edit.end;
    }
    (void)RepairStyleText(css, true);
    return 0;
}
