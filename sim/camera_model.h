// A model of the camera's control processor: takes one command line, returns its reply lines.
// No I/O here; PtyCamera puts it on a pseudo-terminal.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tarnel::sim {

struct Knobs {
    std::string model = "VZ-701R-HB";  // answer to "gmn"
    int latencyMs = 0;                 // delay before each reply line
    bool silent = false;               // answer nothing at all
    bool answerGct = true;             // false: "gct" goes unanswered
    int mdtDelayMs = 1500;             // map generation time before "OK"
    std::string garbage;               // bytes written before each reply line
    // Answers this many lines; the next line received makes it close the line unanswered.
    // -1: never.
    int hangUpAfterLines = -1;
    int flashDelayMs = 0;  // time the flash writes and table builds take
    // A line of its own every chatterMs (0: never), whatever the camera is asked: a device that
    // never stops talking. Combine with `silent` for one that also answers nothing.
    int chatterMs = 0;
    std::string chatterLine = "Debug heartbeat";
    // The line's speed in baud (0: as fast as the host reads). Each byte then takes ten bits'
    // time on the wire, both ways, so transfers take what they take on the real link.
    int baud = 0;
    // A setting the camera acknowledges with its old value and keeps: a value it refuses.
    std::string refusedKey;
};

// How long `bytes` take on a line at `baud` (whole milliseconds, rounded up); 0 when unpaced.
int LineTimeMs(std::size_t bytes, int baud);

// See camera_model.cpp for the command set. All state is plain data the tests may read.
class CameraModel {
public:
    CameraModel();

    // One command line (no CR) -> reply lines (no LF), each to be written with LF, in order.
    // A reply may carry a delay: lines before which the camera pauses (ms) are given in
    // `delaysMs` at the same index (0 for none).
    struct Reply {
        std::vector<std::string> lines;
        std::vector<int> delaysMs;
    };
    Reply Handle(const std::string& line, const Knobs& knobs);

    // The keys of the parameter report, in report order.
    static const std::vector<std::string>& ParameterKeys();

    // Frame rate the counters of "rr c1/c9/d1/d3" are consistent with.
    double FrameRate() const;

    // A defect map as S-record lines (S0, S3 x n, S5, S7) for `entries` (x << 16 | y).
    static std::vector<std::string> EncodeMap(const std::vector<std::uint32_t>& entries,
                                              const std::string& header);
    // A reproducible map of `count` distinct entries.
    static std::vector<std::uint32_t> GenerateEntries(int count, std::uint32_t seed);

    // State the commands change and report.
    int configSet = 0;
    std::map<std::string, std::string> params;   // key -> value, in the parameter report
    std::map<int, std::uint32_t> registers;      // sensor registers
    std::vector<std::string> downloadedRecords;  // S-record lines received between rdt and adt
    std::vector<std::string> storedMap;          // S-record lines sent after "tdt"
    bool downloading = false;
    int transferIndex = -1;  // next record of a reception; -1: none running
    std::array<std::map<std::string, std::string>, 3> storedSets;  // the three configuration sets
    int darkPixels = 12;
    int hotPixels = 7;
    int testPattern = 0;
    int restarts = 0;
    std::uint32_t mapSeed = 1;
    std::string temperature = "43.5C";
    // Answers to "rr <counter>" that replace the counters derived from the frame rate: the reply
    // line as it stands (any text, e.g. "9F60"), or "" for no answer at all.
    std::map<std::string, std::string> counterReplies;
    // Keys whose lines the parameter report leaves out ("debug_mode" too), as a device server
    // that lost them passes the report on.
    std::set<std::string> droppedReportKeys;
};

}  // namespace tarnel::sim
