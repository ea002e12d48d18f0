#include "pages/region.h"

#include <algorithm>

#include "res/ids.h"

namespace tarnel::region {

namespace {

namespace m = idc::mainpage;

QString Num(int v) {
    return QString::number(v);
}

}  // namespace

Edit ApplyRegionEdit(const Roi& roi, Field field, int typed) {
    Edit e{roi, {}};
    Roi& r = e.roi;
    // The record may hold what the camera reported, its start and end checked one by one: an
    // end before the start, or a width beyond the sensor. Such a region is limited first, so
    // that none is ever sent reversed.
    if (IsHorizontal(field)) {
        int w;
        if (field == Field::StartX) {
            // A new start moves the region and keeps its width while it fits.
            w = std::clamp(r.endX - r.startX + 1, kColumnStep, kSensorSize);
            r.startX = std::clamp(typed, 0, kSensorSize - kColumnStep);
            e.texts.emplace_back(m::RoiStartX, Num(r.startX));
        } else {
            w = std::clamp(typed, kColumnStep, kSensorSize);
            const int start = std::clamp(r.startX, 0, kSensorSize - kColumnStep);
            if (start != r.startX) e.texts.emplace_back(m::RoiStartX, Num(start));
            r.startX = start;
        }
        if (r.startX + w > kSensorSize) w = kSensorSize - r.startX;
        w -= w % kColumnStep;
        r.endX = r.startX + w - 1;
        e.texts.emplace_back(m::RoiWidth, Num(w));
        e.texts.emplace_back(m::RoiEndXLabel, Num(r.endX));
    } else {
        int h;
        if (field == Field::StartY) {
            h = std::clamp(r.endY - r.startY + 1, kMinHeight, kSensorSize);
            r.startY = std::clamp(typed, 0, kSensorSize - kMinHeight);
            e.texts.emplace_back(m::RoiStartY, Num(r.startY));
        } else {
            h = std::clamp(typed, kMinHeight, kSensorSize);
            const int start = std::clamp(r.startY, 0, kSensorSize - kMinHeight);
            if (start != r.startY) e.texts.emplace_back(m::RoiStartY, Num(start));
            r.startY = start;
        }
        // The height needs no rounding.
        if (r.startY + h > kSensorSize) h = kSensorSize - r.startY;
        r.endY = r.startY + h - 1;
        e.texts.emplace_back(m::RoiHeight, Num(h));
        e.texts.emplace_back(m::RoiEndYLabel, Num(r.endY));
    }
    return e;
}

int SpinStep(Field field, int number, int direction) {
    // The arrows stop short of the limits the edit applies afterwards; the height's down arrow
    // reaches 1, which the edit then raises to 2.
    if (direction > 0) {
        switch (field) {
            case Field::StartX:
                return number < kSensorSize - kColumnStep ? number + 1 : number;
            case Field::Width:
                return number <= kSensorSize - kColumnStep ? number + kColumnStep : number;
            case Field::StartY:
                return number < kSensorSize - kMinHeight ? number + 1 : number;
            case Field::Height:
                return number < kLast ? number + 1 : number;
        }
    } else {
        switch (field) {
            case Field::StartX:
            case Field::StartY:
                return number > 0 ? number - 1 : number;
            case Field::Width:
                return number > kColumnStep ? number - kColumnStep : number;
            case Field::Height:
                return number > 1 ? number - 1 : number;
        }
    }
    return number;
}

Edges PreviewEdges(const Roi& roi) {
    const Edges& f = kPreviewFrame;
    Edges e{f.left + kPreviewScale * roi.startX / kLast, f.top + kPreviewScale * roi.startY / kLast,
            f.right - kPreviewScale * (kLast - roi.endX) / kLast,
            f.bottom - kPreviewScale * (kLast - roi.endY) / kLast};
    if (e.left == kCrossX) e.left = kCrossX - 1;
    if (e.right == kCrossX + 1) e.right = kCrossX + 2;
    if (e.top == kCrossY) e.top = kCrossY - 1;
    if (e.bottom == kCrossY + 1) e.bottom = kCrossY + 2;
    return e;
}

}  // namespace tarnel::region
