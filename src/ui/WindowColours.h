#pragma once
// The window's signal colours, taken from its palette so that they read on a
// light and on a dark one alike: a red for text that says something failed, and
// a red tint of the log's background once a run reported an error.

#include <QColor>
#include <QPalette>

namespace tarvel {

// The contrast of two colours as the Web Content Accessibility Guidelines
// measure it: 1 (none) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// Red text that stands out on the palette's window colour by at least 4.5 : 1.
QColor ErrorTextColour(const QPalette& palette);

// The palette's base colour tinted red, with the palette's text on it still at
// 4.5 : 1 or more.
QColor ErrorBaseColour(const QPalette& palette);

} // namespace tarvel
