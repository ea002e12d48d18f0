/*
 * Maps slider positions 0 to 94 to exposures of 1 to 10000000 and back; neighbouring segments meet
 * at the same values in both directions, so every grid exposure returns to its own position.
 */
#include "engine/exposure.h"

namespace tarnel {

int SliderPosToExposure(int p) {
    if (p <= 0) return 1;
    if (p <= 20) return 5 * p;
    if (p <= 38) return 50 * (p - 18);
    if (p <= 58) return 5000 * (p - 38);
    if (p <= 76) return 50000 * (p - 56);
    if (p > 94) p = 94;
    return 500000 * (p - 74);
}

int ExposureToSliderPos(int u) {
    if (u <= 1) return 0;
    // 64-bit: 18 * u overflows 32 bits above about 119 seconds.
    const long long v = u;
    if (v <= 100) return static_cast<int>(20 * v / 100);
    // For 525: (9450 - 1800) / 900 truncates to 8, giving position 28, which maps back to 500.
    if (v <= 1000) return static_cast<int>((18 * v - 1800) / 900 + 20);
    if (v <= 100000) return static_cast<int>(20 * v / 100000 + 38);
    if (v <= 1000000) return static_cast<int>((18 * v - 1800000) / 900000 + 58);
    return static_cast<int>((18 * v - 18000000) / 9000000 + 76);
}

QString DurationText(int usec) {
    if (usec < 1000) return QString::asprintf("%d usec", usec);
    if (usec < 1000000) return QString::asprintf("%d msec", usec / 1000);
    return QString::asprintf("%d sec", usec / 1000000);
}

}  // namespace tarnel
