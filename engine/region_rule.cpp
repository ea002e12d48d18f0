/*
 * Holds the limits of each axis in a constant entry and runs both axes through one check, which
 * returns either an empty string or a message made of the values and the rule they break.
 */
#include "engine/region_rule.h"

namespace tarnel {

namespace {

struct AxisRule {
    const char* startKey;
    const char* endKey;
    const char* extent;  // what end - start + 1 is called
    int minExtent;
    int step;  // the extent is a multiple of it
    const char* units;
};

constexpr AxisRule kHorizontal{"roi_start_x", "roi_end_x", "width",
                               kMinWidth,     kColumnStep, "columns"};
constexpr AxisRule kVertical{"roi_start_y", "roi_end_y", "height", kMinHeight, 1, "lines"};

}  // namespace

QString BrokenRegionRule(RegionAxis axis, int start, int end) {
    const AxisRule& a = axis == RegionAxis::Horizontal ? kHorizontal : kVertical;
    // Both ends count, hence the + 1. The sum is done in 64 bits because the ends may be any int:
    // -1 to 2147483647 gives 2147483649, which an int cannot hold.
    const qint64 extent = qint64(end) - start + 1;
    const QString values = QStringLiteral("%1 %2, %3 %4: a %5 of %6")
                               .arg(QLatin1String(a.startKey))
                               .arg(start)
                               .arg(QLatin1String(a.endKey))
                               .arg(end)
                               .arg(QLatin1String(a.extent))
                               .arg(extent);
    if (extent < a.minExtent || extent > kSensorSize)
        return values + QStringLiteral("; the %1 must be %2 ~ %3 %4")
                            .arg(QLatin1String(a.extent))
                            .arg(a.minExtent)
                            .arg(kSensorSize)
                            .arg(QLatin1String(a.units));
    // Columns 0 to 1283 make 1284, which leaves 4 and is refused; lines have step 1, so this test
    // never fails for them.
    if (extent % a.step != 0)
        return values + QStringLiteral("; the %1 must be a multiple of %2")
                            .arg(QLatin1String(a.extent))
                            .arg(a.step);
    // start + extent is end + 1: 5000 to 5199 has a valid extent of 200 but reaches 5200, past
    // 5120.
    if (start < 0 || start + extent > kSensorSize)
        return values + QStringLiteral("; %1 plus the %2 must stay within the sensor's %3 %4")
                            .arg(QLatin1String(a.startKey), QLatin1String(a.extent))
                            .arg(kSensorSize)
                            .arg(QLatin1String(a.units));
    return QString();
}

}  // namespace tarnel
