// The camera's commands as an operator types them into the command line (or `tarnel camera
// send`): the command with its operands, what it does, and an example with the camera's reply.
// The manual page's CAMERA PROTOCOL tables list the same rows in the same order; the command
// line offers the command words as completions.
#pragma once

#include <span>
#include <string_view>

namespace tarnel {

struct CameraCommandRow {
    const char* syntax;       // the command word, then its operands in capitals: "set USEC"
    const char* description;  // what it does
    const char* example;      // a line as typed: "set 20000"
    // The reply to `example` from a camera as it starts up, its lines separated by "\n"; a line
    // "..." stands for lines left out, a line ending in "..." for the rest of a long line.
    const char* reply;
};

std::span<const CameraCommandRow> CameraCommandTable();

// The first word of the row's syntax: what is typed to send the command.
std::string_view CommandWord(const CameraCommandRow& row);

}  // namespace tarnel
