/*
 * Add decodes record lines into one buffer and keeps running totals that are never reset, so a new
 * map needs a new object; Entries then turns the buffer into 32-bit values.
 */
#include "defectmap/map_assembly.h"

#include <algorithm>

namespace tarnel::defectmap {

MapAssembly::Step MapAssembly::Add(const QByteArray& line, const Log& log) {
    int length = 0;
    std::uint32_t address = 0;
    const int type = DecodeRecord(line, m_header, m_map.data(), m_map.size(), length, address, log);
    if (type == 0) return Step::More;
    if (type >= 1 && type <= 3) {
        m_bytes += length;
        ++m_records;
        // The maximum, not a sum, so records that overlap or come out of order still give the
        // right end.
        m_extent = std::max(m_extent, std::size_t(address) + std::size_t(length));
        return Step::More;
    }
    if (type == 5) {
        m_counted = length;
        return length == m_records ? Step::More : Step::CountError;
    }
    if (type >= 7 && type <= 9) {
        m_start = address;
        return Step::Complete;
    }
    return Step::FormatError;
}

std::vector<std::uint32_t> MapAssembly::Entries() const {
    // Whole entries only: an extent of 10 bytes gives 2 entries and leaves out the last 2 bytes.
    std::vector<std::uint32_t> entries(m_extent / 4);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = std::uint32_t(m_map[4 * i]) | std::uint32_t(m_map[4 * i + 1]) << 8 |
                     std::uint32_t(m_map[4 * i + 2]) << 16 | std::uint32_t(m_map[4 * i + 3]) << 24;
    return entries;
}

}  // namespace tarnel::defectmap
