#include "app/log_colours.h"

#include <cmath>

namespace tarnel {

namespace {

double Linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

}  // namespace

double RelativeLuminance(const QColor& colour) {
    const QColor c = colour.toRgb();
    return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsDarkBackground(const QColor& background) {
    return ContrastRatio(background, Qt::white) > ContrastRatio(background, Qt::black);
}

QColor LightLogColour(int type) {
    switch (type) {
        case 0:
            return QColor(128, 0, 255);
        case 1:
            return QColor(0, 0, 255);
        case 2:
            return QColor(0, 128, 0);
        default:
            return QColor(0, 0, 0);
    }
}

QColor LogColour(int type, const QColor& background) {
    const QColor light = LightLogColour(type);
    if (!IsDarkBackground(background)) return light;
    // Raise the HSL lightness, hue and saturation kept, in steps of one 8-bit level: the least
    // change that reaches the target; on a background too light for that, the least that
    // reaches the minimum. White ends the search: on a dark background it always has more than
    // the minimum.
    const QColor hsl = light.toHsl();
    const auto tone = [&hsl](int lightness) {
        return QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness).toRgb();
    };
    for (const double wanted : {kDarkTarget, kDarkMinimum}) {
        for (int lightness = hsl.lightness(); lightness < 255; ++lightness) {
            const QColor colour = tone(lightness);
            if (ContrastRatio(colour, background) >= wanted) return colour;
        }
    }
    return QColor(255, 255, 255);
}

}  // namespace tarnel
