// The exposure scale shared by the Trigger page and the reply reader, and the duration text of
// the delay labels.
#pragma once

#include <QString>

namespace tarnel {

// 95 slider positions in five linear segments, one per decade.
int SliderPosToExposure(int pos);
// Inverse mapping; a value between two grid points goes to the lower position. 0 for u <= 1.
int ExposureToSliderPos(int u);
// "%d usec" below 1000, "%d msec" below 1000000, else "%d sec" (truncating divisions).
QString DurationText(int usec);

}  // namespace tarnel
