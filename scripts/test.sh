#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Each GUI test case
# runs on a virtual X display of its own, with a window manager
# (scripts/own-display.sh), so nothing appears on screen and parallel cases
# never meet.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
exec ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
