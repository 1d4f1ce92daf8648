#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (address and
# undefined-behaviour sanitizers) into build-fuzz/ and runs each one for a
# bounded time.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS: the time per target (default 60). TARGET: numbers, preset_store,
# sound_file, set_values (default: all). Each target starts from its seeds in
# tests/fuzz/<target>/corpus/ and keeps what it finds in
# build-fuzz/corpus/<target>/, so a later run goes on from there. A crash,
# sanitizer report or hang is written to build-fuzz/artifacts/<target>/ and
# makes the script fail after all targets ran; the log of each run is in
# build-fuzz/logs/. tests/fuzz/<target>.dict, where present, is the
# target's dictionary. Needs clang and libFuzzer (scripts/setup.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then targets=(numbers preset_store sound_file set_values); fi
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds == 0)); then
  echo "fuzz.sh: SECONDS must be a whole number above 0, not '$seconds'" >&2
  exit 2
fi

build=build-fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTSY_FUZZ=ON \
  -DTSY_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

# The targets write their inputs and temp sounds under $TMPDIR: here in a
# folder of each run (in memory when the machine has /dev/shm), removed
# afterwards also when a crash left files behind.
temp_base=${TMPDIR:-/tmp}
if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then temp_base=/dev/shm; fi

failed=()
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  log=$build/logs/$target.log
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  echo "== $target: ${seconds}s"
  options=()
  if [[ -f tests/fuzz/$target.dict ]]; then options+=(-dict="tests/fuzz/$target.dict"); fi
  status=0
  run_temp=$(mktemp -d "$temp_base/tsy-fuzz-run-XXXXXX")
  TMPDIR=$run_temp ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "${options[@]}" "$corpus" "tests/fuzz/$target/corpus" \
    >"$log" 2>&1 || status=$?
  rm -rf "$run_temp"
  # What libFuzzer printed at the end: the last status line and its stats.
  grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|INITED|NEW|REDUCE)' "$log" | tail -n 1 || true
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$log" || true
  if ((status != 0)); then
    echo "== $target FAILED (status $status); the report:"
    grep -E -A 30 'ERROR:|fuzz check failed|runtime error|Test unit written' "$log" | head -n 60 || tail -n 40 "$log"
    echo "   log: $log; the input: $(ls -t "$artifacts" | head -n 1 | sed "s|^|$artifacts/|")"
    echo "   keep it as a regression input: cp it to tests/fuzz/$target/corpus/ once the defect is fixed"
    failed+=("$target")
  fi
done

# The closing line in the plain form that test runners print.
echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
if ((${#failed[@]})); then
  echo "fuzz.sh: defects found in: ${failed[*]} (${seconds}s per target)" >&2
  exit 1
fi
