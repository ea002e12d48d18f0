// The Telnet codec on what a server (or anything at its address) may send: the same data,
// answers and COM-PORT replies whether the bytes come whole or cut in two anywhere; answers only
// as Telnet commands; and data that one codec encodes comes out of another unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "require.h"
#include "serial/telnet_codec.h"

using namespace tarnel::telnet;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct Result {
    Bytes data;
    Bytes out;
    std::vector<std::uint32_t> replies;  // command << 24 ^ value
    Answer comPort;
};

Result Decode(const std::uint8_t* bytes, std::size_t size, std::size_t cut) {
    Codec codec;
    codec.Start();
    codec.Outgoing().clear();
    Result r;
    codec.Feed(bytes, cut, r.data);
    codec.Feed(bytes + cut, size - cut, r.data);
    r.out = codec.Outgoing();
    for (const Codec::Reply& reply : codec.Replies())
        r.replies.push_back(static_cast<std::uint32_t>(reply.command) << 24 ^ reply.value);
    r.comPort = codec.ComPortAnswer();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t cut = data[0] % size;
    const Result whole = Decode(data, size, 0);
    const Result split = Decode(data, size, cut);
    FUZZ_REQUIRE(whole.data == split.data);
    FUZZ_REQUIRE(whole.out == split.out);
    FUZZ_REQUIRE(whole.replies == split.replies);
    FUZZ_REQUIRE(whole.comPort == split.comPort);
    FUZZ_REQUIRE(whole.data.size() <= size);
    // Answers are whole option commands: IAC, a verb, an option.
    FUZZ_REQUIRE(whole.out.size() % 3 == 0);
    for (std::size_t i = 0; i < whole.out.size(); i += 3)
        FUZZ_REQUIRE(whole.out[i] == kIac && whole.out[i + 1] >= kWill &&
                     whole.out[i + 1] <= kDont);

    // Round trip on a connection both sides agreed to make 8-bit.
    Codec sender;
    Codec receiver;
    Bytes ignored;
    const std::uint8_t doBinary[] = {kIac, kDo, kBinary};
    const std::uint8_t willBinary[] = {kIac, kWill, kBinary};
    sender.Feed(doBinary, sizeof doBinary, ignored);
    receiver.Feed(willBinary, sizeof willBinary, ignored);
    sender.Outgoing().clear();
    sender.Encode(data, size);
    Bytes back;
    receiver.Feed(sender.Outgoing().data(), sender.Outgoing().size(), back);
    FUZZ_REQUIRE(back == Bytes(data, data + size));
    return 0;
}
