// Whole S-record files, two ways.
//  - The input as received lines (LF-separated, CR dropped, an empty line ends it as silence
//    does), put together as the reception does: no crash, counts that add up, no entry beyond
//    the map. Inputs of odd length have every checksum made right first, so that the fuzzer
//    reaches the steps behind it.
//  - The input as a binary map: our S-record text of it, received line by line, is complete and
//    gives back the same entries.
#include <QList>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "checksum_repair.h"
#include "defectmap/map_assembly.h"
#include "defectmap/map_files.h"
#include "require.h"

namespace dm = tarnel::defectmap;
using Step = dm::MapAssembly::Step;

namespace {

const dm::Log quiet = [](const QString&) {};

// Feeds the lines until the assembly stops asking for more; the last step. `repair` makes every
// checksum right first.
Step Receive(dm::MapAssembly& received, const QByteArray& text, bool repair) {
    Step step = Step::More;
    for (QByteArray line : text.split('\n')) {
        line.replace('\r', "");
        if (line.isEmpty()) break;
        step = received.Add(repair ? WithValidChecksum(line) : line, quiet);
        if (step != Step::More) break;
    }
    return step;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    {
        auto received = std::make_unique<dm::MapAssembly>();
        const Step step = Receive(*received, input, size % 2 == 1);
        FUZZ_REQUIRE(received->Records() >= 0 && received->Bytes() >= 0);
        FUZZ_REQUIRE(received->Entries().size() <= static_cast<std::size_t>(dm::kMaxEntries));
        if (step == Step::CountError)
            FUZZ_REQUIRE(received->CountedRecords() != received->Records());
    }

    if (input.size() > dm::kMapBytes) return 0;
    const int entries = static_cast<int>(input.size() / 4);
    const QByteArray header = dm::HeaderText(entries).toLatin1();
    auto received = std::make_unique<dm::MapAssembly>();
    FUZZ_REQUIRE(Receive(*received, dm::SRecordText(input, header), false) == Step::Complete);
    FUZZ_REQUIRE(received->Header() == header);
    FUZZ_REQUIRE(received->Bytes() == input.size());
    FUZZ_REQUIRE(received->Records() == received->CountedRecords());
    const std::vector<std::uint32_t> back = received->Entries();
    FUZZ_REQUIRE(back.size() == static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        std::uint32_t e = 0;
        for (int b = 0; b < 4; ++b) e |= std::uint32_t(std::uint8_t(input[4 * i + b])) << (8 * b);
        FUZZ_REQUIRE(back[static_cast<std::size_t>(i)] == e);
    }
    return 0;
}
