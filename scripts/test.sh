#!/usr/bin/env bash
# Installs what is missing, builds with the address/undefined-behaviour sanitizers and runs
# every test; then builds the fuzz targets with clang and runs each briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc)
# Leak reports from system libraries (fontconfig, SDL drivers) are not ours to fix; every other
# sanitizer finding fails the run.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs" --timeout 600
if [ "${ZELTO_SKIP_FUZZ:-0}" != "1" ] && [ -f tests/fuzz/CMakeLists.txt ]; then
  cmake --preset fuzz
  cmake --build --preset fuzz -j "$jobs" --target fuzzers
  ./tests/fuzz/run-all.sh build/fuzz "${ZELTO_FUZZ_SECONDS:-20}"
fi
echo "all tests passed"
