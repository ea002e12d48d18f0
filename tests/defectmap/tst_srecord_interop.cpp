// S-record files and independent tools (srecord's srec_cat, binutils' objcopy), both ways:
// our files read back by them give the binary map they were made from, and the files they write
// decode with our record decoder, line by line as the reception takes them, to the same map.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <set>
#include <vector>

#include "defectmap/map_assembly.h"
#include "defectmap/map_files.h"

using namespace tarnel::defectmap;

namespace {

QByteArray Pattern(int bytes) {
    QByteArray binary(bytes, '\0');
    for (int i = 0; i < bytes; ++i) binary[i] = char((i * 37 + i / 251) & 0xFF);
    return binary;
}

constexpr std::uint32_t kStart = 0x00C0FFEE;

// The records of 32 data bytes that `variant` writes for `binary`:
//   "srec_cat"        S3 records and its S5 count; with `header`, that S0 text and an S7 record
//                     with start address kStart;
//   "srec_cat short"  the same with its own choice of addresses: S1 records below 64 KiB, S2
//                     above, and an S8 record;
//   "objcopy"         S3 records, an S0 of its own and an S7 with start address 0.
QByteArray ForeignSRecords(const QString& variant, const QByteArray& binary,
                           const QString& header = {}) {
    const QString tool = variant.section(' ', 0, 0);
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) return {};
    QTemporaryDir dir;
    QFile in(dir.filePath("in.bin"));
    if (!in.open(QIODevice::WriteOnly) || in.write(binary) != binary.size()) return {};
    in.close();
    const QString out = dir.filePath("out.srec");
    QStringList args;
    if (tool == "srec_cat") {
        // "-Motorola 4" would mean 4-byte address units (addresses divided by 4); the address
        // length is its own option.
        args =
            QStringList{in.fileName(), "-binary", "-o", out, "-Motorola", "-Output_Block_Size=32"};
        if (!variant.endsWith(" short")) args << "-Address_Length=4";
        if (!header.isEmpty())
            args << "-HEAder" << header << QString("-Execution_Start_Address=%1").arg(kStart);
    } else {
        // binutils counts data bytes here: each record carries 32.
        args = QStringList{"-I",          "binary", "-O", "srec", "--srec-forceS3", "--srec-len=32",
                           in.fileName(), out};
    }
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("%s: %s", qPrintable(tool), p.readAllStandardError().constData());
        return {};
    }
    QFile result(out);
    return result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
}

// The lines as the reception reads them: without LF, CR dropped.
QList<QByteArray> Lines(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QByteArray& line : lines) line.replace('\r', "");
    return lines;
}

std::vector<std::uint32_t> EntriesOf(const QByteArray& binary) {
    std::vector<std::uint32_t> entries(static_cast<std::size_t>(binary.size() / 4));
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (int b = 0; b < 4; ++b)
            entries[i] |= std::uint32_t(std::uint8_t(binary[qsizetype(4 * i) + b])) << (8 * b);
    return entries;
}

}  // namespace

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
        const QByteArray binary = Pattern(bytes);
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

    void decodeForeign_data() {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QList<int>>("types");  // record types in the file, in order of first use
        for (const int bytes : {4, 132, 4000, 4004, kMapBytes}) {
            QTest::addRow("srec_cat, %d bytes", bytes)
                << QString("srec_cat") << bytes << QList<int>{0, 3, 5};
            QTest::addRow("objcopy, %d bytes", bytes)
                << QString("objcopy") << bytes << QList<int>{0, 3, 7};
        }
        QTest::newRow("srec_cat short, 4000 bytes")
            << QString("srec_cat short") << 4000 << QList<int>{0, 1, 5};
        QTest::newRow("srec_cat short, full map")
            << QString("srec_cat short") << kMapBytes << QList<int>{0, 1, 2, 5};
    }
    // Every line is a record our decoder takes without a word; the data records carry 32 bytes
    // (the last one the rest) and land at their addresses; nothing else in the map is touched.
    void decodeForeign() {
        QFETCH(QString, variant);
        QFETCH(int, bytes);
        QFETCH(QList<int>, types);
        if (QStandardPaths::findExecutable(variant.section(' ', 0, 0)).isEmpty())
            QSKIP("not installed (scripts/deps.sh installs it)");
        const QByteArray binary = Pattern(bytes);
        const QList<QByteArray> lines = Lines(ForeignSRecords(variant, binary));
        QVERIFY(!lines.isEmpty());

        QByteArray map(kMapBytes, '\x5A');
        QByteArray header;
        QString log;
        QList<int> seen;
        int dataRecords = 0, dataBytes = 0, counted = -1;
        for (const QByteArray& line : lines) {
            int length = -1;
            std::uint32_t address = 0xFFFFFFFF;
            const int type = DecodeRecord(line, header, reinterpret_cast<std::uint8_t*>(map.data()),
                                          std::size_t(map.size()), length, address,
                                          [&](const QString& text) { log += text; });
            QVERIFY2(type >= 0, line.constData());
            if (!seen.contains(type)) seen << type;
            if (type >= 1 && type <= 3) {
                QCOMPARE(address, std::uint32_t(32 * dataRecords));
                QCOMPARE(length, std::min(32, bytes - 32 * dataRecords));
                ++dataRecords;
                dataBytes += length;
            } else if (type == 5) {
                counted = length;
            } else if (type == 7) {
                QCOMPARE(address, std::uint32_t(0));
            }
        }
        QCOMPARE(log, QString());
        QCOMPARE(seen, types);
        QVERIFY(!header.isEmpty());
        QCOMPARE(dataBytes, bytes);
        if (types.contains(5)) QCOMPARE(counted, dataRecords);
        QCOMPARE(map.left(bytes), binary);
        QCOMPARE(map.mid(bytes), QByteArray(kMapBytes - bytes, '\x5A'));
    }

    void assembleForeign_data() {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("bytes");
        for (const char* variant : {"srec_cat", "srec_cat short", "objcopy"})
            for (const int bytes : {4, 4000, kMapBytes})
                QTest::addRow("%s, %d bytes", variant, bytes) << QString(variant) << bytes;
    }
    // The whole file as the reception assembles it: complete at the termination record, with
    // the entries that went in. srec_cat carries our header text.
    void assembleForeign() {
        QFETCH(QString, variant);
        QFETCH(int, bytes);
        if (QStandardPaths::findExecutable(variant.section(' ', 0, 0)).isEmpty())
            QSKIP("not installed (scripts/deps.sh installs it)");
        const bool srecCat = variant.startsWith("srec_cat");
        const QByteArray binary = Pattern(bytes);
        const QString header = HeaderText(bytes / 4);
        const QList<QByteArray> lines = Lines(ForeignSRecords(variant, binary, header));
        QVERIFY(!lines.isEmpty());

        MapAssembly received;
        QString log;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const auto step = received.Add(lines[i], [&](const QString& text) { log += text; });
            QCOMPARE(step,
                     i + 1 < lines.size() ? MapAssembly::Step::More : MapAssembly::Step::Complete);
        }
        QCOMPARE(log, QString());
        QCOMPARE(received.Records(), (bytes + 31) / 32);
        QCOMPARE(received.Bytes(), bytes);
        QCOMPARE(received.StartAddress(), srecCat ? kStart : std::uint32_t(0));
        QCOMPARE(received.Entries(), EntriesOf(binary));
        if (srecCat) {
            QCOMPARE(received.Header(), header.toLatin1());
            QCOMPARE(received.CountedRecords(), received.Records());
        }
    }
};

QTEST_GUILESS_MAIN(TstSRecordInterop)
#include "tst_srecord_interop.moc"
