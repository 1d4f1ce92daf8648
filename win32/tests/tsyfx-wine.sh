#!/usr/bin/env bash
# tsyfx.exe under Wine as if it were the Linux tsyfx, for the end-to-end
# suite (tests/e2e) run against the Windows build:
#   tsyfx-wine.sh PREFIX TSYFX.EXE [ARGS...]
# - Absolute paths among the arguments (a word starting with '/', or the
#   value after '=' of a word such as FIELD=/x) and in TSY_PRESETS, TSY_INI
#   and TMPDIR become Windows paths (winepath -w: Z:\...); relative paths
#   are left alone, since the working directory is the same.
# - TMPDIR is given to tsyfx.exe as TSY_TMPDIR, its temp dir on Windows, and
#   not passed on: Wine would put its own files there.
# - What tsyfx.exe prints has the Windows forms of those paths turned back
#   into the Unix ones (standard output only when it carries no sound),
#   after it ended.
# The exit status is tsyfx.exe's. Standard input is passed through.
set -euo pipefail
prefix=$1
exe=$2
shift 2
export WINEPREFIX=$prefix
export WINEARCH=win32
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEDEBUG=${WINEDEBUG:--all}
unset DISPLAY WAYLAND_DISPLAY

# The Unix root is drive Z: in a prefix as wineboot makes it; then a path
# converts without starting winepath (a Wine process, ~0.3 s each).
if [[ $(readlink "$prefix/dosdevices/z:" 2>/dev/null) == / ]]; then
  to_windows() {
    local p=${1//\//\\}
    printf 'Z:%s' "$p"
  }
else
  to_windows() { winepath -w "$1" 2>/dev/null; }
fi

unix=()
windows=()
convert() {
  local w
  w=$(to_windows "$1")
  unix+=("$1")
  windows+=("$w")
  printf '%s' "$w"
}

args=()
for a in "$@"; do
  if [[ $a == /* ]]; then
    args+=("$(convert "$a")")
  elif [[ $a =~ ^([A-Za-z][A-Za-z0-9_.-]*=)(/.*)$ ]]; then
    args+=("${BASH_REMATCH[1]}$(convert "${BASH_REMATCH[2]}")")
  else
    args+=("$a")
  fi
done
for v in TSY_PRESETS TSY_INI; do
  if [[ -n ${!v:-} && ${!v} == /* ]]; then export "$v=$(convert "${!v}")"; fi
done
if [[ -n ${TMPDIR:-} ]]; then
  if [[ $TMPDIR == /* ]]; then TSY_TMPDIR=$(convert "$TMPDIR"); else TSY_TMPDIR=$TMPDIR; fi
  export TSY_TMPDIR
  unset TMPDIR
fi
# The working directory too, for paths tsyfx.exe makes from it.
if [[ $PWD != / ]]; then convert "$PWD" >/dev/null; fi

# Copies standard input to standard output with each Windows path of the
# map file (lines "WINDOWS<TAB>UNIX") in its Unix form, and so a path below
# one of them (Z:\d\sub\f for Z:\d -> /d/sub/f). Longest first.
unix_paths() {
  perl -e '
    open(my $m, "<", $ARGV[0]) or die "$ARGV[0]: $!";
    my @pairs;
    while (<$m>) { chomp; push @pairs, [split /\t/, $_, 2]; }
    @pairs = sort { length($b->[0]) <=> length($a->[0]) } @pairs;
    binmode STDIN; binmode STDOUT;
    local $/; my $text = <STDIN>; $text = "" unless defined $text;
    for my $p (@pairs) {
      my ($w, $u) = @$p;
      $text =~ s{\Q$w\E((?:\\[^\\\s\x27"`:,;()]+)*)}{ my $r = $1; $r =~ tr{\\}{/}; $u . $r }ge;
    }
    print $text;' "$1"
}

sound_out=0
for ((i = 0; i < $#; ++i)); do
  [[ ${args[i]} == -o || ${args[i]} == --output ]] && ((i + 1 < $#)) && [[ ${args[i + 1]} == - ]] && sound_out=1
done
map=$(mktemp)
err=$(mktemp)
out=$(mktemp)
trap 'rm -f "$map" "$err" "$out"' EXIT
for ((i = 0; i < ${#unix[@]}; ++i)); do printf '%s\t%s\n' "${windows[i]}" "${unix[i]}" >>"$map"; done
# The output goes through files, also because a process that Wine starts on
# the side may inherit tsyfx.exe's standard streams and outlive it: a pipe
# it held would keep the caller waiting for the end of the output.
status=0
timeout --kill-after=10 "${TSY_WINE_TIMEOUT:-600}" wine "$exe" "${args[@]}" >"$out" 2>"$err" || status=$?
if ((sound_out)); then cat "$out"; else unix_paths "$map" <"$out"; fi
unix_paths "$map" <"$err" >&2
exit "$status"
