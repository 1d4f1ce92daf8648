#!/usr/bin/env bash
# Installs what the build needs on a Debian machine (run as root).
set -euo pipefail
packages=(build-essential cmake pkg-config ccache g++-multilib
          libsndfile1-dev libpng-dev libgtest-dev libgmock-dev libmpfr-dev libbenchmark-dev
          libcli11-dev clang libclang-rt-14-dev)
missing=()
# The charts of tsyfx --plot.
packages+=(libcairo2-dev libfontconfig-dev)
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q "${missing[@]}"
fi
