#!/usr/bin/env bash
# Installs what is missing, proves the newcomer path (the README's play command on a fresh HOME
# with no display must reach the menu), builds with the address/undefined-behaviour sanitizers
# and runs every test and the screenshot script; then cross-builds for 32-bit ARM and runs the
# suites under qemu-user (scripts/test-arm.sh arm32); then builds the fuzz targets with clang and
# runs each briefly.
# With CI set (CI runs .ci/run, which sets it), a skipped test fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc)

echo "== play path: ./scripts/play.sh on a fresh HOME, headless"
play_home="$(mktemp -d)"
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME HOME="$play_home" ./scripts/play.sh
rm -rf "$play_home"

# Every sanitizer finding fails the run, leaks included; scripts/lsan.supp names the system
# libraries whose own caches live until exit. LeakSanitizer cannot run beside a JVM, so the tests
# labelled jni run with leak detection off, and only they.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake --preset asan
cmake --build --preset asan -j "$jobs"
./scripts/check-test-registration.py build/asan
ctest_log="build/asan/ctest-output.log"
ctest --preset asan -j "$jobs" --timeout 600 -LE jni 2>&1 | tee "$ctest_log"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ctest --preset asan -j "$jobs" --timeout 600 -L jni 2>&1 | tee -a "$ctest_log"
if [ -n "${CI:-}" ] && grep -E "\(Skipped\)|\*\*\*Skipped" "$ctest_log"; then
  echo "test.sh: the tests above were skipped; under CI every test must run" >&2
  exit 1
fi
echo "== screenshots: scripts/screenshots.py on the sanitizer build, into a temporary folder"
shots_dir="$(mktemp -d)"
./scripts/screenshots.py --no-store --out "$shots_dir/screenshots" build/asan/app/lorvik-botanza
rm -rf "$shots_dir"
# The 32-bit ARM build (as armeabi-v7a phones: 32-bit size_t and long, unsigned char), cross-built
# and run under qemu-user; scripts/test-arm.sh runs the 64-bit one too.
if [ "${ZELTO_SKIP_ARM:-0}" != "1" ]; then
  ./scripts/test-arm.sh arm32
fi
if [ "${ZELTO_SKIP_FUZZ:-0}" != "1" ]; then
  cmake --preset fuzz
  cmake --build --preset fuzz -j "$jobs" --target fuzzers
  ./tests/fuzz/run-all.sh build/fuzz "${ZELTO_FUZZ_SECONDS:-20}"
fi
echo "all tests passed"
