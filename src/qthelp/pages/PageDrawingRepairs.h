#pragma once
// Repairs of what Qt Assistant's renderer draws differently from a browser:
// changes after which a browser draws the page as before while Assistant draws it
// as the browser does. Assistant reads lengths in points as pixels, ignores the
// rules of a style element wrapped in "<!--" and "-->", reads relative <font
// size> values as absolute ones, and never paints the body's background. The
// repairs are made with and without inline styles.

#include "qthelp/pages/PageReader.h"
#include "qthelp/pages/PageReferences.h"
#include "qthelp/pages/css/StyleInliner.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace tarvel {

// The edits that repair style text (a style sheet, a style element's text or a
// style attribute's value), at text positions plus offset: every length in points
// written in pixels (4/3 pixels to the point, two decimals at most); with
// commentMarkers, the "<!--" and "-->" that HTML pages wrap style rules in
// removed. Strings, comments and url() addresses stay as written.
std::vector<PageTextEdit> StyleTextRepairs(QStringView css, qsizetype offset, bool commentMarkers);

// The same, applied: the text repaired.
QString RepairStyleText(QStringView css, bool commentMarkers = false);

// The absolute size a browser computes for a <font size> value that is relative
// ("+1", "-2": from the default size 3, kept within 1 to 7); a null string for an
// absolute value or one that is no size.
QString AbsoluteFontSize(QStringView value);

// Whether a page is read as XHTML by browsers (by its extension), where comment
// markers in a style element are real comments.
bool IsXhtmlPage(const QString& chmPath);

// The edits of a read page's style elements, style attributes and <font size>
// values; html: the page is read as HTML (comment markers in style elements go).
std::vector<PageTextEdit> PageDrawingRepairs(const PageReading& page, bool html);

// The body's background, which Assistant never paints, carried by an element
// wrapped around the body's content, which it does paint; the body's side
// margins become the wrapper's padding, so that the background fills the body's
// width. The top and bottom margins stay on the body: padding there would keep a
// first paragraph's margin from collapsing with the body's, and move the text.
struct BodyBackgroundRepair {
    std::vector<PageTextEdit> edits;       // the wrapper's start and end tags
    std::vector<PageAttributeChange> body; // the body's side margins made 0
};
struct BodyBackgroundContext {
    StyleSheetLoader load; // the page's style sheets
    // The colour ("#rrggbb") that stands for an image, a reference as the page
    // (from) or a sheet writes it; empty when there is none (not found, not an
    // image, or not opaque).
    std::function<QString(const QString& reference, const QString& from)> imageColour;
    // A reference from a sheet, rewritten to lead from the page.
    std::function<QString(const QString& reference, const QString& from)> rebase;
    CssLimits limits;
};
// Nothing when the body has no background, when style rules select the body's
// children (a wrapper would break them), or a side margin is not known in pixels.
BodyBackgroundRepair RepairBodyBackground(const PageReading& page, const BodyBackgroundContext& context);

} // namespace tarvel
