// Every dialog as built, one text file per dialog and mode in dialog_dumps/: each control's id,
// kind, text, rectangle and whether it is shown. A change of a text or a place, however small,
// fails here until the dump is updated in the same commit (TARNEL_UPDATE_DUMPS=1 rewrites the
// files; read the difference before committing it).
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QtTest>
#include <memory>

#include "app/select_com.h"
#include "app/tarnel_dlg.h"
#include "base/version.h"
#include "res/builder_ui.h"
#include "res/ids.h"

using namespace tarnel;

namespace {

// What a control shows as its text: a button's, label's or frame's text, an edit's contents,
// a list's rows, a tab control's tabs. The tool's version reads as {version}, so that a release
// changes no dump (the About box test checks the version itself).
QString TextOf(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return QString(l->text()).replace(ToolVersion(), QStringLiteral("{version}"));
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    QStringList rows;
    if (auto* c = qobject_cast<QComboBox*>(w))
        for (int i = 0; i < c->count(); ++i) rows << c->itemText(i);
    if (auto* l = qobject_cast<QListWidget*>(w))
        for (int i = 0; i < l->count(); ++i) rows << l->item(i)->text();
    if (auto* t = qobject_cast<res::TabControl*>(w))
        for (int i = 0; i < t->Bar()->count(); ++i) rows << t->Bar()->tabText(i);
    return rows.join(QLatin1Char('|'));
}

QString Quoted(QString text) {
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// One line per control of `dialog`, in creation order:
// `<id> <kind> "<text>" <x>,<y> <w>x<h> shown|hidden`.
QString Dump(QWidget* dialog, const QString& title) {
    QString out =
        QStringLiteral("# %1: %2x%3\n").arg(title).arg(dialog->width()).arg(dialog->height());
    for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->property("ctrlId").isValid()) continue;  // not a control of the table
        const QRect r = w->geometry();
        QString kind = QString::fromLatin1(w->metaObject()->className());
        kind = kind.mid(kind.lastIndexOf(QLatin1Char(':')) + 1);
        out += QStringLiteral("%1 %2 %3 %4,%5 %6x%7 %8\n")
                   .arg(w->property("ctrlId").toInt())
                   .arg(kind, Quoted(TextOf(w)))
                   .arg(r.x())
                   .arg(r.y())
                   .arg(r.width())
                   .arg(r.height())
                   .arg(w->isHidden() ? "hidden" : "shown");
    }
    return out;
}

QString DumpPath(const QString& name) {
    return QStringLiteral(TARNEL_DUMP_DIR "/") + name + QStringLiteral(".txt");
}

// Compares the dump with its file, line by line, or rewrites the file when asked to.
void Compare(const QString& name, const QString& dump) {
    QFile file(DumpPath(name));
    if (qEnvironmentVariableIsSet("TARNEL_UPDATE_DUMPS")) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(dump.toUtf8());
        return;
    }
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QStringList expected = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const QStringList built = dump.split(QLatin1Char('\n'));
    for (int i = 0; i < std::max(expected.size(), built.size()); ++i) {
        const QString want = expected.value(i, QStringLiteral("<end>"));
        const QString got = built.value(i, QStringLiteral("<end>"));
        QVERIFY2(got == want, qPrintable(QStringLiteral("%1.txt line %2:\n   built %3\n    file %4")
                                             .arg(name)
                                             .arg(i + 1)
                                             .arg(got, want)));
    }
}

std::unique_ptr<CtarnelDlg> MakeWindow(bool factory) {
    DlgOptions options;
    options.startWorker = false;
    options.systemPorts = false;
    auto w = std::make_unique<CtarnelDlg>(options);
    w->show();
    w->SetFactoryMode(factory);
    return w;
}

}  // namespace

class TestDialogDumps : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        res::UseDialogFont();  // as the application object does
        QVERIFY(QDir(QStringLiteral(TARNEL_DUMP_DIR)).exists());
    }

    // The main window and every page of its tab set, in each mode.
    void windowAndPages_data() {
        QTest::addColumn<bool>("factory");
        QTest::addColumn<int>("dlg");
        const int normal[] = {dlg::Main, dlg::MainPage, dlg::Trigger, dlg::Gain, dlg::Isp};
        for (int id : normal) QTest::addRow("%d normal", id) << false << id;
        for (int id : normal) QTest::addRow("%d factory", id) << true << id;
        for (int id : {dlg::SensorReg, dlg::Fpn, dlg::Blank})
            QTest::addRow("%d factory", id) << true << id;
    }
    void windowAndPages() {
        QFETCH(bool, factory);
        QFETCH(int, dlg);
        auto w = MakeWindow(factory);
        QWidget* dialog = dlg == dlg::Main ? w.get() : w->Page(dlg);
        QVERIFY(dialog);
        const QString mode = factory ? QStringLiteral("factory") : QStringLiteral("normal");
        Compare(QStringLiteral("%1-%2").arg(dlg).arg(mode),
                Dump(dialog, QStringLiteral("dialog %1, %2 mode").arg(dlg).arg(mode)));
    }

    void aboutBox() {
        res::ControlRegistry registry;
        CAboutDlg about(nullptr, &registry);
        Compare(QStringLiteral("%1").arg(dlg::About),
                Dump(&about, QStringLiteral("dialog %1").arg(dlg::About)));
    }

    void portChooser() {
        CDlg_Select_Com chooser({QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyS0")});
        Compare(QStringLiteral("%1").arg(dlg::SelectCom),
                Dump(&chooser, QStringLiteral("dialog %1").arg(dlg::SelectCom)));
    }
};

QTEST_MAIN(TestDialogDumps)
#include "tst_dialog_dumps.moc"
