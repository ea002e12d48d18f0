// One command on several cameras at once (`--all`, or `--port` more than once): each camera
// has its own port, session and thread, so the slowest camera sets the time and a failing one
// holds nobody back. Results are printed per camera in port order, then a summary (or one JSON
// array); the exit status is the worst camera's.
#pragma once

#include "app/cli/camera_context.h"

namespace tarnel::cli {

struct FleetJob {
    int (*run)(const CameraContext&);
    bool writesFile;  // its argument is the output file's name, a template per camera
    bool transfers;   // moves a map: Ctrl-C is for the cameras' transfers from the start
};

// `mapLoaded`: the map to download was imported before.
int RunFleet(const CameraOptions& options, const FleetJob& job, bool mapLoaded);

}  // namespace tarnel::cli
