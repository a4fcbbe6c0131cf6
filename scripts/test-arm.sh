#!/usr/bin/env bash
# Cross-builds the engine, the skeleton runtime, the game, the resource tool and their tests for
# 32-bit ARMv7 (arm32: arm-linux-gnueabihf, as armeabi-v7a phones: 32-bit size_t and long) and
# 64-bit ARMv8 (arm64: aarch64-linux-gnu), with Debian's cross compilers and multiarch -dev
# packages, and runs the suites under qemu-user (CTest prefixes every test with the emulator).
# Prints CTest's summary for each architecture at the end.
#
# usage: scripts/test-arm.sh [arm32|arm64]... [-- CTEST-ARGS...]
#   no architecture: both. CTEST-ARGS go to ctest (e.g. -L unit for the unit suites only).
#   ZELTO_ARM_JOBS: parallel build and test jobs (default: the number of cores).
#
# Installs what is missing (idempotent; apt-get update runs first, only when something is
# missing). WebKitGTK's development packages cannot be installed for a foreign architecture beside
# the native ones, and the JVM tests would run a whole JVM under emulation: those two are left out
# of the ARM builds, and the script says so at its start and its end.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=()
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    arm32|arm64) presets+=("$1") ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "test-arm.sh: unknown argument $1 (arm32, arm64, -- CTEST-ARGS)" >&2; exit 2 ;;
  esac
  shift
done
[ ${#presets[@]} -gt 0 ] || presets=(arm32 arm64)
jobs="${ZELTO_ARM_JOBS:-$(nproc)}"

left_out_banner() {
  echo "!! LEFT OUT of the ARM builds: the desktop web view on WebKitGTK (tests/unit/web, tests/scenes/web;"
  echo "!!   its -dev packages are not installable for armhf/arm64 beside the native ones) and the tests in a"
  echo "!!   real JVM (tests/jni, tests/jni_library). libmain.so is cross-built all the same."
}
left_out_banner

./scripts/install-deps.sh

declare -A triple=([arm32]=arm-linux-gnueabihf [arm64]=aarch64-linux-gnu)
declare -A debarch=([arm32]=armhf [arm64]=arm64)
dev_pkgs=(libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libcurl4-openssl-dev
          libsqlite3-dev zlib1g-dev libminizip-dev libssl-dev libgtest-dev libgmock-dev
          libvorbis-dev libcairo2-dev)
want=(qemu-user-static)
for p in "${presets[@]}"; do
  want+=("g++-${triple[$p]}")
  for d in "${dev_pkgs[@]}"; do want+=("$d:${debarch[$p]}"); done
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
new_arch=0
for p in "${presets[@]}"; do
  if ! dpkg --print-foreign-architectures | grep -qx "${debarch[$p]}"; then
    $SUDO dpkg --add-architecture "${debarch[$p]}"
    new_arch=1
  fi
done
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ $new_arch -eq 1 ]; then
  echo "test-arm.sh: installing ${missing[*]}"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
else
  echo "test-arm.sh: cross compilers, qemu-user and the ARM -dev packages present"
fi

summaries=()
status=0
for p in "${presets[@]}"; do
  echo "== $p (${triple[$p]}): configure and build"
  cmake --preset "$p"
  cmake --build --preset "$p" -j "$jobs"
  ./scripts/check-test-registration.py "build/$p" --left-out tests/unit/web --left-out tests/scenes/web \
    --left-out tests/jni --left-out tests/jni_library
  echo "== $p: tests under qemu-user"
  log="build/$p/ctest-output.log"
  rc=0
  ctest --preset "$p" -j "$jobs" --timeout 900 "${ctest_args[@]}" 2>&1 | tee "$log" || rc=$?
  if [ -n "${CI:-}" ] && grep -E "\(Skipped\)|\*\*\*Skipped" "$log"; then
    echo "test-arm.sh: the tests above were skipped; under CI every test must run" >&2
    rc=1
  fi
  [ $rc -eq 0 ] || status=1
  summaries+=("== $p (${triple[$p]}), exit $rc:")
  summaries+=("$(sed -n '/tests passed\|tests failed/,$p' "$log")")
done

echo
for s in "${summaries[@]}"; do echo "$s"; done
left_out_banner
exit $status
