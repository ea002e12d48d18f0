// Motorola S-records: the export of the binary map file and the decoder of received records.

#include <algorithm>
#include <cerrno>
#include <new>

#include "defectmap/file_access.h"
#include "defectmap/map_files.h"

namespace tarnel::defectmap {

namespace {

const char kHex[] = "0123456789ABCDEF";

// Writes two digits, high half first, and adds the byte to the caller's running sum, from which
// the checksum is made.
void AppendByte(QByteArray& out, unsigned byte, unsigned& sum) {
    out += kHex[(byte >> 4) & 0xF];
    out += kHex[byte & 0xF];
    sum += byte;
}

// One record: type, count, address bytes (most significant first), data, checksum, LF.
void AppendRecord(QByteArray& out, int type, std::uint32_t address, int addressBytes,
                  const char* data, int n) {
    unsigned sum = 0;
    out += 'S';
    out += static_cast<char>('0' + type);
    // The count covers address, data and checksum, and must fit one byte. The longest header gives
    // 122 + 2 + 1 = 125.
    AppendByte(out, static_cast<unsigned>(n + addressBytes + 1), sum);
    for (int i = addressBytes - 1; i >= 0; --i) AppendByte(out, (address >> (8 * i)) & 0xFF, sum);
    for (int i = 0; i < n; ++i) AppendByte(out, static_cast<unsigned char>(data[i]), sum);
    unsigned ignored = 0;
    // The checksum is the complement of the sum's low byte and must not enter that sum, hence the
    // throwaway variable. An S5 record for one data record sums 03 + 00 + 01 = 04, giving FB and
    // the line S5030001FB.
    AppendByte(out, ~sum & 0xFF, ignored);
    out += '\n';
}

// Hex digit value; any other character counts as 0, as the camera's records were read.
unsigned HexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return 0;
}

// The writer passes its address sizes itself; this table serves the decoder, which refuses types 4
// and 6 before asking.
int AddressBytes(int type) {
    switch (type) {
        case 0:
        case 1:
        case 5:
        case 9:
            return 2;
        case 2:
        case 8:
            return 3;
        case 3:
        case 7:
            return 4;
        default:
            return 0;
    }
}

int ErrorCode(int type) {
    if (type == 0) return DecodeHeaderError;
    if (type <= 3) return DecodeDataError;
    if (type == 5) return DecodeCountError;
    return DecodeEndError;
}

}  // namespace

QByteArray SRecordText(const QByteArray& binary, const QByteArray& headerText) {
    QByteArray header = headerText.left(kMaxHeaderText);
    for (char& c : header)
        if (static_cast<unsigned char>(c) > 0x7F) c = '?';
    QByteArray out;
    // A full data record has 64 data digits and 15 other characters, counted as 16 here; the 512
    // covers the header, a partial last record and the two closing records.
    out.reserve(binary.size() * 2 + binary.size() / 32 * 16 + 512);
    AppendRecord(out, 0, 0, 2, header.constData(), static_cast<int>(header.size()));
    const qsizetype total = binary.size();
    int records = 0;
    qsizetype offset = 0;
    // The exit test sits after the append, so an empty map still yields one S3 record without
    // data. 70 bytes give records of 32, 32 and 6 bytes at addresses 0, 32 and 64; 64 bytes give
    // exactly two.
    for (;;) {
        const int n = static_cast<int>(std::min<qsizetype>(total - offset, 32));
        AppendRecord(out, 3, static_cast<std::uint32_t>(offset), 4, binary.constData() + offset, n);
        ++records;
        if (offset + 32 >= total) break;
        offset += 32;
    }
    // The count travels in the two-byte address field. A full map of 200000 bytes makes 6250
    // records, which fits.
    AppendRecord(out, 5, static_cast<std::uint32_t>(records), 2, nullptr, 0);
    AppendRecord(out, 7, 0, 4, nullptr, 0);
    return out;
}

int ExportSRecords(const QString& binaryPath, const QString& srecPath, const QString& headerText,
                   bool verbose, const Log& log) {
    const int in = OpenIntermediateFile(binaryPath, false);
    if (in < 0) {
        if (verbose) log(QStringLiteral("File open fail:"));
        return ExportCannotOpenBinary;
    }
    // More than the map buffer holds cannot be a map (and its record count would not fit S5).
    QByteArray binary;
    bool read = true;
    try {
        // One byte more than a map may hold, so that an oversized file shows itself by filling the
        // buffer, without reading the rest of it.
        binary.resize(kMapBytes + 1);
        qsizetype size = 0;
        while (size < binary.size()) {
            const long long n =
                ReadSome(in, binary.data() + size, static_cast<std::size_t>(binary.size() - size));
            if (n > 0) {
                size += n;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                // A result of 0 is the end of the file and counts as success; any other failure
                // than an interrupted read is reported after the descriptor is closed.
                read = n == 0;
                break;
            }
        }
        // An oversized file takes the same way out as a failed allocation, so both close the input
        // and return ExportNoMemory.
        if (size > kMapBytes) throw std::bad_alloc();
        binary.truncate(size);
    } catch (const std::bad_alloc&) {
        CloseFile(in);
        if (verbose) log(QStringLiteral("Memory Allocation Failed\n"));
        return ExportNoMemory;
    }
    CloseFile(in);
    if (!read) {
        if (verbose) log(QStringLiteral("File open fail:"));
        return ExportCannotOpenBinary;
    }
    const QByteArray text = SRecordText(binary, headerText.toLatin1());
    const int out = OpenIntermediateFile(srecPath, true);
    // A full disk is a file that could not be created either: the partial file is never sent.
    const bool written =
        out >= 0 && WriteFully(out, text.constData(), static_cast<std::size_t>(text.size()));
    // The order matters: a descriptor that was never opened is not closed, while one whose write
    // failed is closed before `written` is looked at. A failing close also makes the export fail.
    if (out < 0 || CloseFile(out) != 0 || !written) {
        if (verbose) log(QStringLiteral("File open fail:"));
        return ExportCannotCreate;
    }
    return ExportOk;
}

int DecodeRecord(const QByteArray& line, QByteArray& header, std::uint8_t* map, std::size_t mapSize,
                 int& length, std::uint32_t& address, const Log& log) {
    if (line.isEmpty() || line[0] != 'S') {
        log(QStringLiteral("No srec format\n"));
        return DecodeNoSRecord;
    }
    // A lone "S" gets a NUL as its type, which the range test below refuses.
    const char typeChar = line.size() > 1 ? line[1] : '\0';
    const int type = typeChar - '0';
    if (type < 0 || type > 9 || type == 4 || type == 6) {
        log(QStringLiteral("invalid record type (%1)\n").arg(type));
        return DecodeInvalidType;
    }
    // Index 0 is the count, then come address, data and checksum, two characters each after the
    // "S" and type. It checks no bounds, so the length test below must pass before any index above
    // 0 is used.
    const auto byteAt = [&](qsizetype index) {
        return (HexValue(line[2 + 2 * index]) << 4) | HexValue(line[3 + 2 * index]);
    };
    const int addressBytes = AddressBytes(type);
    // The count's own digits first, then every byte it claims, checksum included.
    const int count = line.size() >= 4 ? static_cast<int>(byteAt(0)) : -1;
    if (count < addressBytes + 1 || line.size() < 4 + 2 * qsizetype(count)) {
        log(QStringLiteral("record shorter than its count : \"%1\"\n")
                .arg(QString::fromLatin1(line)));
        if (type == 0) header.clear();
        return ErrorCode(type);
    }
    // The count byte is part of the checksum, as it is in AppendRecord.
    unsigned sum = static_cast<unsigned>(count);
    std::uint32_t addr = 0;
    for (int i = 1; i <= addressBytes; ++i) {
        addr = (addr << 8) | byteAt(i);
        sum += byteAt(i);
    }
    const int dataBytes = count - addressBytes - 1;
    const int dataStart = 1 + addressBytes;
    for (int i = 0; i < dataBytes; ++i) sum += byteAt(dataStart + i);
    const unsigned found = byteAt(count);
    const unsigned computed = ~sum & 0xFF;
    // The comparison comes before the switch, so a damaged record leaves `map`, `length` and
    // `address` as they were.
    if (found != computed) {
        log(QStringLiteral("checksum error : 0x%1(0x%2)\n")
                .arg(QString::number(found, 16).toUpper(),
                     QString::number(computed, 16).toUpper()));
        if (type == 0) header.clear();
        return ErrorCode(type);
    }
    // Each type sets only its own outputs: S0 and S5 leave `address` alone, S7 to S9 leave
    // `length` alone, so the caller must go by the returned type.
    switch (type) {
        case 0:
            header.resize(dataBytes);
            for (int i = 0; i < dataBytes; ++i)
                header[i] = static_cast<char>(byteAt(dataStart + i));
            length = dataBytes;
            break;
        // The address is compared first, so that mapSize - addr cannot wrap around. With a
        // 200000-byte map, 32 bytes at address 199990 are refused because only 10 remain.
        case 1:
        case 2:
        case 3:
            // Data reaching beyond the map buffer is refused, never stored past its end.
            if (std::size_t(addr) > mapSize || std::size_t(dataBytes) > mapSize - addr) {
                log(QStringLiteral("address out of range : 0x%1(%2)\n")
                        .arg(QString::number(addr, 16).toUpper(), QString::number(dataBytes)));
                return DecodeDataError;
            }
            for (int i = 0; i < dataBytes; ++i)
                map[addr + static_cast<std::size_t>(i)] =
                    static_cast<std::uint8_t>(byteAt(dataStart + i));
            length = dataBytes;
            address = addr;
            break;
        // An S5 record carries its count where other records have the address.
        case 5:
            length = static_cast<int>(addr);
            break;
        default:
            address = addr;
            break;
    }
    return type;
}

}  // namespace tarnel::defectmap
