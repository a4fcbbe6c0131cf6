#!/usr/bin/env bash
# Installs the Debian packages the build, the content toolchain and the tests need.
# Idempotent: only missing packages are installed; apt-get update runs only when something is missing.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libwebkit2gtk-4.1-dev
  libcurl4-openssl-dev libsqlite3-dev zlib1g-dev libminizip-dev libssl-dev rapidjson-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  openjdk-17-jdk-headless
  libcairo2-dev sox libsox-fmt-all vorbis-tools libvorbis-dev espeak-ng
  fonts-dejavu-core fonts-comic-neue fonts-quicksand
  clang libclang-rt-14-dev
  zip unzip openssl python3 xvfb
  aapt zipalign android-framework-res
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
