#!/usr/bin/env bash
# Configures and builds the project into build/ (Release with debug information): the targets
# named on the command line, or everything when none is named (tools/build.sh Tarvelo Pirelo).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ "$#" -gt 0 ]; then
    cmake --build build -j "$(nproc)" --target "$@"
else
    cmake --build build -j "$(nproc)"
fi
