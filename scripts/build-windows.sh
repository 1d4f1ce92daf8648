#!/usr/bin/env bash
# The 32-bit Windows build: installs the mingw-w64 cross compiler and Wine
# (with its 32-bit part) with apt, builds libsndfile and libpng from Debian's
# source packages (win32/deps.sh), then TSYCFX32.DLL, the host's DLLs,
# tsyfx.exe and the Windows test programs into build-win32/ (DLLs and
# programs side by side in build-win32/bin/), and runs the tests under Wine
# in a prefix of that build. Run as root on Debian.
#   scripts/build-windows.sh            install, build, test
#   scripts/build-windows.sh --no-test  install and build only
set -euo pipefail
cd "$(dirname "$0")/.."
run_tests=1
[[ ${1:-} == --no-test ]] && run_tests=0

./scripts/setup.sh
packages=(mingw-w64 g++-mingw-w64-i686-posix googletest wine wine32:i386 fonts-wine libz-mingw-w64-dev dpkg-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

jobs=${TSY_JOBS:-$(nproc)}
# libsndfile and libpng for tsyfx.exe, from Debian's source packages, built
# once into build-win32/deps/ (kept across rebuilds).
./win32/deps.sh build-win32/deps cmake/mingw-i686.cmake
cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-win32 -j "$jobs"
if ((run_tests)); then
  ctest --test-dir build-win32 --output-on-failure -j "$jobs" --timeout 900
fi
