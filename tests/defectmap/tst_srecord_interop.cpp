// Our S-record files read back by independent readers (srecord's srec_cat, binutils' objcopy)
// give the binary map they were made from: checksums, counts and addresses agree with the format.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "defectmap/map_files.h"

using namespace tarnel::defectmap;

class TstSRecordInterop : public QObject {
    Q_OBJECT

private slots:
    void readBack_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<int>("bytes");
        for (const char* tool : {"srec_cat", "objcopy"})
            for (const int bytes : {4, 132, 4000, kMapBytes})
                QTest::addRow("%s, %d bytes", tool, bytes) << QString(tool) << bytes;
    }
    void readBack() {
        QFETCH(QString, tool);
        QFETCH(int, bytes);
        const QString program = QStandardPaths::findExecutable(tool);
        if (program.isEmpty()) QSKIP("not installed (scripts/deps.sh installs it)");
        QTemporaryDir dir;
        QByteArray binary(bytes, '\0');
        for (int i = 0; i < bytes; ++i) binary[i] = char((i * 37 + i / 251) & 0xFF);
        QFile srec(dir.filePath("map.srec"));
        QVERIFY(srec.open(QIODevice::WriteOnly));
        srec.write(SRecordText(binary, HeaderText(bytes / 4).toLatin1()));
        srec.close();
        const QString out = dir.filePath("out.bin");
        const QStringList args =
            tool == "srec_cat" ? QStringList{srec.fileName(), "-Motorola", "-o", out, "-binary"}
                               : QStringList{"-I", "srec", "-O", "binary", srec.fileName(), out};
        QProcess p;
        p.start(program, args);
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QFile result(out);
        QVERIFY(result.open(QIODevice::ReadOnly));
        QCOMPARE(result.readAll(), binary);
    }
};

QTEST_GUILESS_MAIN(TstSRecordInterop)
#include "tst_srecord_interop.moc"
