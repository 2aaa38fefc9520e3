#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. GUI tests run on a
# virtual X display with a window manager, so nothing appears on screen.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
exec xvfb-run -a -s "-screen 0 1920x1080x24" ./scripts/with-wm.sh \
  ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
