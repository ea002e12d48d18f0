// A record line with its checksum digits made right for the count it claims, read the way the
// decoder reads hex (any other character counts as 0). A fuzzer rarely guesses a checksum, so
// feeding both the line and its repaired copy reaches the checks behind the checksum as often
// as the ones before it.
#pragma once

#include <QByteArray>

inline QByteArray WithValidChecksum(QByteArray line) {
    const auto digit = [](char c) -> unsigned {
        if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
        if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
        if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
        return 0;
    };
    const auto byteAt = [&](qsizetype i) {
        return (digit(line[2 + 2 * i]) << 4) | digit(line[3 + 2 * i]);
    };
    if (line.size() < 4) return line;
    const qsizetype count = byteAt(0);
    if (line.size() < 4 + 2 * count) return line;
    unsigned sum = 0;
    for (qsizetype i = 0; i < count; ++i) sum += byteAt(i);
    const char hex[] = "0123456789ABCDEF";
    const unsigned checksum = ~sum & 0xFF;
    line[2 + 2 * count] = hex[checksum >> 4];
    line[3 + 2 * count] = hex[checksum & 0xF];
    return line;
}
