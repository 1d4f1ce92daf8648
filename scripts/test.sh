#!/usr/bin/env bash
# Installs, builds and runs the whole test suite: the normal build, the
# 32-bit layout check, the sanitizer build and the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The shared records' offsets as the 32-bit host lays them out.
g++ -m32 -std=c++20 -Wall -Wextra -Werror -I. -fsyntax-only tests/layout/check_layout_32.cpp

# Each fuzz target for a short bounded time (scripts/fuzz.sh SECONDS runs
# them longer).
./scripts/fuzz.sh "${TSY_FUZZ_SECONDS:-45}"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTSY_SANITIZE=ON -DTSY_BENCH=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# The 32-bit Windows build of the module, its tests run under Wine. Bounded
# as a whole, so that nothing in it can hold up a run.
timeout --kill-after=30 1800 ./scripts/build-windows.sh
