// A defect map put together from the record lines the camera sends: the one place that keeps
// the map buffer, the header, the counts and the S5 check, for the reception and `tarnel dpm`.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

#include "defectmap/map_files.h"

namespace tarnel::defectmap {

class MapAssembly {
public:
    enum class Step {
        More,         // a header or data record: the next one may follow
        Complete,     // a termination record
        CountError,   // an S5 record counting other than the data records received
        FormatError,  // not a record, or refused by the decoder (which has said why)
    };

    MapAssembly() : m_map(kMapBytes, 0) {}

    // Decodes one line (without its line end) into the map.
    Step Add(const QByteArray& line, const Log& log);

    const QByteArray& Header() const { return m_header; }
    int Records() const { return m_records; }         // data records received
    int Bytes() const { return m_bytes; }             // their data bytes
    int CountedRecords() const { return m_counted; }  // what the last S5 record said
    std::uint32_t StartAddress() const { return m_start; }
    // The entries up to the highest byte received, little-endian as they travel.
    std::vector<std::uint32_t> Entries() const;

private:
    std::vector<std::uint8_t> m_map;
    QByteArray m_header;
    int m_records = 0;
    int m_bytes = 0;
    int m_counted = 0;
    std::uint32_t m_start = 0;
    std::size_t m_extent = 0;  // one past the highest map byte received
};

}  // namespace tarnel::defectmap
