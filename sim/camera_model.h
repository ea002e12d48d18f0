// A model of the camera's control processor: takes one command line, returns its reply lines.
// No I/O here; PtyCamera puts it on a pseudo-terminal.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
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
    int hangUpAfterLines = -1;         // close the line after this many received lines
};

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

    // State the commands change and report.
    int configSet = 0;
    std::map<std::string, std::string> params;  // key -> value, in the parameter report
    std::map<int, std::uint32_t> registers;     // sensor registers
    std::vector<std::string> downloadedRecords; // S-record lines received between rdt and adt
    std::vector<std::string> storedMap;         // S-record lines sent after "tdt"
    bool downloading = false;
    // ... further members as the model needs them
};

}  // namespace tarnel::sim
