// Reply lines: the tokenizer against a plain model of its rule (split at single spaces after
// the leading ones, a trailing empty token dropped, at most 256 tokens of at most 255
// characters), and the key/value parser of the camera parameter record on the same line, with
// the controls kept in memory. No crash, no undefined behaviour, no write past a token slot.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/recording_controls.h"
#include "engine/session.h"
#include "require.h"

using namespace tarnel;

namespace {

std::vector<std::string> ModelTokens(const std::string& line) {
    std::vector<std::string> tokens;
    std::size_t p = line.find_first_not_of(' ');
    if (p == std::string::npos) return tokens;
    for (;;) {
        const std::size_t space = line.find(' ', p);
        const std::string token = line.substr(p, space == std::string::npos ? space : space - p);
        if (space == std::string::npos && token.empty()) break;
        tokens.push_back(token.substr(0, TokenTable::kSlotSize - 1));
        if (tokens.size() == TokenTable::kSlots || space == std::string::npos) break;
        p = space + 1;
    }
    return tokens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A reply line as the reader hands it on: text up to the first NUL.
    const std::string line(reinterpret_cast<const char*>(data),
                           strnlen(reinterpret_cast<const char*>(data), size));

    static auto table = std::make_unique<TokenTable>();
    Tokenize(line.c_str(), *table);
    const std::vector<std::string> expected = ModelTokens(line);
    FUZZ_REQUIRE(table->count == static_cast<int>(expected.size()));
    for (int i = 0; i < table->count; ++i)
        FUZZ_REQUIRE(table->token[i] == expected[static_cast<std::size_t>(i)]);

    static RecordingControls ui;
    static CSession session(ui);
    session.ParseKeyValue(line.c_str());
    ui.ClearRecord();
    return 0;
}
