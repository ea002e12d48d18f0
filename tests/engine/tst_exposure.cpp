// The exposure slider's scale: five linear segments, one per decade, in both directions.
#include <QtTest>

#include "engine/exposure.h"

using namespace tarnel;

class TestExposure : public QObject {
    Q_OBJECT

private slots:
    void exposureToPosition_data() {
        QTest::addColumn<int>("usec");
        QTest::addColumn<int>("position");
        auto row = [](int usec, int position) { QTest::addRow("%d us", usec) << usec << position; };
        // Each segment's first and last exposure, the values on either side of a boundary, and
        // one between two grid points (it goes to the lower position).
        row(0, 0);
        row(1, 0);
        row(2, 0);
        row(5, 1);
        row(9, 1);
        row(10, 2);
        row(55, 11);
        row(100, 20);
        row(101, 20);
        row(149, 20);
        row(150, 21);
        row(575, 29);
        row(999, 37);
        row(1000, 38);
        row(1001, 38);
        row(4999, 38);
        row(5000, 39);
        row(12345, 40);
        row(50000, 48);
        row(99999, 57);
        row(100000, 58);
        row(100001, 58);
        row(149999, 58);
        row(150000, 59);
        row(555555, 67);
        row(999999, 75);
        row(1000000, 76);
        row(1000001, 76);
        row(1499999, 76);
        row(1500000, 77);
        row(5555555, 85);
        row(9999999, 93);
        row(10000000, 94);
    }
    void exposureToPosition() {
        QFETCH(int, usec);
        QFETCH(int, position);
        QCOMPARE(ExposureToSliderPos(usec), position);
    }

    void positionToExposure_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("usec");
        auto row = [](int position, int usec) {
            QTest::addRow("position %d", position) << position << usec;
        };
        row(0, 1);
        row(1, 5);
        row(20, 100);
        row(21, 150);
        row(38, 1000);
        row(39, 5000);
        row(58, 100000);
        row(59, 150000);
        row(76, 1000000);
        row(77, 1500000);
        row(94, 10000000);
        row(95, 10000000);
    }
    void positionToExposure() {
        QFETCH(int, position);
        QFETCH(int, usec);
        QCOMPARE(SliderPosToExposure(position), usec);
    }

    // Every position's exposure leads back to the same position.
    void roundTrip_data() {
        QTest::addColumn<int>("position");
        for (int p = 0; p <= 94; ++p) QTest::addRow("position %d", p) << p;
    }
    void roundTrip() {
        QFETCH(int, position);
        QCOMPARE(ExposureToSliderPos(SliderPosToExposure(position)), position);
    }
};

QTEST_APPLESS_MAIN(TestExposure)
#include "tst_exposure.moc"
