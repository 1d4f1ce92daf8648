#!/usr/bin/env bash
# Installs, builds and runs Amplitude Modulation on the built-in sample.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tsyfx tsycfx32
out=${1:-build/demo-amplitude-modulation.wav}
# tsyfx says where it wrote the result ("wrote PATH").
./build/app/tsyfx run amplitude-modulation --preset "Slow tremolo" -o "$out"
