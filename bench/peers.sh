#!/bin/bash
# Side by side: each benchmarked tsyfx command and its peers (sox, ffmpeg,
# rubberband, soundstretch, sndfile-resample), whole process, file to file,
# on one generated test file, in one run. Prints a table of median wall
# times and of tsyfx's time over the fastest peer's.
#
#   bench/peers.sh [BUILD_DIR]        (default: build)
#
# Environment:
#   RUNS=5            rounds (each command once a round); medians are printed
#   LENGTH=600        seconds of the stereo 44.1 kHz test file
#   ONLY=REGEX        only the rows whose label matches
#   SLOW=1            also the slow peers (sox bend, rubberband -p: a minute a run)
#   INSTALL=1         install the missing peers with apt-get (as root); 0: skip them
#   KEEP=DIR          keep the test file and the outputs in DIR
#
# The test file comes from tsy_test_signal (tones, noise bursts, sweeps,
# level steps and silences, the same bytes every time). A peer that is not
# installed is skipped with a note; its row still shows tsyfx's time.
set -u

BUILD=${1:-build}
RUNS=${RUNS:-5}
LENGTH=${LENGTH:-600}
ONLY=${ONLY:-.}
SLOW=${SLOW:-0}
INSTALL=${INSTALL:-1}

TSYFX=$BUILD/app/tsyfx
SIGNAL=$BUILD/bench/tsy_test_signal
for f in "$TSYFX" "$SIGNAL"; do
  if [ ! -x "$f" ]; then
    echo "peers.sh: $f is missing: cmake --build $BUILD --target tsyfx tsy_test_signal" >&2
    exit 2
  fi
done

# The peers and the Debian packages they come in.
declare -A PACKAGE=([sox]=sox [ffmpeg]=ffmpeg [rubberband]=rubberband-cli [soundstretch]=soundstretch
                    [sndfile-resample]=samplerate-programs)
missing=()
for tool in "${!PACKAGE[@]}"; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("${PACKAGE[$tool]}")
done
if [ ${#missing[@]} -gt 0 ] && [ "$INSTALL" = 1 ] && [ "$(id -u)" = 0 ]; then
  echo "peers.sh: installing ${missing[*]}" >&2
  apt-get update -qq >/dev/null 2>&1
  for p in "${missing[@]}"; do
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$p" >/dev/null 2>&1 || echo "peers.sh: cannot install $p" >&2
  done
fi

if [ -n "${KEEP:-}" ]; then
  WORK=$KEEP
  mkdir -p "$WORK"
else
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/tsy-peers-XXXXXX")
  trap 'rm -rf "$WORK"' EXIT
fi
INPUT=$WORK/test.wav
"$SIGNAL" "$INPUT" "$LENGTH" 2 44100 || exit 1

NOTES=()

# Wall seconds of one run of a command line (eval'd, output to /dev/null);
# "failed" when it fails.
seconds() {
  if ! /usr/bin/time -f '%e' -o "$WORK/time" bash -c "$1" >/dev/null 2>"$WORK/stderr"; then
    echo failed
    return
  fi
  tail -1 "$WORK/time"
}

# The median of the numbers given.
median_of() {
  printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}

T="$TSYFX run"
O=$WORK/out
# One row: label, tsyfx arguments after the input, then peer name and
# command pairs ({in} and {out} stand for the files). The commands run in
# turn, round after round (tsyfx, peer 1, peer 2, ..., then again), so that
# a change of the machine's speed during the row touches all of them alike;
# the ratio is the median of the rounds' ratios to the fastest peer.
row() {
  local label=$1 args=$2
  shift 2
  [[ $label =~ $ONLY ]] || return 0
  local names=(tsyfx) cmds=("$T $args -o $O.tsyfx.wav --quiet --no") name cmd tool
  while [ $# -ge 2 ]; do
    name=$1 cmd=$2
    shift 2
    tool=${name%% *}
    if ! command -v "$tool" >/dev/null 2>&1; then
      NOTES+=("$label: $name skipped ($tool is not installed)")
      continue
    fi
    cmd=${cmd//\{in\}/$INPUT}
    cmd=${cmd//\{out\}/$O.peer.wav}
    names+=("$name")
    cmds+=("$cmd")
  done
  local -a times failed
  local r i s
  for ((r = 0; r < RUNS; ++r)); do
    for i in "${!cmds[@]}"; do
      [ "${failed[$i]:-0}" = 1 ] && continue
      s=$(seconds "${cmds[$i]}")
      if [ "$s" = failed ]; then
        failed[$i]=1
        continue
      fi
      times[$((r * ${#cmds[@]} + i))]=$s
    done
  done
  # Medians per command, and the fastest peer.
  local -a medians
  local best="" bestIndex="" peers="" values
  for i in "${!cmds[@]}"; do
    if [ "${failed[$i]:-0}" = 1 ]; then
      [ "$i" -gt 0 ] && NOTES+=("$label: ${names[$i]} failed")
      medians[$i]=failed
      continue
    fi
    values=()
    for ((r = 0; r < RUNS; ++r)); do values+=("${times[$((r * ${#cmds[@]} + i))]}"); done
    medians[$i]=$(median_of "${values[@]}")
    [ "$i" -eq 0 ] && continue
    peers+="${names[$i]} ${medians[$i]}; "
    if [ -z "$best" ] || awk -v a="${medians[$i]}" -v b="$best" 'BEGIN {exit !(a < b)}'; then
      best=${medians[$i]}
      bestIndex=$i
    fi
  done
  local ratio="-" ratios=()
  if [ -n "$bestIndex" ] && [ "${medians[0]}" != failed ]; then
    for ((r = 0; r < RUNS; ++r)); do
      ratios+=("$(awk -v a="${times[$((r * ${#cmds[@]}))]}" -v b="${times[$((r * ${#cmds[@]} + bestIndex))]}" \
        'BEGIN {printf "%.4f", (b > 0 ? a / b : 0)}')")
    done
    ratio=$(awk -v m="$(median_of "${ratios[@]}")" 'BEGIN {printf "%.2f", m}')
  fi
  local bestName="-"
  [ -n "$bestIndex" ] && bestName=${names[$bestIndex]}
  printf '| %s | %s | %s | %s | %s | %s |\n' "$label" "${medians[0]}" "$bestName" "${best:--}" "$ratio" "${peers%; }"
}

echo "Whole process, file to file, ${LENGTH} s stereo 44.1 kHz 16-bit, median of $RUNS runs in turn (wall seconds);"
echo "tsyfx / peer: the median of the rounds' ratios to the fastest peer"
echo
echo "| Command (preset) | tsyfx | fastest peer | its time | tsyfx / peer | every peer |"
echo "|---|---|---|---|---|---|"

FF="ffmpeg -nostdin -v error -y -i {in}"
SX="sox -V0 {in} {out}"

row "Amplitude Modulation (440 Hz AM)" "amplitude-modulation $INPUT --preset '440 Hz AM'" \
  "sox tremolo" "$SX tremolo 440 100" \
  "ffmpeg tremolo" "$FF -af tremolo=f=440:d=1 {out}"
row "Chorus (Chorus 1)" "chorus $INPUT --preset 'Chorus 1'" \
  "sox chorus" "$SX chorus 0.7 0.7 25 0.5 0.7 1 -s" \
  "ffmpeg chorus" "$FF -af chorus=0.7:0.7:12:0.5:0.7:1 {out}"
row "Reverb (defaults)" "reverb $INPUT" \
  "sox reverb" "$SX reverb" \
  "ffmpeg aecho" "$FF -af 'aecho=0.8:0.7:40|53|71|89:0.4|0.3|0.25|0.2' {out}"
row "Multi-Band Dynamics (Anti-DTMF talk-off)" "multi-band-dynamics $INPUT --preset 'Anti-DTMF talk-off'" \
  "sox mcompand" "$SX mcompand '0.005,0.1 -47,-40,-34,-34,-17,-33' 700 '0.005,0.1 -47,-40,-34,-34,-17,-33' 1600 '0.005,0.1 -47,-40,-34,-34,-17,-33'"
if [ "$SLOW" = 1 ]; then
  row "Pitch Bend (Whammy bar)" "pitch-bend $INPUT --preset 'Whammy bar'" \
    "sox bend" "$SX bend 0,-200,1 1,200,1"
else
  row "Pitch Bend (Whammy bar)" "pitch-bend $INPUT --preset 'Whammy bar'"
  NOTES+=("Pitch Bend: sox bend (about a minute a run) only with SLOW=1")
fi
STRETCH_PEERS=("ffmpeg atempo" "$FF -af atempo=1.176470588 {out}"
               "sox tempo" "$SX tempo 1.176470588"
               "rubberband -t" "rubberband -q -t 0.85 {in} {out}"
               "soundstretch" "soundstretch {in} {out} -tempo=17.647")
row "Time Compress/Expand A03 at 85 %" "time-compress-expand $INPUT --set stretchMode=2 --set finalLength=8500" \
  "${STRETCH_PEERS[@]}"
row "Time Compress/Expand B01 at 85 %" "time-compress-expand $INPUT --set stretchMode=19 --set finalLength=8500" \
  "${STRETCH_PEERS[@]}"
row "Time Compress/Expand C01 at 85 %" "time-compress-expand $INPUT --set stretchMode=24 --set finalLength=8500" \
  "${STRETCH_PEERS[@]}"
row "Resample to 22,050 Hz, anti-alias filter" "resample $INPUT --set newRate=22050 --set antiAlias=1" \
  "ffmpeg aresample" "$FF -af aresample=22050 {out}" \
  "sox rate" "$SX rate 22050" \
  "sndfile-resample" "sndfile-resample -to 22050 {in} {out}"
row "Multi-Tap Delay (Small hall 1)" "multi-tap-delay $INPUT --preset 'Small hall 1'" \
  "ffmpeg aecho, 8 taps" "$FF -af 'aecho=0.8:0.9:34|57|113|135|174|214|281|348:0.39|0.21|0.08|0.17|0.11|0.12|0.05|0.03' {out}"
row "Vibrato (4 Hz vibrato)" "vibrato $INPUT --preset '4 Hz vibrato'" \
  "ffmpeg vibrato" "$FF -af vibrato=f=4:d=0.5 {out}"
row "Normalize RMS to -16 dB, equal loudness" "normalize $INPUT --preset 'Normalize RMS to -16 dB (music)' --set equalLoudness=1"
if [ "$SLOW" = 1 ]; then
  row "Pitch Shift C01 (Fifth up, length kept)" "pitch-shift $INPUT --preset 'Fifth up' --set preserveDuration=1 --set mode=23" \
    "rubberband -p" "rubberband -q -p 7 {in} {out}" \
    "soundstretch" "soundstretch {in} {out} -pitch=7"
else
  row "Pitch Shift C01 (Fifth up, length kept)" "pitch-shift $INPUT --preset 'Fifth up' --set preserveDuration=1 --set mode=23" \
    "soundstretch" "soundstretch {in} {out} -pitch=7"
  NOTES+=("Pitch Shift C01: rubberband -p (about 40 s a run) only with SLOW=1")
fi

echo
for n in "${NOTES[@]}"; do echo "note: $n"; done
