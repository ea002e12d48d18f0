// The region of interest as the Main page edits it, in plain numbers: the limits it keeps while
// the operator types or steps a number, and where the scaled preview draws the region. No
// widgets, so every rule can be checked without a page.
#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "engine/region_rule.h"

namespace tarnel::region {

// The sensor and the region's limits are the ones every region keeps (engine/region_rule.h).
using tarnel::kColumnStep;
using tarnel::kMinHeight;
using tarnel::kSensorSize;
constexpr int kLast = kSensorSize - 1;

// First and last column and line, inclusive: the record's roi_* fields.
struct Roi {
    int startX = 0;
    int endX = kLast;
    int startY = 0;
    int endY = kLast;
    friend bool operator==(const Roi&, const Roi&) = default;
};

// The four edits of the region.
enum class Field { StartX, Width, StartY, Height };

constexpr bool IsHorizontal(Field f) {
    return f == Field::StartX || f == Field::Width;
}

struct Edit {
    Roi roi;
    // What the region controls show afterwards: (control id of idc::mainpage, text).
    std::vector<std::pair<int, QString>> texts;
};

// A number typed into the edit of `field` (text that is no number reads as 0), applied to the
// region: limited, the other side adjusted so the region stays on the sensor, the width rounded
// down to the step. Whatever `roi` holds, the edited axis comes out in order and on the sensor:
// start 0..5110 with a width of 10..5120 in steps of 10, or start 0..5118 with a height of
// 2..5120; this is the one rule for a region about to be sent.
Edit ApplyRegionEdit(const Roi& roi, Field field, int typed);

// The number an arrow of the spin of `field` puts into its edit; `direction` +1 up, -1 down. At a
// limit the number stays as it is (the edit is still applied and sent).
int SpinStep(Field field, int number, int direction);

// ---- preview ----------------------------------------------------------------------------------

// Edges in pixels of the page; right and bottom lie just outside the drawn outline.
struct Edges {
    int left, top, right, bottom;
    friend bool operator==(const Edges&, const Edges&) = default;
};

// The sensor frame: 256 x 256 pixels for 5119 sensor pixels on both axes.
constexpr Edges kPreviewFrame{159, 18, 415, 274};
constexpr int kPreviewScale = 256;
// The grey centre cross: the line y = kCrossY and the column x = kCrossX.
constexpr int kCrossX = 287;
constexpr int kCrossY = 146;

// The region's outline in the preview. An edge that would hide under the centre cross moves
// one pixel outward, so the cross never covers the region's outline.
Edges PreviewEdges(const Roi& roi);

}  // namespace tarnel::region
