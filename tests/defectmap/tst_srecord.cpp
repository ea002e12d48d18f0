// S-record export and record decoder: the published vectors, the checksum rules, every decoder
// result and message, the refusals of data beyond the map, and the full round trip.
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "decimal_comma.h"
#include "defectmap/map_files.h"

using namespace tarnel::defectmap;

namespace {

// A file that can't be opened reads as the text "<missing>", so a comparison can tell it from an
// empty file and can expect absence as a value.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Takes the hex text after the record type (count, address, data), adds up the bytes and keeps the
// low byte of the one's complement. For "0900000000" + "02000100" the sum is 0x0C, which gives F3.
QByteArray Checksum(const QByteArray& hexBytes) {
    unsigned sum = 0;
    const QByteArray bytes = QByteArray::fromHex(hexBytes);
    for (char c : bytes) sum += std::uint8_t(c);
    // The padding matters for small results: 03 + 00 + FC is 0xFF, whose complement is 0, and it
    // must appear as "00".
    return QByteArray::number(~sum & 0xFF, 16).toUpper().rightJustified(2, '0');
}

}  // namespace

// Checks the export and the decoder separately against fixed texts, then chained together in
// roundTrip. Qt Test runs each slot once per row of its _data partner, all on one object, so the
// files in dir_ outlive a row and the file tests have to rebuild or remove what they depend on.
// Expected lines are partly literal and partly built with the local Checksum, which keeps them
// independent of the code under test.
class TstSRecord : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    // Qt Test runs this first, and a failure here keeps the other tests from running without a
    // usable directory.
    void initTestCase() {
        tarnel::test::VerifyDecimalCommaLocale();
        QVERIFY(dir_.isValid());
    }

    void exportText_data() {
        QTest::addColumn<QByteArray>("binary");
        QTest::addColumn<QByteArray>("data");  // the S3, S5 and S7 lines
        QTest::newRow("empty") << QByteArray()
                               << QByteArray("S30500000000FA\nS5030001FB\nS70500000000FA\n");
        // An entry is a little-endian 32-bit word with the second number in its low half: (1, 2)
        // is 0x00010002, stored as 02 00 01 00. The count 09 covers 4 address bytes, 4 data bytes
        // and the checksum.
        QTest::newRow("entry (1, 2)")
            << QByteArray::fromHex("02000100")
            << QByteArray("S3090000000002000100F3\nS5030001FB\nS70500000000FA\n");
        // 33 entries of 4 bytes make 132 bytes. Byte values that differ from place to place reveal
        // a record cut at the wrong offset, which zeros would hide.
        QByteArray b33;
        for (int i = 0; i < 132; ++i) b33 += char(i);
        QByteArray lines;
        // Offsets 0, 32, 64, 96 and 128: the first four records have count 0x25 (32 + 5), the last
        // has 4 bytes and count 09.
        for (int offset = 0; offset < 132; offset += 32) {
            const QByteArray body =
                QByteArray::number(qMin(32, 132 - offset) + 5, 16)
                    .toUpper()
                    .rightJustified(2, '0') +
                QByteArray::number(offset, 16).toUpper().rightJustified(8, '0') +
                b33.mid(offset, 32).toHex().toUpper();
            lines += "S3" + body + Checksum(body) + "\n";
        }
        QTest::newRow("33 entries: four full records and one of 4 bytes")
            << b33 << lines + "S5030005F7\nS70500000000FA\n";
    }
    void exportText() {
        QFETCH(QByteArray, binary);
        QFETCH(QByteArray, data);
        const QByteArray text = SRecordText(binary, "AB");
        // The S0 line is the same for each row: count 05 is 2 address bytes, "AB" (41 42) and the
        // checksum, and 05 + 41 + 42 = 0x88 gives 77.
        QCOMPARE(text, "S0050000414277\n" + data);
    }

    // The count record's checksum is always two digits: 0xFC less both count bytes.
    void countRecord_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("1") << 1 << QByteArray("S5030001FB");
        // 03 + FD is 0x100, so the sum leaves 8 bits; the low byte 00 gives FF.
        QTest::newRow("253") << 253 << QByteArray("S50300FDFF");
        QTest::newRow("252") << 252 << QByteArray("S50300FC00");
        // The count needs its high byte here: 0x0100 is written 01 00, with the same checksum as a
        // count of 1.
        QTest::newRow("256") << 256 << QByteArray("S5030100FB");
        // 50000 entries of 4 bytes are 200000 bytes, or 6250 = 0x186A records of 32; 03 + 18 + 6A
        // = 0x85 gives 7A.
        QTest::newRow("6250 (full map)") << 6250 << QByteArray("S503186A7A");
    }
    void countRecord() {
        QFETCH(int, records);
        QFETCH(QByteArray, line);
        // Whole multiples of 32 bytes give exactly the wanted number of S3 records, with no short
        // one at the end.
        const QByteArray text = SRecordText(QByteArray(32 * records, '\0'), QByteArray());
        const QList<QByteArray> lines = text.split('\n');
        QCOMPARE(lines.size(), records + 4);  // S0, records, S5, S7 and the final empty part
        // The S0 line has index 0 and the data records 1 to `records`, so the count record follows
        // at records + 1.
        QCOMPARE(lines[records + 1], line);
        QCOMPARE(lines[records + 2], QByteArray("S70500000000FA"));
    }

    // The count 28 is 40: 2 address bytes, 37 characters of text and the checksum.
    void headerRecord() {
        const QByteArray text = SRecordText({}, HeaderText(7).toLatin1());
        const QByteArray body =
            "28" + QByteArray("0000") +
            QByteArray("VZ-700 CMOS Camera Defective Pixels 7").toHex().toUpper();
        QCOMPARE(text.left(text.indexOf('\n')), "S0" + body + Checksum(body));
        // At most 122 characters, 7-bit.
        const QByteArray longText = SRecordText({}, QByteArray(200, 'a') + "\xE9");
        // 0x7D is 125, that is 2 address bytes, the 122 characters kept and the checksum.
        QCOMPARE(longText.left(4), QByteArray("S07D"));
        // A character beyond 7 bits becomes "?" (3F) and still counts as one: 2 + 1 + 1 = 04. The
        // comparison stops before the checksum.
        QCOMPARE(SRecordText({}, "\xE9").left(10), QByteArray("S00400003F"));
    }

    void exportFiles_data() {
        QTest::addColumn<QString>("binary");
        QTest::addColumn<QString>("srec");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("verboseLog");
        QTest::newRow("ok") << "map.bin"
                            << "out.srec" << 0 << QStringList();
        QTest::newRow("no binary") << "none.bin"
                                   << "out.srec" << -1 << QStringList{"File open fail:"};
        // One byte more than the map holds is enough to be refused, with its own result and
        // message.
        QTest::newRow("too large") << "big.bin"
                                   << "out.srec" << -2 << QStringList{"Memory Allocation Failed\n"};
        QTest::newRow("cannot create") << "map.bin"
                                       << "none/out.srec" << -3 << QStringList{"File open fail:"};
        // Nothing planted under either name is followed or fed, nor does it hold the export.
        QTest::newRow("binary is a link") << "link.bin"
                                          << "out.srec" << -1 << QStringList{"File open fail:"};
        // A plain blocking open of a FIFO waits for a process at the other end, so an export that
        // tried it would hang here instead of failing.
        QTest::newRow("binary is a FIFO") << "fifo.bin"
                                          << "out.srec" << -1 << QStringList{"File open fail:"};
        QTest::newRow("S-record file is a link")
            << "map.bin"
            << "link.srec" << -3 << QStringList{"File open fail:"};
        QTest::newRow("S-record file is a dangling link")
            << "map.bin"
            << "dangling.srec" << -3 << QStringList{"File open fail:"};
        QTest::newRow("S-record file is a FIFO")
            << "map.bin"
            << "fifo.srec" << -3 << QStringList{"File open fail:"};
    }
    // The setup runs again for each row in the shared directory. Regular files are simply
    // rewritten; links and FIFOs are made only once, because symlink and mkfifo fail on an
    // existing name.
    void exportFiles() {
        QFETCH(QString, binary);
        QFETCH(QString, srec);
        QFETCH(int, result);
        QFETCH(QStringList, verboseLog);
        QFile map(dir_.filePath("map.bin"));
        QVERIFY(map.open(QIODevice::WriteOnly));
        map.write(QByteArray::fromHex("02000100"));
        map.close();
        QFile big(dir_.filePath("big.bin"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        big.write(QByteArray(kMapBytes + 1, '\0'));
        big.close();
        const auto path = [&](const char* name) { return QFile::encodeName(dir_.filePath(name)); };
        QFile victim(dir_.filePath("victim"));
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("precious\n");
        victim.close();
        // The targets are relative, so they resolve inside the test directory. link.bin leads to a
        // valid map, which means its refusal can only come from its being a link.
        for (const char* link : {"link.bin", "link.srec"})
            if (!QFileInfo(dir_.filePath(link)).isSymLink())
                QVERIFY(::symlink(link == QByteArray("link.bin") ? "map.bin" : "victim",
                                  path(link).constData()) == 0);
        // exists() would follow the link and report false for a missing target, and the second row
        // would then try to create it again; isSymLink() looks at the link itself.
        if (!QFileInfo(dir_.filePath("dangling.srec")).isSymLink())
            QVERIFY(::symlink("elsewhere.srec", path("dangling.srec").constData()) == 0);
        for (const char* fifo : {"fifo.bin", "fifo.srec"})
            if (!QFileInfo::exists(dir_.filePath(fifo)))
                QVERIFY(::mkfifo(path(fifo).constData(), 0600) == 0);
        // The result must not depend on verbosity; only the log may differ.
        for (const bool verbose : {false, true}) {
            // Without this, the output of an earlier pass or row could pass for the output of this
            // one, or break the check that a failed export leaves none.
            QFile::remove(dir_.filePath("out.srec"));
            QStringList log;
            QCOMPARE(ExportSRecords(dir_.filePath(binary), dir_.filePath(srec), "AB", verbose,
                                    [&](const QString& t) { log << t; }),
                     result);
            QCOMPARE(log, verbose ? verboseLog : QStringList());
            QCOMPARE(ReadAll(dir_.filePath("out.srec")),
                     result == 0 ? SRecordText(QByteArray::fromHex("02000100"), "AB")
                                 : QByteArray("<missing>"));
            QCOMPARE(ReadAll(dir_.filePath("victim")), QByteArray("precious\n"));
            // Opening the dangling link for writing would have created its target, so the target's
            // absence shows that the link was not followed.
            QVERIFY(!QFileInfo::exists(dir_.filePath("elsewhere.srec")));
        }
    }

    // `length` depends on the type: text bytes for S0, data bytes for S1 to S3, the record count
    // for S5. Where a row says -1 and address 0, decode() finds the values it set beforehand.
    void decode_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("length");
        QTest::addColumn<uint>("address");
        QTest::addColumn<QString>("message");
        QTest::newRow("S0") << QByteArray("S0050000414277") << 0 << 2 << 0u << QString();
        QTest::newRow("S1") << QByteArray("S1050010AABB85") << 1 << 2 << 0x10u << QString();
        QTest::newRow("S2") << QByteArray("S206000010AABB84") << 2 << 2 << 0x10u << QString();
        QTest::newRow("S3") << QByteArray("S3090000000002000100F3") << 3 << 4 << 0u << QString();
        // Only the hex digits are lower case; the first letter is put back to "S".
        QTest::newRow("S3 lower case")
            << QByteArray("s3090000000002000100f3").replace(0, 1, "S") << 3 << 4 << 0u << QString();
        QTest::newRow("S5") << QByteArray("S5030005F7") << 5 << 5 << 0u << QString();
        QTest::newRow("S7") << QByteArray("S70512345678E6") << 7 << -1 << 0x12345678u << QString();
        QTest::newRow("S8") << QByteArray("S8041234565F") << 8 << -1 << 0x123456u << QString();
        QTest::newRow("S9") << QByteArray("S9031234B6") << 9 << -1 << 0x1234u << QString();
        QTest::newRow("no S") << QByteArray("X3090000000002000100F3") << -1 << -1 << 0u
                              << "No srec format\n";
        QTest::newRow("empty") << QByteArray() << -1 << -1 << 0u << "No srec format\n";
        // The message gives the checksum read from the line first and the computed one in
        // brackets.
        QTest::newRow("S0 checksum")
            << QByteArray("S0050000414278") << -2 << -1 << 0u << "checksum error : 0x78(0x77)\n";
        QTest::newRow("S3 checksum") << QByteArray("S309000000000200010012") << -3 << -1 << 0u
                                     << "checksum error : 0x12(0xF3)\n";
        QTest::newRow("S5 checksum")
            << QByteArray("S5030005F8") << -4 << -1 << 0u << "checksum error : 0xF8(0xF7)\n";
        QTest::newRow("S9 checksum")
            << QByteArray("S9031234B7") << -5 << -1 << 0u << "checksum error : 0xB7(0xB6)\n";
        // The checksum FC is correct for 03 00 00, so the refusal is due to the type alone.
        QTest::newRow("S4") << QByteArray("S4030000FC") << -6 << -1 << 0u
                            << "invalid record type (4)\n";
        QTest::newRow("S6") << QByteArray("S6030000FC") << -6 << -1 << 0u
                            << "invalid record type (6)\n";
        // The number in the message is the character's distance from "0": "X" is 88, less 48 gives
        // 40.
        QTest::newRow("SX") << QByteArray("SX030000FC") << -6 << -1 << 0u
                            << "invalid record type (40)\n";
        QTest::newRow("count beyond line") << QByteArray("S3FF00000000") << -3 << -1 << 0u
                                           << "record shorter than its count : \"S3FF00000000\"\n";
        // Count 09 calls for 18 more digits and the line has 17, so half a byte missing is already
        // too short.
        QTest::newRow("one digit short")
            << QByteArray("S3090000000002000100F") << -3 << -1 << 0u
            << "record shorter than its count : \"S3090000000002000100F\"\n";
        QTest::newRow("S0 short") << QByteArray("S0FF0000") << -2 << -1 << 0u
                                  << "record shorter than its count : \"S0FF0000\"\n";
        // The line is long enough for its count, but 4 bytes cannot hold a 4-byte address and a
        // checksum; an S3 count starts at 5.
        QTest::newRow("count below address")
            << QByteArray("S30400000000FB") << -3 << -1 << 0u
            << "record shorter than its count : \"S30400000000FB\"\n";
        QTest::newRow("S3 past the map")
            << QByteArray("S30900030D3E02000100") + Checksum("0900030D3E02000100") << -3 << -1 << 0u
            << "address out of range : 0x30D3E(4)\n";
        // The map ends at 0x30D40 (200000). Four bytes from 0x30D3D reach 0x30D41 and are refused
        // whole; from 0x30D3C, in the next row, they end exactly at the limit.
        QTest::newRow("S3 one byte past the map")
            << QByteArray("S30900030D3D02000100") + Checksum("0900030D3D02000100") << -3 << -1 << 0u
            << "address out of range : 0x30D3D(4)\n";
        QTest::newRow("S3 at the map's end")
            << QByteArray("S30900030D3C02000100") + Checksum("0900030D3C02000100") << 3 << 4
            << 0x30D3Cu << QString();
        // Address plus length wraps to 0 in 32 bits, so a bounds check on that plain sum would let
        // this record through.
        QTest::newRow("S3 far address")
            << QByteArray("S309FFFFFFFC02000100") + Checksum("09FFFFFFFC02000100") << -3 << -1 << 0u
            << "address out of range : 0xFFFFFFFC(4)\n";
    }
    void decode() {
        QFETCH(QByteArray, line);
        QFETCH(int, result);
        QFETCH(int, length);
        QFETCH(uint, address);
        QFETCH(QString, message);
        // Guard bytes after the map catch a write past its end.
        std::vector<std::uint8_t> map(kMapBytes + 16, 0xEE);
        // A recognisable old value separates the three outcomes checked below: a good S0 replaces
        // the header, a refused S0 empties it, and other lines leave it alone.
        QByteArray header = "old";
        int len = -1;
        std::uint32_t addr = 0;
        QStringList log;
        // The size passed is kMapBytes, not the vector's size, so the decoder isn't told of the
        // guard bytes.
        QCOMPARE(DecodeRecord(line, header, map.data(), kMapBytes, len, addr,
                              [&](const QString& t) { log << t; }),
                 result);
        QCOMPARE(log, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(len, length);
        QCOMPARE(addr, address);
        QCOMPARE(header, result == 0             ? QByteArray("AB")
                         : line.startsWith("S0") ? QByteArray()
                                                 : QByteArray("old"));
        for (int i = kMapBytes; i < kMapBytes + 16; ++i) QCOMPARE(map[i], std::uint8_t(0xEE));
        // Counts the bytes that differ from the filler. This works as long as no row stores a data
        // byte of 0xEE, so keep that value out of new rows.
        const int stored =
            int(std::count_if(map.begin(), map.end(), [](auto b) { return b != 0xEE; }));
        QCOMPARE(stored, result >= 1 && result <= 3 ? length : 0);
        // The data start after "S", the type, two count digits and result + 1 address bytes:
        // character 8 for S1, 12 for S3.
        if (result >= 1 && result <= 3)
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(map.data()) + address, length),
                     QByteArray::fromHex(line.mid(4 + 2 * (result + 1), 2 * length)));
    }

    // CSV -> binary -> S-records -> decoder -> CSV gives the identical CSV.
    void roundTrip_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("0") << 0;
        QTest::newRow("1") << 1;
        QTest::newRow("8 (one full record)") << 8;
        QTest::newRow("33") << 33;
        QTest::newRow("50000") << kMaxEntries;
    }
    // Both numbers repeat after 5120 entries, so the largest row also shows that duplicates
    // survive, in order.
    void roundTrip() {
        QFETCH(int, count);
        QByteArray csv =
            HeaderText(count).toLatin1() + "\n(Horizental Pixel Number, Vertical Line Number)\n";
        for (qint64 i = 0; i < count; ++i)  // 64 bits: i * 104729 passes 2^31
            csv += QByteArray::number((i * 7919) % 5120) + ',' +
                   QByteArray::number((i * 104729) % 5120) + '\n';
        const QString csvPath = dir_.filePath("rt.csv");
        QFile f(csvPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(csv);
        f.close();
        const auto quiet = [](const QString&) {};
        int entries = -1;
        QCOMPARE(ImportCsv(csvPath, dir_.filePath("rt.bin"), entries, false, quiet), 0);
        // The header is built from the number of entries the import reported, so a wrong count
        // would show up as a different first line in the final CSV.
        QCOMPARE(ExportSRecords(dir_.filePath("rt.bin"), dir_.filePath("rt.srec"),
                                HeaderText(entries), true, quiet),
                 0);
        std::vector<std::uint8_t> map(kMapBytes, 0);
        QByteArray header;
        int records = 0, bytes = 0;
        for (const QByteArray& line : ReadAll(dir_.filePath("rt.srec")).split('\n')) {
            // The text ends in a newline, so split() yields an empty last part, which the decoder
            // would refuse as no record.
            if (line.isEmpty()) continue;
            int length = 0;
            std::uint32_t address = 0;
            const int type =
                DecodeRecord(line, header, map.data(), map.size(), length, address, quiet);
            QVERIFY(type >= 0);
            if (type == 3) ++records, bytes += length;
            // The S5 record comes after the data records, so the running count is complete when it
            // is compared.
            if (type == 5) QCOMPARE(length, records);
        }
        QCOMPARE(bytes, 4 * count);
        std::vector<std::uint32_t> out(count);
        // Puts the little-endian bytes back into words. The top byte is widened to unsigned first,
        // since a value from 0x80 up shifted by 24 would reach the sign bit of an int.
        for (int i = 0; i < count; ++i)
            out[i] = map[4 * i] | map[4 * i + 1] << 8 | map[4 * i + 2] << 16 |
                     std::uint32_t(map[4 * i + 3]) << 24;
        // The text is compared in memory before the file is written, which separates a formatting
        // error from a writing error.
        QCOMPARE(CsvText(header, out, count), csv);
        const QString outPath = dir_.filePath("rt-out.csv");
        QCOMPARE(ExportCsv(outPath, header, out, false, quiet), 0);
        QCOMPARE(ReadAll(outPath), csv);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstSRecord)
#include "tst_srecord.moc"
