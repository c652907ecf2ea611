#pragma once
// The few computed values the style inliner reads (font size, line height, width,
// top border width, border spacing, padding), from an element's cascaded
// declarations and its parent's computed style. 96 pixels to the inch.

#include "qthelp/pages/css/CssStyleSheet.h"

namespace tarvel {

enum class TMeasureUnit { muNone, muPX, muEM, muREM, muPercent, muNumber };

struct TMeasure {
    float fValue = 0;
    TMeasureUnit fMUnit = TMeasureUnit::muNone;
    bool mfNotAuto = false; // set and not automatic
};

struct TBaseElementStyle {
    float fontSize = 16;      // px; "medium"
    float rootFontSize = 16;  // px; what rem counts in
    TMeasure LineHeight;      // px, em, rem, percent or number, as declared
    TMeasure Width;           // px or percent
    float borderTopWidth = 3; // px, before the style is taken into account
    bool borderTopVisible = false;
    float HCellSpacing = 0; // px
    float VCellSpacing = 0;
    float paddingTop = 0; // px

    // The top border's width in whole pixels: 0 unless it has a visible style.
    int topBorderPixels() const;
};

// Starts a computed style from the parent's (nullptr at the top): inherited
// values are taken over, the others start at their initial values.
TBaseElementStyle InheritStyle(const TBaseElementStyle* parent);

// Applies one declaration to the style being computed; values that do not parse
// are ignored, as CSS ignores invalid declarations.
void ApplyDeclaration(TBaseElementStyle& style, const TBaseElementStyle* parent, const TCSSValue& value);

// Whole pixels of a length in pixels: rounded to the nearest.
int WholePixels(float px);

} // namespace tarvel
