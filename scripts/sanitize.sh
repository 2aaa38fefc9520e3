#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and UBSan in a build
# folder of its own (build-asan) and runs every test, the GUI tests included.
# Any report fails its test: a read or write out of bounds, a use after free,
# undefined behaviour, or a leak from the project's own code. Leaks inside
# third-party libraries are named in tests/sanitizers/lsan.supp and ignored.
# Arguments go to ctest (-R Shortest, say).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRC_SANITIZE=address,undefined -DRC_BUILD_BENCH=OFF
cmake --build build-asan -j"$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
exec ctest --test-dir build-asan --output-on-failure -j"$(nproc)" "$@"
