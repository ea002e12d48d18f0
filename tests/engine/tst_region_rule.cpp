// The region rules that settings from outside the Main page must keep: each rule at its edges,
// on both axes, and the message that names the broken one.
#include <QTest>

#include "engine/region_rule.h"

using namespace tarnel;

Q_DECLARE_METATYPE(tarnel::RegionAxis)

class TstRegionRule : public QObject {
    Q_OBJECT

private slots:
    // Both ends belong to the region, so its size is end - start + 1: 0 to 5119 makes 5120
    // columns.
    void rules_data() {
        QTest::addColumn<RegionAxis>("axis");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("broken");  // empty: kept
        const RegionAxis h = RegionAxis::Horizontal;
        const RegionAxis v = RegionAxis::Vertical;
        const QString widthRange = "; the width must be 10 ~ 5120 columns";
        const QString heightRange = "; the height must be 2 ~ 5120 lines";
        QTest::newRow("full width") << h << 0 << 5119 << QString();
        QTest::newRow("narrowest width") << h << 100 << 109 << QString();
        QTest::newRow("narrowest at the right edge") << h << 5110 << 5119 << QString();
        // 100 - 4000 + 1 = -3899. Swapped ends have no message of their own; they fail the range
        // rule through the negative size.
        QTest::newRow("start beyond the end")
            << h << 4000 << 100 << "roi_start_x 4000, roi_end_x 100: a width of -3899" + widthRange;
        QTest::newRow("width 0") << h << 100 << 99
                                 << "roi_start_x 100, roi_end_x 99: a width of 0" + widthRange;
        // A width of 9 breaks the step of 10 as well, but the range is checked first and one
        // message is given.
        QTest::newRow("width 9 is below the range, not a step")
            << h << 0 << 8 << "roi_start_x 0, roi_end_x 8: a width of 9" + widthRange;
        // 5119 + 10 + 1 = 5130. The start lies off the sensor too, yet the range is again what
        // gets reported.
        QTest::newRow("width 5130")
            << h << -10 << 5119 << "roi_start_x -10, roi_end_x 5119: a width of 5130" + widthRange;
        QTest::newRow("width not a multiple of 10")
            << h << 0 << 14
            << "roi_start_x 0, roi_end_x 14: a width of 15; the width must be a multiple of 10";
        // 5129 - 10 + 1 = 5120 passes both the range and the step, which leaves the position as
        // the broken rule.
        QTest::newRow("full width moved past the sensor")
            << h << 10 << 5119 + 10
            << "roi_start_x 10, roi_end_x 5129: a width of 5120; roi_start_x plus the width must "
               "stay within the sensor's 5120 columns";
        // The end is on the sensor and the width of 20 is allowed, so the negative start alone
        // breaks the rule.
        QTest::newRow("starting left of the sensor")
            << h << -10 << 9
            << "roi_start_x -10, roi_end_x 9: a width of 20; roi_start_x plus the width must stay "
               "within the sensor's 5120 columns";
        QTest::newRow("full height") << v << 0 << 5119 << QString();
        QTest::newRow("lowest height at the bottom") << v << 5118 << 5119 << QString();
        // 17 - 3 + 1 = 15, a size refused as a width above but kept as a height, since lines have
        // no step.
        QTest::newRow("any height, no step") << v << 3 << 17 << QString();
        QTest::newRow("height 1") << v << 7 << 7
                                  << "roi_start_y 7, roi_end_y 7: a height of 1" + heightRange;
        QTest::newRow("height 5121")
            << v << -1 << 5119 << "roi_start_y -1, roi_end_y 5119: a height of 5121" + heightRange;
        // 5000 + 121 = 5121, one line past the sensor.
        QTest::newRow("height past the sensor")
            << v << 5000 << 5120
            << "roi_start_y 5000, roi_end_y 5120: a height of 121; roi_start_y plus the height "
               "must stay within the sensor's 5120 lines";
        // The true height is 2^32, which would wrap to 0 in 32 bits, so the size needs wider
        // arithmetic. The lowest int is written as a subtraction because 2147483648 does not fit
        // an int literal.
        QTest::newRow("extremes do not wrap")
            << v << -2147483647 - 1 << 2147483647
            << "roi_start_y -2147483648, roi_end_y 2147483647: a height of 4294967296" +
                   heightRange;
    }
    void rules() {
        QFETCH(RegionAxis, axis);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, broken);
        // The whole message is compared, so a change to its wording or numbers has to be made in
        // the rows too.
        QCOMPARE(BrokenRegionRule(axis, start, end), broken);
    }
};

QTEST_GUILESS_MAIN(TstRegionRule)
#include "tst_region_rule.moc"
