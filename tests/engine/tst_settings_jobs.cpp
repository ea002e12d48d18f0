// The window's settings-file jobs against the simulated camera on a pty: how each one ended,
// as a typed outcome that a caller can act on without reading the log.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/camera_settings_file.h"
#include "rig.h"

using namespace tarnel;
using Kind = Outcome::Kind;

// Runs the save and load jobs on a fresh rig for each row and checks the returned outcome against
// what the log or the disk shows. In outcomes() a row first prepares the file, then the lines
// missing from the first report, then the initial read-back, and only after that the later faults,
// so each fault hits the intended stage. saveTargets() saves onto a symlink, a FIFO and a
// directory and examines the name itself afterwards. The rows of outcomes() share one scratch
// folder, so a row that needs a missing file must use a name that no other row creates.
class TestSettingsJobs : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void outcomes_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("file");         // in the scratch folder
        // Empty content creates no file at all, which is what the row loading "missing.ini" relies
        // on.
        QTest::addColumn<QByteArray>("content");   // written there first unless empty
        QTest::addColumn<bool>("silent");          // the camera answers nothing after connecting
        QTest::addColumn<QStringList>("dropped");  // lines its reports leave out from the first
        QTest::addColumn<QStringList>("droppedLater");  // and after connecting
        QTest::addColumn<Outcome>("outcome");
        // Matched as a part of the log; rows ending in " - " leave out the reason that follows, so
        // its wording is not tested.
        QTest::addColumn<QString>("logHolds");
        // The model matches the one the simulated camera reports, so rows built on this text get
        // past the model check.
        const QByteArray ours = "[camera]\nmodel=VZ-701R-HB\n[settings]\n";
        QTest::newRow("saved") << true << "a.ini" << QByteArray() << false << QStringList()
                               << QStringList() << Outcome::Of(Kind::Done)
                               << "Camera Settings Saved\n";
        // Nothing creates the folder "none", so opening the file fails with ENOENT.
        QTest::newRow("save into a missing folder")
            << true << "none/a.ini" << QByteArray() << false << QStringList() << QStringList()
            << Outcome::Of(Kind::FileError, ENOENT) << "Camera Settings Not Saved - ";
        QTest::newRow("save without a report")
            << true << "a.ini" << QByteArray() << true << QStringList() << QStringList()
            << Outcome::Of(Kind::NoAnswer) << "Camera Settings Not Saved - no complete report\n";
        QTest::newRow("loaded") << false << "b.ini" << ours + "TriggerMode=1\n"
                                << false << QStringList() << QStringList()
                                << Outcome::Of(Kind::Done) << "Camera Settings Loaded\n";
        QTest::newRow("load a missing file")
            << false << "missing.ini" << QByteArray() << false << QStringList() << QStringList()
            << Outcome::Of(Kind::FileError, ENOENT) << "Camera Settings Not Loaded - ";
        // A file from another model and a value out of range both end as EINVAL; only the log text
        // tells them apart.
        QTest::newRow("load from another model")
            << false << "c.ini"
            << QByteArray("[camera]\nmodel=VZ-500M\n[settings]\nTriggerMode=1\n") << false
            << QStringList() << QStringList() << Outcome::Of(Kind::FileError, EINVAL)
            << "saved from a VZ-500M";
        QTest::newRow("load a value out of range")
            << false << "d.ini" << ours + "Vita25kAnalogGain=9\n"
            << false << QStringList() << QStringList() << Outcome::Of(Kind::FileError, EINVAL)
            << "Camera Settings Not Loaded\n";
        // Outside factory mode the FPN correction is not sent; the camera keeps its own.
        QTest::newRow("camera reports other values")
            << false << "e.ini" << ours + "fpnc_enable=1\n"
            << false << QStringList() << QStringList() << Outcome::Of(Kind::Corrupted)
            << "Camera Settings Loaded with differences\n";
        // The log line is the same as for differing values, so the outcome kind alone shows that
        // the read-back never came.
        QTest::newRow("load without a read-back")
            << false << "f.ini" << ours + "TriggerMode=1\n"
            << true << QStringList() << QStringList() << Outcome::Of(Kind::NoAnswer)
            << "Camera Settings Loaded with differences\n";
        // Lines lost on the way: neither job works from a report without them.
        QTest::newRow("save from a report lacking lines")
            << true << "g.ini" << QByteArray() << false << QStringList{"ffc_gain"} << QStringList()
            << Outcome::Of(Kind::NoAnswer)
            << "Camera Settings Not Saved - the report lacks ffc_gain\n";
        QTest::newRow("load after a report lacking lines")
            << false << "h.ini" << ours + "TriggerMode=1\n"
            << false << QStringList{"ModelNumber"} << QStringList() << Outcome::Of(Kind::NoAnswer)
            << "Camera Settings Not Loaded - the report lacks ModelNumber\n";
        // The first report is complete, so the load goes ahead, and the line is missing only when
        // the values are read back.
        QTest::newRow("load whose read-back lacks lines")
            << false << "i.ini" << ours + "TriggerMode=1\n"
            << false << QStringList() << QStringList{"fpnc_enable"} << Outcome::Of(Kind::NoAnswer)
            << "Camera Settings Loaded with differences\n";
    }
    void outcomes() {
        QFETCH(bool, save);
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(bool, silent);
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, droppedLater);
        QFETCH(Outcome, outcome);
        QFETCH(QString, logHolds);
        const QString path = m_dir.filePath(file);
        if (!content.isEmpty()) {
            // The file closes at the end of this block, so its text is written out before the job
            // opens it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        test::Rig rig(sim::Knobs{});
        // Must come before ReadBackConfiguration(), or the first report would still be complete.
        // The keys are not removed later, so subsequent reports lack them too.
        rig.WithModel([&](sim::CameraModel& m) {
            for (const QString& key : dropped) m.droppedReportKeys.insert(key.toStdString());
        });
        rig.session.ReadBackConfiguration();  // the camera's model, as after discovery
        rig.WithModel([&](sim::CameraModel& m) {
            for (const QString& key : droppedLater) m.droppedReportKeys.insert(key.toStdString());
        });
        // Silence starts only now because the read-back above needs the camera's answers.
        if (silent) {
            sim::Knobs k;
            k.silent = true;
            rig.camera->SetKnobs(k);
        }
        const Outcome got =
            save ? SaveSettingsJob(rig.session, path) : LoadSettingsJob(rig.session, path);
        QCOMPARE(got, outcome);
        QVERIFY2(rig.ui.LogText().contains(logHolds), qPrintable(rig.ui.LogText()));
    }

    // A saved settings file is the operator's file: whatever its name leads to stays what it is.
    void saveTargets_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("symlink keeps pointing") << "symlink";
        QTest::newRow("FIFO written in place") << "fifo";
        QTest::newRow("directory refused") << "directory";
    }
    void saveTargets() {
        QFETCH(QString, kind);
        // A new folder for each row, since all rows use the same two file names.
        QTemporaryDir dir;
        const QByteArray target = QFile::encodeName(dir.filePath("target.ini"));
        const QByteArray name = QFile::encodeName(dir.filePath("named.ini"));
        int reader = -1;
        if (kind == "symlink") {
            // The target does not exist yet, so the save has to create it through the link.
            QVERIFY(::symlink(target.constData(), name.constData()) == 0);
        } else if (kind == "fifo") {
            QVERIFY(::mkfifo(name.constData(), 0600) == 0);
            // Opened before the save and kept open until the text is read: a FIFO drops unread
            // bytes once both ends are closed.
            reader =
                ::open(name.constData(), O_RDONLY | O_NONBLOCK);  // so the writer need not wait
            QVERIFY(reader >= 0);
        } else {
            QVERIFY(QDir().mkdir(QFile::decodeName(name)));
        }
        test::Rig rig(sim::Knobs{});
        rig.session.ReadBackConfiguration();
        const Outcome got = SaveSettingsJob(rig.session, QFile::decodeName(name));

        struct stat st {};
        // lstat() looks at the name itself; stat() would follow the link and could not show that a
        // regular file had replaced it.
        QCOMPARE(::lstat(name.constData(), &st), 0);
        if (kind == "symlink") {
            QCOMPARE(got, Outcome::Of(Kind::Done));
            QVERIFY(S_ISLNK(st.st_mode));
            QFile saved(QFile::decodeName(target));
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QVERIFY(saved.readAll().contains("model=VZ-701R-HB"));
        } else if (kind == "fifo") {
            QCOMPARE(got, Outcome::Of(Kind::Done));
            QVERIFY(S_ISFIFO(st.st_mode));
            // Nobody reads while the job writes, so the whole text must fit into the pipe's
            // buffer, which by default holds 65536 bytes on Linux; one read() can then fetch it
            // all.
            char text[65536];
            const ssize_t n = ::read(reader, text, sizeof text);
            ::close(reader);
            // Must precede the next line: read() returns -1 on failure, and QByteArray takes a
            // negative length to mean text ending in a null byte.
            QVERIFY(n > 0);
            QVERIFY(QByteArray(text, int(n)).contains("model=VZ-701R-HB"));
        } else {
            // Refused with the system's own error, and the check below shows that the directory
            // was not replaced by a file.
            QCOMPARE(got, Outcome::Of(Kind::FileError, EISDIR));
            QVERIFY(S_ISDIR(st.st_mode));
        }
    }
};

// Runs on a QCoreApplication, so no display is needed; rig.ui stands in for the window.
QTEST_GUILESS_MAIN(TestSettingsJobs)
#include "tst_settings_jobs.moc"
