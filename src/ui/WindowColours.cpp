/*
 * Picks error colours that read against the palette. Each colour's relative luminance feeds
 * ContrastRatio, which ErrorTextColour and ErrorBaseColour test against 4.5 : 1 while they step a
 * red further or nearer to the palette colour until it passes.
 */
#include "ui/WindowColours.h"

#include <QtMath>

namespace tarvel {

namespace {

constexpr double kReadable = 4.5;

double channel(double c)
{
    // Turns an sRGB channel into linear light: at or below 0.04045 it scales straight, above that
    // it follows the 2.4 power curve (0.5 gives about 0.214).
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor mix(const QColor& a, const QColor& b, double share)
{
    return QColor::fromRgbF(float(a.redF() * (1 - share) + b.redF() * share),
                            float(a.greenF() * (1 - share) + b.greenF() * share),
                            float(a.blueF() * (1 - share) + b.blueF() * share));
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The added 0.05 keeps the ratio finite on black: white on black is 1.05 / 0.05 = 21.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor ErrorTextColour(const QPalette& palette)
{
    const QColor back = palette.color(QPalette::Window);
    // A full red, darkened on a light window and lightened on a dark one until it reads.
    const bool light = luminance(back) > 0.18;
    QColor best = light ? QColor(Qt::black) : QColor(Qt::white);
    for (int step = 0; step <= 20; ++step) {
        // On a light window the lightness falls from 96 to 16 in steps of 4; on a dark one it
        // rises from 140 to 240 in steps of 5.
        const int lightness = light ? 96 - step * 4 : 140 + step * 5;
        const QColor red = QColor::fromHsl(0, 255, qBound(0, lightness, 255));
        if (ContrastRatio(red, back) >= kReadable)
            return red;
    }
    // None of the 21 reds reached the ratio, so plain black or white is used.
    return best;
}

QColor ErrorBaseColour(const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    // The red share falls from 0.3 in steps of 0.05; if no tint keeps the text readable, the
    // untinted base is returned.
    for (double share = 0.3; share > 0.0; share -= 0.05) {
        const QColor tinted = mix(base, QColor(255, 0, 0), share);
        if (ContrastRatio(tinted, text) >= kReadable)
            return tinted;
    }
    return base;
}

} // namespace tarvel
