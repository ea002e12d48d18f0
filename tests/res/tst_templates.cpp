// The dialog tables and the window layouts as data, without a window: dialog units, ids, names,
// and layout rows.
#include <QRect>
#include <QSet>
#include <QtTest>
#include <algorithm>

#include "res/ids.h"
#include "res/layouts.h"
#include "res/templates.h"

using namespace tarnel;

// Checks the dialog templates and window layouts by looking them up by id and comparing converted
// sizes, ids and placements with fixed expectations. Qt Test runs a slot once per row of the _data
// function that shares its name, and the row's cells reach it through QFETCH. The unit conversions
// depend on a current base that outlives a single test, so the test that changes it also puts the
// reference base back.
class TestTemplates : public QObject {
    Q_OBJECT

private slots:
    void dialogUnits_data() {
        // Cells must have exactly the type their column declares, hence the int casts on the ids
        // in the rows.
        QTest::addColumn<int>("dlg");
        QTest::addColumn<int>("id");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("console") << int(dlg::Main) << int(idc::main::LogConsole)
                                 << QRect(11, 466, 491, 159);
        QTest::newRow("tab control")
            << int(dlg::Main) << int(idc::main::Tabs) << QRect(11, 55, 491, 406);
        QTest::newRow("Save") << int(dlg::Main) << int(idc::main::Save) << QRect(353, 11, 51, 23);
        QTest::newRow("pad up") << int(dlg::Main) << int(idc::main::PadUp)
                                << QRect(476, 11, 11, 11);
        QTest::newRow("access code")
            << int(dlg::Main) << int(idc::main::AccessCode) << QRect(11, 36, 75, 20);
        QTest::newRow("chooser list")
            << int(dlg::SelectCom) << int(idc::selectcom::List) << QRect(11, 11, 137, 130);
        QTest::newRow("chooser OK")
            << int(dlg::SelectCom) << int(idc::Ok) << QRect(11, 146, 65, 20);
    }
    // Sets no base itself, so the expected pixels hold only while the reference base is current.
    void dialogUnits() {
        QFETCH(int, dlg);
        QFETCH(int, id);
        QFETCH(QRect, pixels);
        const res::ControlTemplate* c = res::FindControl(*res::FindTemplate(dlg), id);
        QVERIFY(c);
        const res::PixelRect r = res::ToPixels(*c);
        QCOMPARE(QRect(r.x, r.y, r.w, r.h), pixels);
        // Client size of the main window.
        const res::DialogTemplate* main = res::FindTemplate(dlg::Main);
        // Does not depend on the row, so it is checked again with each one.
        QCOMPARE(QSize(res::DluX(main->w), res::DluY(main->h)), QSize(512, 666));
    }

    // Dialog units follow the font's base, rounded half away from zero as Windows rounds them;
    // lengths drawn in reference pixels scale by the base over the reference's.
    void unitsFollowTheBase_data() {
        QTest::addColumn<int>("baseX");
        QTest::addColumn<int>("baseY");
        QTest::addColumn<QRect>("units");
        QTest::addColumn<QRect>("pixels");
        QTest::addColumn<QSize>("scaledWindow");  // the normal window's 512 x 666
        // A horizontal unit is a quarter of the base width and a vertical one an eighth of its
        // height: 1 * 6 / 4 = 1.5 gives 2, 341 * 6 / 4 = 511.5 gives 512, and 410 * 13 / 8 =
        // 666.25 gives 666.
        QTest::newRow("reference, halves up")
            << 6 << 13 << QRect(1, 3, 341, 410) << QRect(2, 5, 512, 666) << QSize(512, 666);
        // Negative halves tell the rounding rules apart: -1 * 6 / 4 = -1.5 must give -2, where
        // adding a half and flooring would give -1.
        QTest::newRow("reference, halves away from zero")
            << 6 << 13 << QRect(-1, -3, 7, 4) << QRect(-2, -5, 11, 7) << QSize(512, 666);
        QTest::newRow("9-point Segoe UI")
            << 7 << 16 << QRect(-1, 3, 341, 410) << QRect(-2, 6, 597, 820) << QSize(597, 820);
        QTest::newRow("12-point, larger")
            << 10 << 19 << QRect(7, 14, 50, 12) << QRect(18, 33, 125, 29) << QSize(853, 973);
    }
    void unitsFollowTheBase() {
        QFETCH(int, baseX);
        QFETCH(int, baseY);
        QFETCH(QRect, units);
        QFETCH(QRect, pixels);
        QFETCH(QSize, scaledWindow);
        res::SetCurrentBase({baseX, baseY});
        // A control built here rather than taken from a table, so the row alone decides the units,
        // negative ones included.
        const res::ControlTemplate c{1,         res::Kind::Button, "x",           units.x(),
                                     units.y(), units.width(),     units.height()};
        const res::PixelRect r = res::ToPixels(c);
        QCOMPARE(QRect(r.x, r.y, r.w, r.h), pixels);
        // Scales pixels directly, not through dialog units: for base 10 x 19, 512 * 10 / 6 = 853.3
        // gives 853 and 666 * 19 / 13 = 973.4 gives 973.
        QCOMPARE(QSize(res::ScaledX(512), res::ScaledY(666)), scaledWindow);
        res::SetCurrentBase(res::kReferenceBase);
    }

    void templatesAreWellFormed() {
        for (int dlg : {dlg::About, dlg::Main, dlg::MainPage, dlg::Trigger, dlg::Gain, dlg::Gamma,
                        dlg::Isp, dlg::SelectCom, dlg::SensorReg, dlg::Fpn, dlg::Blank}) {
            const res::DialogTemplate* t = res::FindTemplate(dlg);
            QVERIFY(t);
            QCOMPARE(t->id, dlg);
            QSet<int> ids;
            for (const res::ControlTemplate& c : t->controls) {
                // Controls with this id may repeat within a dialog, and they skip the name check
                // below as well.
                if (c.id == res::kNoId) continue;
                QVERIFY2(!ids.contains(c.id), qPrintable(QString("%1/%2").arg(dlg).arg(c.id)));
                ids.insert(c.id);
                // Every control the operator can use has a text or an accessible name.
                const bool hasText = c.text && *c.text;
                // A label passes with neither text nor name; any other kind needs one of them, and
                // an empty text does not count.
                QVERIFY2(hasText || c.name || c.kind == res::Kind::Label,
                         qPrintable(QString("%1/%2 has no name").arg(dlg).arg(c.id)));
            }
        }
        // An id without a template must give null, not some default dialog.
        QVERIFY(!res::FindTemplate(101));
    }

    // A layout table names controls of the main window, each once and inside the window, and both
    // tables name the same ones: a control that only one mode placed would keep that mode's place
    // in the other.
    void layoutTablesAreWellFormed_data() {
        QTest::addColumn<bool>("factory");
        QTest::newRow("normal") << false;
        QTest::newRow("factory") << true;
    }
    void layoutTablesAreWellFormed() {
        QFETCH(bool, factory);
        namespace layout = res::layout;
        const layout::WindowLayout& l = layout::ForMode(factory);
        const layout::WindowLayout& other = layout::ForMode(!factory);
        const res::DialogTemplate& main = *res::FindTemplate(dlg::Main);
        QList<int> ids, otherIds;
        for (const layout::Placement& p : l.controls) {
            const QString where = QString::number(p.id);
            QVERIFY2(res::FindControl(main, p.id), qPrintable(where));
            QVERIFY2(!ids.contains(p.id), qPrintable(where));
            ids << p.id;
            // Edges are inclusive: a control may end exactly at the window's width or height, and
            // a zero size is accepted.
            QVERIFY2(p.rect.x >= 0 && p.rect.y >= 0 && p.rect.w >= 0 && p.rect.h >= 0 &&
                         p.rect.x + p.rect.w <= l.width && p.rect.y + p.rect.h <= l.height,
                     qPrintable(where));
        }
        for (const layout::Placement& p : other.controls) otherIds << p.id;
        // Sorted because the two tables may list their controls in different orders; only the ids
        // have to agree.
        std::sort(ids.begin(), ids.end());
        std::sort(otherIds.begin(), otherIds.end());
        QCOMPARE(ids, otherIds);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed; QRect and QSize work without a
// GUI application.
QTEST_GUILESS_MAIN(TestTemplates)
#include "tst_templates.moc"
