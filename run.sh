#!/usr/bin/env bash
# Installs what building and running need (scripts/deps.sh --run: not the test tools), builds,
# and starts tarnel on the simulated camera `sim:`, beside a simulated frame grabber (the Camera
# Link serial test library in build/sim: two ports, no camera cabled, so the window opens straight
# onto sim:). Without a display it runs on a virtual one and mirrors the log console to this
# terminal.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh --run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2 --target tarnel tarnel-camsim clsertarnelsim_std
export TARNEL_CLSIM=${TARNEL_CLSIM:-ports=2,nocam=0,nocam=1}
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/app/tarnel --clserial-path build/sim --simulate "$@"
else
    echo "No display: running on a virtual one (Xvfb); the log console follows here."
    exec xvfb-run -a -s "-screen 0 1280x800x24" build/app/tarnel --clserial-path build/sim --simulate --log-stdout "$@"
fi
