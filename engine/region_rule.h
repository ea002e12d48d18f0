// The rules a region of interest keeps, as the Main page keeps them while the operator edits it:
// a width of 10 to 5120 columns in steps of 10, a height of 2 to 5120 lines, and the region on
// the 5120 x 5120 sensor (start plus extent at most 5120). Regions that come from elsewhere (the
// command line, a settings file) are checked against them before anything is sent.
#pragma once

#include <QString>

namespace tarnel {

// The sensor: 5120 columns by 5120 lines, numbered from 0.
constexpr int kSensorSize = 5120;
// Widths are multiples of the region step, which is always 10; so is the narrowest width.
constexpr int kColumnStep = 10;
constexpr int kMinWidth = kColumnStep;
constexpr int kMinHeight = 2;

enum class RegionAxis { Horizontal, Vertical };

// `start` and `end` are the first and last column (or line), inclusive: the record's roi_*
// fields. Empty when they keep every rule of the axis; otherwise the first rule they break,
// named, with the values that break it.
QString BrokenRegionRule(RegionAxis axis, int start, int end);

}  // namespace tarnel
