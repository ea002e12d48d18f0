// The CSV import's checks on arbitrary text: no crash, no undefined behaviour, and what it
// accepts is a map the tool can hold and write again: at most 50000 entries, every coordinate in
// 0..5119, and the CSV text written from an accepted map imports to the same entries.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "defectmap/map_files.h"
#include "require.h"

namespace dm = tarnel::defectmap;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const dm::Log quiet = [](const QString&) {};
    std::vector<std::uint32_t> map;
    const int result = dm::ParseCsvMap(text, map, true, quiet);
    FUZZ_REQUIRE(result == dm::ImportOk || result == dm::ImportOutOfRange ||
                 result == dm::ImportBadHeader || result == dm::ImportCountMismatch);
    if (result != dm::ImportOk && result != dm::ImportCountMismatch) return 0;
    FUZZ_REQUIRE(map.size() <= static_cast<std::size_t>(dm::kMaxEntries));
    for (const std::uint32_t e : map)
        FUZZ_REQUIRE((e >> 16) <= dm::kMaxCoordinate && (e & 0xFFFF) <= dm::kMaxCoordinate);
    if (result != dm::ImportOk) return 0;

    const int n = static_cast<int>(map.size());
    std::vector<std::uint32_t> again;
    FUZZ_REQUIRE(dm::ParseCsvMap(dm::CsvText(dm::HeaderText(n).toLatin1(), map, n), again, false,
                                 quiet) == dm::ImportOk);
    FUZZ_REQUIRE(again == map);
    return 0;
}
