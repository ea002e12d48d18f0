// The log console's colours: the message-type colours on a light background, and lighter tones of
// the same hues on a dark one, chosen against the actual background so they stay readable
// whatever dark palette the desktop uses.
#pragma once

#include <QColor>

namespace tarnel {

// WCAG 2 relative luminance (0 black .. 1 white) of an sRGB colour.
double RelativeLuminance(const QColor& colour);
// WCAG 2 contrast ratio, 1 .. 21, whichever of the two is lighter.
double ContrastRatio(const QColor& a, const QColor& b);
// A background is dark when white text on it has more contrast than black text.
bool IsDarkBackground(const QColor& background);

// 0 violet, 1 blue, 2 dark green, anything else black: the colours on a light background.
QColor LightLogColour(int type);
// The colour of a message type on `background`: the light colour on a light background; on a dark
// one the same hue made lighter until it reaches kDarkTarget (never below kDarkMinimum).
QColor LogColour(int type, const QColor& background);

// Contrast aimed at on a dark background, and the least it may have.
constexpr double kDarkTarget = 7.0;
constexpr double kDarkMinimum = 4.5;

}  // namespace tarnel
