// The camera's side of the line-based protocol. Every command gets its reply lines here; the
// values are plausible for a VITA25K camera at 50 frames per second, not measured ones.
#include "sim/camera_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

namespace tarnel::sim {

namespace {

// Handle answers one command line, trying in turn a running map transfer, a map download, the
// setter table, the slow-command table and last a chain of single commands. Settings live as text
// in params, and three stored sets hold copies to load, overwrite or boot from. The defect map is
// kept as finished S-record lines: EncodeMap builds them from GenerateEntries, tdt starts sending
// them, and an upload between rdt and adt can replace them. FrameRate derives from the settings
// the rate behind the rr counters. The model takes no lock, so callers must not run Handle on one
// object from two threads at once.
constexpr int kSensorSize = 5120;
constexpr int kMapEntries = 300;
constexpr int kRecordBytes = 32;

// Runs of blanks give no empty words, and a blank line gives an empty vector, which Handle treats
// as an empty command.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string word;
    while (in >> word) out.push_back(word);
    return out;
}

// The text after the command word, spaces inside kept (identity strings).
std::string RestOf(const std::string& line) {
    // Works on the raw line because Split would lose the spacing: "WriteModelNumber  VZ 1" yields
    // "VZ 1". A line with no text after the command yields an empty string.
    const auto start = line.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    const auto space = line.find(' ', start);
    if (space == std::string::npos) return {};
    const auto text = line.find_first_not_of(' ', space);
    return text == std::string::npos ? std::string() : line.substr(text);
}

// The whole string must be a number: an empty string, a leading "+", a "0x" prefix, trailing
// characters or a value beyond 64 bits return false. Use v after true only, since "12x" fails but
// has already written 12.
bool ParseInt(const std::string& s, long long& v, int base = 10) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, v, base);
    return r.ec == std::errc() && r.ptr == end;
}

// Locale-independent: the simulator may run inside a program that set a locale with ','.
bool ParseFloat(const std::string& s, double& v) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, v);
    return r.ec == std::errc() && r.ptr == end;
}

// The text ends at r.ptr because to_chars writes no terminator. Trailing zeros stay, so 1.25 with
// three decimals gives "1.250", the form the constructor uses too. The buffer is ample for the
// setter table's clamped values.
std::string Fixed(double v, int decimals) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

// Lower case with no prefix or padding: 0x0080 comes out as "80" and zero as "0".
std::string Hex(std::uint64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v));
    return buf;
}

// The mask limits the output to two digits, which with the terminator fit the four-byte buffer.
std::string HexByte(unsigned v) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFFu);
    return buf;
}

// One record: type digit, count, address (addrBytes, big-endian), data, checksum.
std::string Record(char type, std::uint32_t address, int addrBytes,
                   const std::vector<std::uint8_t>& data) {
    // The count covers address, data and the checksum byte itself. It has to fit one byte, so a
    // four-byte address leaves room for at most 250 data bytes. A full map record has 4 + 32 + 1 =
    // 37, written as "25".
    const unsigned count = static_cast<unsigned>(addrBytes + data.size() + 1);
    unsigned sum = count;
    std::string s = "S";
    s += type;
    s += HexByte(count);
    for (int i = addrBytes - 1; i >= 0; --i) {
        const unsigned b = (address >> (8 * i)) & 0xFFu;
        sum += b;
        s += HexByte(b);
    }
    for (std::uint8_t b : data) {
        sum += b;
        s += HexByte(b);
    }
    // The checksum is the ones' complement of the low byte of the sum over count, address and
    // data. The closing record has count 5 and a zero address, so the sum is 5 and the line is
    // "S70500000000FA".
    s += HexByte(~sum & 0xFFu);
    return s;
}

// Takes both cases although Record writes upper case, so a tool may send either. The -1 lets
// ValidRecord tell a bad character from the digit 0.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// True when the line is a well-formed record with a correct checksum.
bool ValidRecord(const std::string& line) {
    // 'S' and the type digit make two characters and the rest are hex pairs, so a whole record has
    // even length. The type digit itself is not checked here.
    if (line.size() < 4 || line[0] != 'S' || (line.size() % 2) != 0) return false;
    std::vector<unsigned> bytes;
    for (std::size_t i = 2; i + 1 < line.size(); i += 2) {
        const int hi = HexDigit(line[i]), lo = HexDigit(line[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<unsigned>(hi * 16 + lo));
    }
    // The count byte must equal the number of bytes after it, which catches a record that lost or
    // gained a pair. "S70500000000FA" holds six bytes, the first being 5.
    if (bytes.empty() || bytes[0] != bytes.size() - 1) return false;
    unsigned sum = 0;
    // The sum leaves out the last byte, which is the checksum to compare with.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) sum += bytes[i];
    return ((~sum) & 0xFFu) == bytes.back();
}

// One row is a complete command in Handle: decimals picks the parser and the output format, and
// both bounds are inclusive. The key must match its spelling in ParameterKeys and in the
// constructor, or the report would not show the value that was set.
struct Setter {
    const char* command;
    const char* key;
    int decimals;  // -1: integer
    double min;
    double max;
};

// Setting commands: one operand, stored clamped, answered as "<key> <value>".
constexpr Setter kSetters[] = {
    {"set", "ExposureTime_usec", -1, 10, 10000000},
    {"stm", "TriggerMode", -1, 0, 2},
    {"sts", "TriggerSource", -1, 0, 1},
    {"stp", "TriggerSourcePolarity", -1, 0, 1},
    {"sto", "Vita25kBlackOffset", -1, 0, 255},
    {"sag", "Vita25kAnalogGain", -1, 0, 3},
    {"sdg", "Vita25kDigitalGain", 1, 0.1, 32.0},
    {"sdc", "dpc_enable", -1, 0, 1},
    {"sfc", "ffc_enable", -1, 0, 1},
    {"sfo", "ffc_offset", -1, 0, 255},
    {"sfg", "ffc_gain", 3, 1.0, 1.999},
    {"srm", "readout_mode", -1, 0, 1},
    {"sed", "Exposure_Delay", -1, 0, 9999999},
    {"ssd", "StrobOut_Delay", -1, 0, 9999999},
    {"ssw", "StrobOut_Width", -1, 0, 9999999},
    {"sse", "StrobOut_Enable", -1, 0, 1},
    {"ssp", "StrobOut_Polarity", -1, 0, 1},
    {"sfe", "fpnc_enable", -1, 0, 1},
};

// Commands that write flash or build tables: one line after the camera's working time.
struct SlowCommand {
    // Compared with the first word of the line, case included; further words are ignored.
    const char* command;
    const char* answer;
};
// These commands change nothing in the model. Handle sends the answer after the flash delay and
// leaves params, the stored sets and the map as they were.
constexpr SlowCommand kSlowCommands[] = {
    {"SaveDMT", "Defect Map Table Saved"},
    {"sdf", "Defect Data Saved"},
    {"SaveFFC", "FFC Data Saved"},
    {"sgf", "PRNU Data Saved"},
    {"ggd", "Gain Data Generated"},
    {"mfl", "FPN Table Made"},
    {"sfl", "FPN Table Saved"},
};

}  // namespace

// The list is built once, on the first call, and shared by all models. A key added here needs a
// starting value in the constructor too, because the report reads it with params[key], which would
// insert an empty value for a missing one.
const std::vector<std::string>& CameraModel::ParameterKeys() {
    static const std::vector<std::string> keys = {
        "ModelNumber",           "DeviceSerialNo",     "SensorSerialNo",
        "ExposureTime_usec",     "TriggerMode",        "TriggerSource",
        "TriggerSourcePolarity", "Vita25kBlackOffset", "Vita25kAnalogGain",
        "Vita25kDigitalGain",    "dpc_enable",         "ffc_enable",
        "defect_thr_dark",       "defect_thr_hot",     "ffc_offset",
        "readout_mode",          "roi_start_x",        "roi_end_x",
        "roi_start_y",           "roi_end_y",          "ffc_gain",
        "Exposure_Delay",        "StrobOut_Delay",     "StrobOut_Width",
        "StrobOut_Enable",       "StrobOut_Polarity",  "fpnc_enable",
    };
    return keys;
}

CameraModel::CameraModel() {
    // Values are stored as the text the report prints, so they carry the same decimals the setters
    // write. The region ends are inclusive: 0 to 5119 is the full 5120 lines.
    params = {
        {"ModelNumber", "VZ-701R-HB"},
        {"DeviceSerialNo", "VZ16050123"},
        {"SensorSerialNo", "V25K-A1-00871"},
        {"ExposureTime_usec", "20000"},
        {"TriggerMode", "0"},
        {"TriggerSource", "0"},
        {"TriggerSourcePolarity", "1"},
        {"Vita25kBlackOffset", "32"},
        {"Vita25kAnalogGain", "0"},
        {"Vita25kDigitalGain", "1.0"},
        {"dpc_enable", "1"},
        {"ffc_enable", "0"},
        {"defect_thr_dark", "40"},
        {"defect_thr_hot", "200"},
        {"ffc_offset", "128"},
        {"readout_mode", "0"},
        {"roi_start_x", "0"},
        {"roi_end_x", "5119"},
        {"roi_start_y", "0"},
        {"roi_end_y", "5119"},
        {"ffc_gain", "1.250"},
        {"Exposure_Delay", "0"},
        {"StrobOut_Delay", "0"},
        {"StrobOut_Width", "1000"},
        {"StrobOut_Enable", "0"},
        {"StrobOut_Polarity", "1"},
        {"fpnc_enable", "0"},
    };
    // Has to follow the assignment of params. It gives all three sets a full list of keys, so
    // loading or booting from a set never stored before still works.
    storedSets.fill(params);

    // Sensor registers after power-up (16 bits each).
    registers = {
        {128, 0x8420},  // black_offset 32, black_samples 4, crc_seed
        {129, 0x0001},  // auto_blackcal_enable
        {192, 0x0003},  // normal readout (bits 4 and 5 clear)
        {197, 0x0104},  // black_lines 4, gate_first_line
        {204, 0x29E7},  // mux_gain 7, AFE gain 79, gain_lat_comp
        {205, 0x0080},  // digital gain 1.0 (5.7 fixed point)
    };

    // mapSeed already has its initial value from the class definition here, so each new model
    // starts with the same map.
    storedMap = EncodeMap(GenerateEntries(kMapEntries, mapSeed),
                          "VZ-700 CMOS Camera Defective Pixels " + std::to_string(kMapEntries));
}

// The result is the lower of two limits, readout and exposure. With the starting values the
// exposure of 20000 microseconds allows 50 fps, below the 53 of a full readout, so 50 is returned.
double CameraModel::FrameRate() const {
    // A missing key reads as 0, which the lower bounds further down keep from becoming a zero
    // divisor.
    auto num = [this](const char* key) {
        auto it = params.find(key);
        double v = 0.0;
        if (it != params.end()) ParseFloat(it->second, v);  // atof would follow the locale
        return v;
    };
    // Full frame reads out at 53 fps; a region of fewer lines reads out faster.
    double maxFps = 53.0;
    if (num("readout_mode") == 1.0) {
        const double lines = std::max(1.0, num("roi_end_y") - num("roi_start_y") + 1);
        maxFps = 53.0 * kSensorSize / lines;
    }
    // The floor equals the smallest exposure the "set" command stores and keeps the division below
    // away from zero.
    const double exposure = std::max(10.0, num("ExposureTime_usec"));
    return std::min(maxFps, 1e6 / exposure);
}

// The same count and seed give the same entries, because the generator runs on unsigned 32-bit
// arithmetic whose wraparound is well defined. The set drops duplicates, so the loop draws until
// count different positions exist; count must not exceed the 5120 * 5120 positions there are.
std::vector<std::uint32_t> CameraModel::GenerateEntries(int count, std::uint32_t seed) {
    std::set<std::uint32_t> entries;
    std::uint32_t state = seed * 2654435761u + 12345u;
    while (static_cast<int>(entries.size()) < count) {
        state = state * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat after few steps, so eight are shifted out
        // before the remainder is taken. The result stays below 5120 and fits its 16-bit half of
        // the entry.
        const std::uint32_t x = (state >> 8) % kSensorSize;
        state = state * 1664525u + 1013904223u;
        const std::uint32_t y = (state >> 8) % kSensorSize;
        entries.insert(x << 16 | y);
    }
    // The set hands the entries out in ascending order, by x first and then by y.
    return {entries.begin(), entries.end()};
}

std::vector<std::string> CameraModel::EncodeMap(const std::vector<std::uint32_t>& entries,
                                                const std::string& header) {
    std::vector<std::string> lines;
    // The header shares the one-byte count with a two-byte address and the checksum, so it may
    // have at most 252 characters.
    lines.push_back(Record('0', 0, 2, std::vector<std::uint8_t>(header.begin(), header.end())));

    std::vector<std::uint8_t> bytes;
    for (std::uint32_t e : entries) {
        // Entries go out low byte first, unlike the record addresses: x = 2, y = 3 is 0x00020003
        // and becomes 03 00 02 00.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(e >> (8 * i)));
    }
    std::size_t offset = 0;
    int records = 0;
    // The body runs at least once, so an empty map still gets one data record, with no data in it.
    // For 300 entries, 1200 bytes make 37 full records and one of 16 bytes.
    do {
        const std::size_t n = std::min<std::size_t>(kRecordBytes, bytes.size() - offset);
        lines.push_back(
            Record('3', static_cast<std::uint32_t>(offset), 4,
                   std::vector<std::uint8_t>(bytes.begin() + offset, bytes.begin() + offset + n)));
        ++records;
        offset += kRecordBytes;
    } while (offset < bytes.size());
    // The address field carries the number of data records in two bytes: 38 records give
    // "S5030026D6".
    lines.push_back(Record('5', static_cast<std::uint32_t>(records), 2, {}));
    // The S7 line must come last, as adt accepts a map only when its final record starts with
    // "S7".
    lines.push_back(Record('7', 0, 4, {}));
    return lines;
}

int LineTimeMs(std::size_t bytes, int baud) {
    if (baud <= 0) return 0;
    constexpr long long kBitsPerByte = 10;  // start, eight data bits, stop
    // Widening before the multiplication keeps long transfers from overflowing int; the factor
    // 1000 makes the quotient milliseconds.
    const long long bits = static_cast<long long>(bytes) * kBitsPerByte * 1000;
    // Adding baud - 1 rounds up: 100 bytes at 19200 baud are 1000000 / 19200 = 52.08, so 53 ms.
    return static_cast<int>((bits + baud - 1) / baud);
}

CameraModel::Reply CameraModel::Handle(const std::string& line, const Knobs& knobs) {
    Reply reply;
    // Text and delay are appended together, so the two vectors of the reply stay the same length.
    auto say = [&reply](std::string text, int delayMs = 0) {
        reply.lines.push_back(std::move(text));
        reply.delaysMs.push_back(delayMs);
    };
    const std::vector<std::string> words = Split(line);
    const std::string cmd = words.empty() ? std::string() : words[0];
    // A missing operand becomes an empty string, which the parsers refuse, so the numeric commands
    // answer "Invalid parameter" without checking the word count.
    auto arg = [&words](std::size_t i) { return i < words.size() ? words[i] : std::string(); };

    // A reception runs as long as the tool answers each record with "OK".
    if (transferIndex >= 0) {
        if (cmd == "OK") {
            ++transferIndex;
            if (transferIndex < static_cast<int>(storedMap.size())) {
                say(storedMap[static_cast<std::size_t>(transferIndex)]);
            } else {
                transferIndex = -1;
                say("Transfer Done");
            }
            return reply;
        }
        // There is no return here: the line that broke off the transfer is still carried out as an
        // ordinary command.
        transferIndex = -1;  // anything else ends it
    }

    // Download: every record line between "rdt" and "adt" is stored and acknowledged.
    if (downloading && !line.empty() && line[0] == 'S') {
        // A damaged record is kept as well, so adt finds it later and refuses the whole map; a
        // fresh rdt is needed to start over.
        downloadedRecords.push_back(line);
        say(ValidRecord(line) ? "OK" : "Checksum Error");
        return reply;
    }

    for (const Setter& s : kSetters) {
        if (cmd != s.command) continue;
        double v = 0;
        long long iv = 0;
        // An integer setting refuses "1.5" outright instead of cutting it to 1.
        if (s.decimals < 0 ? !ParseInt(arg(1), iv) : !ParseFloat(arg(1), v)) {
            say("Invalid parameter");
            return reply;
        }
        // Comes after parsing, so an unreadable operand is reported as invalid even for a refused
        // key. The old value in the reply is how the tool can notice the refusal.
        if (s.key == knobs.refusedKey) {
            say(std::string(s.key) + " " + params[s.key]);
            return reply;
        }
        if (s.decimals < 0) v = static_cast<double>(iv);
        // Values out of range are pulled to the nearest bound, not rejected: "sfg 2.5" stores
        // "1.999" and "set 5" stores "10".
        v = std::clamp(v, s.min, s.max);
        const std::string text =
            s.decimals < 0 ? std::to_string(static_cast<long long>(v)) : Fixed(v, s.decimals);
        // The rounded text is what is kept, so "sdg 1.26" is stored and reported as "1.3".
        params[s.key] = text;
        say(std::string(s.key) + " " + text);
        return reply;
    }

    for (const SlowCommand& s : kSlowCommands) {
        if (cmd == s.command) {
            say(s.answer, knobs.flashDelayMs);
            return reply;
        }
    }

    // Shared by the branches below, each of which uses them once ParseInt has succeeded.
    long long a = 0, b = 0;
    if (cmd == "gmn") {
        // Comes from the knobs, so WriteModelNumber changes the parameter report but not this
        // answer.
        say(knobs.model);
    } else if (cmd == "gci") {
        say(std::to_string(configSet));
    } else if (cmd == "GetParameter") {
        for (const std::string& key : ParameterKeys())
            if (!droppedReportKeys.count(key)) say(key + " " + params[key]);
        // This closing line is fixed text, not an entry of params, so no stored set carries it.
        if (!droppedReportKeys.count("debug_mode")) say("debug_mode 0");
    } else if (cmd == "gfv") {
        say("V1.07");
    } else if (cmd == "gmv") {
        say("V2.31");
    } else if (cmd == "gbd") {
        say("Build May 25 2016");
    } else if (cmd == "gct") {
        say("Temperature " + temperature);
    } else if (cmd == "rst") {
        if (arg(1) != "1") {
            say("Invalid parameter");
        } else {
            // A restart boots into the selected set.
            params = storedSets[static_cast<std::size_t>(configSet)];
            // Settings not stored before the restart are lost with params, while registers, stored
            // maps and sets keep their contents.
            downloading = false;
            ++restarts;
            // The pauses add up, so the last line follows about 80 ms after the command.
            say("Restarting", 20);
            say("FPGA Configured", 20);
            say("Sensor Initialized", 20);
            say("Initialization OK", 20);
        }
    } else if (cmd == "sci" || cmd == "lcf" || cmd == "sct") {
        if (!ParseInt(arg(1), a) || a < 0 || a > 2) {
            say("Invalid parameter");
        } else {
            const auto set = static_cast<std::size_t>(a);
            // "sci" just selects the set for the next restart, "lcf" loads a set at once without
            // selecting it, and "sct" overwrites a set with the current settings.
            if (cmd == "sci") {
                configSet = static_cast<int>(a);
                say("ConfigSet " + std::to_string(a));
            } else if (cmd == "lcf") {
                params = storedSets[set];
                say("LoadConfig " + std::to_string(a));
            } else {
                storedSets[set] = params;
                say("StoreConfig " + std::to_string(a), knobs.flashDelayMs);
            }
        }
    } else if (cmd == "SaveConfig") {
        // Writes set 0 whichever set is selected.
        storedSets[0] = params;
        say("OK", knobs.flashDelayMs);
    } else if (cmd == "ReadVita25k") {
        if (!ParseInt(arg(1), a) || a < 0 || a > 511) {
            say("Invalid parameter");
        } else {
            // A register not written before is created with 0 by the lookup and reads as "0".
            say(Hex(registers[static_cast<int>(a)]));
        }
    } else if (cmd == "WriteVita25k") {
        // The register number is decimal but the value is hexadecimal without a prefix:
        // "WriteVita25k 205 80" stores 0x0080.
        if (!ParseInt(arg(1), a) || a < 0 || a > 511 || !ParseInt(arg(2), b, 16) || b < 0) {
            say("Invalid parameter");
        } else {
            auto& reg = registers[static_cast<int>(a)];
            // Registers are 16 bits wide, so 12345 is kept as 2345, and the reply shows what was
            // kept.
            reg = static_cast<std::uint32_t>(b) & 0xFFFFu;
            say(Hex(reg));
        }
    } else if (cmd == "rr") {
        // Frame counters: clock ticks per frame of each clock domain.
        const double fps = FrameRate();
        const std::string reg = arg(1);
        if (const auto it = counterReplies.find(reg); it != counterReplies.end()) {
            // An empty override returns a reply with no lines, so the tool sees silence.
            if (!it->second.empty()) say(it->second);
            return reply;
        }
        double count = 0;
        if (reg == "c1")
            count = 204e6 / 5 / fps;
        else if (reg == "c9")
            count = 166e6 / fps;
        else if (reg == "d1")
            count = 85e6 / fps;
        else if (reg == "d3")
            count = 85e6 / fps * 0.95;
        // At 50 fps, c1 gives 204e6 / 5 / 50 = 816000, sent as "c7380". A counter name not listed
        // above reports "0".
        say(Hex(static_cast<std::uint64_t>(std::llround(count))));
    } else if (cmd == "sdt") {
        if (!ParseInt(arg(1), a) || (a != 0 && a != 1) || !ParseInt(arg(2), b)) {
            say("Invalid parameter");
        } else {
            const char* key = a == 0 ? "defect_thr_dark" : "defect_thr_hot";
            // Limits thresholds to 0 through 255, so 300 is stored as 255. The LL literals match
            // the type of b, which std::clamp needs.
            params[key] = std::to_string(std::clamp(b, 0LL, 255LL));
            say(std::string(key) + " " + params[key]);
        }
    } else if (cmd == "sha" || cmd == "sva") {
        if (!ParseInt(arg(1), a) || !ParseInt(arg(2), b)) {
            say("Invalid parameter");
        } else {
            const bool h = cmd == "sha";
            const std::string start = h ? "roi_start_x" : "roi_start_y";
            const std::string end = h ? "roi_end_x" : "roi_end_y";
            // Each end is limited to 0 through 5119 on its own, with no check that start comes
            // before end.
            params[start] = std::to_string(std::clamp(a, 0LL, kSensorSize - 1LL));
            params[end] = std::to_string(std::clamp(b, 0LL, kSensorSize - 1LL));
            // The reply names the end alone, though the start was stored too.
            say(end + " " + params[end]);
        }
    } else if (cmd == "ste") {
        if (!ParseInt(arg(1), a)) {
            say("Invalid parameter");
        } else {
            testPattern = static_cast<int>(a);
            say("TestPattern " + std::to_string(a));
        }
    } else if (cmd == "GetDefectPixelCount") {
        say(std::to_string(darkPixels) + " " + std::to_string(hotPixels));
    } else if (cmd == "MakeDMT") {
        // The camera finds its defects anew: a new map replaces the one in flash.
        ++mapSeed;
        // The seed must have moved on before this, or the same entries would come back.
        storedMap = EncodeMap(GenerateEntries(kMapEntries, mapSeed),
                              "VZ-700 CMOS Camera Defective Pixels " + std::to_string(kMapEntries));
        say("Defect Map Table Made");
    } else if (cmd == "pdp") {
        say("PreviewDefect " + arg(1));
    } else if (cmd == "SetTrigPos") {
        say("TrigPos " + arg(1) + "," + arg(2));
    } else if (cmd == "sud") {
        // Raises the count GetDefectPixelCount reports; the stored map gets no new entry.
        ++hotPixels;
        say("Defect Pixel Added");
    } else if (cmd == "mflvdl") {
        say("LvdsDelay " + arg(1));
    } else if (cmd == "wr") {
        say("OK");
    } else if (cmd == "tite") {
        say("TriggerInputTest " + arg(1));
    } else if (cmd == "titc") {
        say("TriggerTestClock " + arg(1) + "," + arg(2));
    } else if (cmd == "rsf") {
        if (!ParseInt(arg(1), a) || a < 1 || a > 2) {
            say("Invalid parameter");
        } else {
            // Set 0 is the source, which is why 0 is refused as a target. The settings in use stay
            // as they are until the set is loaded.
            storedSets[static_cast<std::size_t>(a)] = storedSets[0];
            say("Restore Factory Data to User " + std::to_string(a) + " Done", knobs.flashDelayMs);
        }
    } else if (cmd == "WriteModelNumber" || cmd == "WriteDeviceSerialNumber" ||
               cmd == "WriteSensorSerialNumber") {
        const std::string key = cmd == "WriteModelNumber"          ? "ModelNumber"
                                : cmd == "WriteDeviceSerialNumber" ? "DeviceSerialNo"
                                                                   : "SensorSerialNo";
        // Takes the rest of the line so that names with spaces survive. The change lasts over a
        // restart only if it is then stored in the selected set.
        params[key] = RestOf(line);
        say(key + " " + params[key]);
    } else if (cmd == "mdt") {
        // The map in flash is made ready for the upload after the camera's working time; it
        // stays as it is, so a backup gives back the map that was downloaded.
        say("OK", knobs.mdtDelayMs);
    } else if (cmd == "tdt") {
        if (storedMap.empty()) {
            say("No Map");
        } else {
            // From here on the check at the top of Handle takes each OK as a request for the next
            // line.
            transferIndex = 0;
            say(storedMap[0]);
        }
    } else if (cmd == "rdt") {
        downloading = true;
        // Drops what an earlier download left; the map in flash stays until adt accepts a new one.
        downloadedRecords.clear();
        say("Download Mode");
    } else if (cmd == "adt") {
        if (!downloading) {
            say("Not in Download Mode");
        } else {
            // Download mode ends even when the map is refused.
            downloading = false;
            // Only a complete, intact map replaces the one in flash.
            const bool complete =
                !downloadedRecords.empty() && downloadedRecords.back().rfind("S7", 0) == 0 &&
                std::all_of(downloadedRecords.begin(), downloadedRecords.end(), ValidRecord);
            // Copied, not moved, so the received lines can still be read afterwards.
            if (complete) storedMap = downloadedRecords;
            say(complete ? "Apply Done" : "Apply Error", knobs.flashDelayMs);
        }
    } else {
        // An empty line ends up here as well.
        say("Unknown command");
    }
    return reply;
}

}  // namespace tarnel::sim
