// The record decoder on one arbitrary line, as it is and with its checksum made right, into a
// full map buffer and into a small one: no crash, no byte stored outside the buffer (ASan sees
// both buffers' exact ends), and results and outputs as promised.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "checksum_repair.h"
#include "defectmap/map_files.h"
#include "require.h"

namespace dm = tarnel::defectmap;

namespace {

void Decode(const QByteArray& line, std::vector<std::uint8_t>& map) {
    QByteArray header;
    int length = -1;
    std::uint32_t address = 0;
    const int type = dm::DecodeRecord(line, header, map.data(), map.size(), length, address,
                                      [](const QString&) {});
    FUZZ_REQUIRE(type >= dm::DecodeInvalidType && type <= 9 && type != 4 && type != 6);
    if (type >= 0) FUZZ_REQUIRE(line.size() >= 4 && line[0] == 'S' && line[1] == '0' + type);
    if (type == 0) FUZZ_REQUIRE(header.size() == length && length >= 0);
    if (type == dm::DecodeHeaderError) FUZZ_REQUIRE(header.isEmpty());
    if (type >= 1 && type <= 3)
        FUZZ_REQUIRE(length >= 0 && std::size_t(address) + std::size_t(length) <= map.size());
    if (type == 5) FUZZ_REQUIRE(length >= 0 && length <= 0xFFFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::vector<std::uint8_t> full(dm::kMapBytes);
    static std::vector<std::uint8_t> small(40);
    const QByteArray line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray repaired = WithValidChecksum(line);
    for (const QByteArray* l : {&line, &repaired}) {
        Decode(*l, full);
        Decode(*l, small);
    }
    return 0;
}
