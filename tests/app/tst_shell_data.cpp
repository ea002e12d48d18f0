// The shell's data without a window: the per-user settings and the access code, the port list,
// and the dialog templates' geometry and the main window's layout tables.
#include <QSet>
#include <QSettings>
#include <QtTest>
#include <algorithm>

#include "engine/settings.h"
#include "res/ids.h"
#include "res/layouts.h"
#include "res/templates.h"
#include "serial/ports.h"

using namespace tarnel;

namespace {
// Checks the parts of the shell that are plain data, using literal expected values and no widgets.
// The settings and access code tests share one stored profile: they write a starting state through
// Profile(), call the engine function, then read the stored result back through a fresh Profile().
// The port tests pass string lists straight to ArrangePorts, so no serial hardware is involved.
// The remaining tests look up dialog templates and layout tables by id and check sizes, uniqueness
// and bounds. Since the profile is persistent, it has to be emptied before a test relies on its
// defaults.
QSettings Profile() {
    return QSettings(QStringLiteral("Brenlow Corporation"), QStringLiteral("tarnel"));
}
}  // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order. A
// slot named like a test plus _data supplies its rows, and the test body runs once per row.
class TestShellData : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row as well as before each test function, so a code stored by one
    // accessCode row cannot decide the next. It empties the real per-user store of that
    // organisation and application name, not a temporary copy.
    void init() { Profile().clear(); }

    void logSettingWrittenWhenMissingOrEmpty_data() {
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QString>("after");
        // An invalid QVariant stands for a key that is absent. The next row's QVariant(QString())
        // is valid although its string is null, so it does get written, and the two cases stay
        // distinct.
        QTest::newRow("missing") << QVariant() << "100";
        QTest::newRow("empty") << QVariant(QString()) << "100";
        QTest::newRow("set") << QVariant(QString("7")) << "7";
        // Text that is no number is left as it stands: the default replaces a missing or empty
        // value, not an unusable one.
        QTest::newRow("not a number") << QVariant(QString("many")) << "many";
    }
    void logSettingWrittenWhenMissingOrEmpty() {
        QFETCH(QVariant, before);
        QFETCH(QString, after);
        if (before.isValid()) Profile().setValue("Setting/max_log_files", before);
        EnsureLogSetting();
        QSettings settings = Profile();
        QCOMPARE(settings.value("Setting/max_log_files").toString(), after);
        // The whole list of groups is compared, so EnsureLogSetting must not create a group
        // besides Setting.
        QCOMPARE(settings.childGroups(), QStringList{"Setting"});
    }

    void accessCode_data() {
        QTest::addColumn<QString>("stored");  // code whose hash is stored; empty: none yet
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("built-in") << ""
                                  << "8526" << true;
        QTest::newRow("built-in, wrong") << ""
                                         << "8525" << false;
        QTest::newRow("built-in, prefix") << ""
                                          << "852" << false;
        // The typed text is compared untrimmed, so a trailing blank makes a different code.
        QTest::newRow("built-in, blank after") << ""
                                               << "8526 " << false;
        QTest::newRow("built-in, empty") << ""
                                         << "" << false;
        QTest::newRow("changed") << "Open Sesame"
                                 << "Open Sesame" << true;
        QTest::newRow("changed, case") << "Open Sesame"
                                       << "open sesame" << false;
        QTest::newRow("changed, old code") << "Open Sesame"
                                           << "8526" << false;
        // A code outside ASCII must be turned into bytes the same way when it is stored and when
        // it is checked, or the hashes would differ.
        QTest::newRow("unicode") << "Zugang\u00e4"
                                 << "Zugang\u00e4" << true;
    }
    void accessCode() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        if (!stored.isEmpty()) SetAccessCode(stored);
        QCOMPARE(CheckAccessCode(typed), accepted);
        // Only a hash is ever stored.
        const QString value = Profile().value("Setting/access_code_sha256").toString();
        // Rows with an empty stored column never call SetAccessCode, yet a hash of 64 hex digits
        // must exist here. CheckAccessCode therefore has to write the built-in code's hash itself,
        // even when the typed code is refused.
        QCOMPARE(value.size(), 64);
        QCOMPARE(value, AccessCodeHash(stored.isEmpty() ? QString("8526") : stored));
    }

    void accessCodeHashIsSha256Hex() {
        QCOMPARE(AccessCodeHash("abc"),
                 QString("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        // An administrator may paste the hash in capitals.
        Profile().setValue("Setting/access_code_sha256", AccessCodeHash("abc").toUpper());
        // AccessCodeHash returns lower-case digits, so this passes only if the comparison ignores
        // the case of the stored hash.
        QVERIFY(CheckAccessCode("abc"));
    }

    void ports_data() {
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QStringList() << QStringList() << QStringList();
        // Names compare character by character: COM10 precedes COM3 because 1 sorts before 3, and
        // COM1 comes first as a prefix of COM10.
        QTest::newRow("alphabetical, not numeric")
            << QStringList{"COM3", "COM10", "COM1"} << QStringList()
            << QStringList{"COM1", "COM10", "COM3"};
        // The two lists are merged into one order rather than appended: the extra path starts with
        // a slash, which sorts before letters, so it leads the system ports.
        QTest::newRow("case-insensitive")
            << QStringList{"ttyUSB0", "TTYS1"} << QStringList{"/dev/pts/4", "Com2"}
            << QStringList{"/dev/pts/4", "Com2", "TTYS1", "ttyUSB0"};
        QTest::newRow("duplicates once")
            << QStringList{"ttyS0"} << QStringList{"ttyS0", "ttyS0"} << QStringList{"ttyS0"};
        QTest::newRow("long path kept whole")
            << QStringList() << QStringList{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00"}
            << QStringList{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00"};
    }
    void ports() {
        QFETCH(QStringList, system);
        QFETCH(QStringList, extra);
        QFETCH(QStringList, expected);
        QCOMPARE(ArrangePorts(system, extra), expected);
    }

    void atMost256Ports() {
        QStringList many;
        // Padding to three digits makes alphabetical order equal numeric order, so the 256 names
        // kept are ttyX000 to ttyX255.
        for (int i = 0; i < 300; ++i) many << QString("ttyX%1").arg(i, 3, 10, QChar('0'));
        // The extra path would sort first, yet the list must still begin with ttyX000: system
        // ports fill the limit and the extra one is dropped.
        const QStringList ports = ArrangePorts(many, {"/dev/pts/1"});
        QCOMPARE(ports.size(), 256);
        QCOMPARE(ports.first(), QString("ttyX000"));
        QCOMPARE(ports.last(), QString("ttyX255"));
    }

    void dialogUnits_data() {
        QTest::addColumn<int>("dlg");
        QTest::addColumn<int>("id");
        QTest::addColumn<QRect>("pixels");
        QTest::newRow("console") << int(dlg::Main) << int(idc::main::LogConsole)
                                 << QRect(11, 466, 491, 159);
        // The tab control ends at 55 + 406 = 461, five pixels above the console at 466, and both
        // share the right edge 11 + 491 = 502.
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
    void dialogUnits() {
        QFETCH(int, dlg);
        QFETCH(int, id);
        QFETCH(QRect, pixels);
        const res::ControlTemplate* c = res::FindControl(*res::FindTemplate(dlg), id);
        // QVERIFY returns from the test on failure, so the dereference below is not reached with a
        // null pointer.
        QVERIFY(c);
        const res::PixelRect r = res::ToPixels(*c);
        QCOMPARE(QRect(r.x, r.y, r.w, r.h), pixels);
        // Client size of the main window.
        const res::DialogTemplate* main = res::FindTemplate(dlg::Main);
        QCOMPARE(QSize(res::DluX(main->w), res::DluY(main->h)), QSize(512, 666));
    }

    void templatesAreWellFormed() {
        for (int dlg : {dlg::About, dlg::Main, dlg::MainPage, dlg::Trigger, dlg::Gain, dlg::Gamma,
                        dlg::Isp, dlg::SelectCom, dlg::SensorReg, dlg::Fpn, dlg::Blank}) {
            const res::DialogTemplate* t = res::FindTemplate(dlg);
            QVERIFY(t);
            QCOMPARE(t->id, dlg);
            QSet<int> ids;
            for (const res::ControlTemplate& c : t->controls) {
                // Controls without an id of their own share kNoId, so they may repeat; other ids
                // must be unique within a template because FindControl looks up by id.
                if (c.id == res::kNoId) continue;
                QVERIFY2(!ids.contains(c.id), qPrintable(QString("%1/%2").arg(dlg).arg(c.id)));
                ids.insert(c.id);
                // Every control the operator can use has a text or an accessible name.
                const bool hasText = c.text && *c.text;
                QVERIFY2(hasText || c.name || c.kind == res::Kind::Label,
                         qPrintable(QString("%1/%2 has no name").arg(dlg).arg(c.id)));
            }
        }
        // An id that has no template yields null.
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
            // Zero sizes are allowed, and a control may end exactly on the window's edge. The
            // limits are those of the mode under test, as each table carries its own width and
            // height.
            QVERIFY2(p.rect.x >= 0 && p.rect.y >= 0 && p.rect.w >= 0 && p.rect.h >= 0 &&
                         p.rect.x + p.rect.w <= l.width && p.rect.y + p.rect.h <= l.height,
                     qPrintable(where));
        }
        for (const layout::Placement& p : other.controls) otherIds << p.id;
        // The tables may list controls in different orders, so both id lists are sorted first. As
        // ids holds no duplicates, a repeated id in the other table also makes the comparison
        // fail.
        std::sort(ids.begin(), ids.end());
        std::sort(otherIds.begin(), otherIds.end());
        QCOMPARE(ids, otherIds);
    }
};

// Creates a QCoreApplication without GUI support, so the tests run without a display and must not
// construct widgets.
QTEST_GUILESS_MAIN(TestShellData)
#include "tst_shell_data.moc"
