#!/usr/bin/env bash
# Pictures of the commands' dialogs as the Windows build draws them, one
# PNG file per command: DIR/<slug>.png (default docs/dialogs/). Each dialog
# is opened on the built-in sample with its defaults and pictured by
# tsyfx.exe under Wine (tsyfx params CMD --dialog-png PATH; a command
# without a parameter dialog, Statistics, has the dialog it shows pictured
# by tsyfx run CMD --dialog-png PATH). Builds the Windows build first when
# tsyfx.exe is not there.
#   scripts/dialog-pictures.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/dialogs}
[[ -x build-win32/bin/tsyfx.exe ]] || ./scripts/build-windows.sh --no-test
prefix=$PWD/build-win32/wine-prefix
# A prefix made by wine-run.sh --init has the dialog font in it.
[[ -e $prefix/drive_c/windows/Fonts/ms_sans_serif.ttf ]] || win32/wine-run.sh "$prefix" --init
trap 'win32/wine-run.sh "$prefix" --stop' EXIT

tsyfx() { win32/wine-run.sh "$prefix" build-win32/bin/tsyfx.exe "$@"; }
# A path as the Windows program sees it (Wine's Z: drive is the root).
windows_path() { local path; path=$(realpath -m "$1"); printf 'Z:%s' "${path//\//\\}"; }

mkdir -p "$out"
for slug in $(tsyfx list | awk '{ print $1 }'); do
  picture=$(windows_path "$out/$slug.png")
  if tsyfx params "$slug" | grep -qx "$slug has no parameters"; then
    tsyfx run "$slug" --quiet --dialog-png "$picture" >/dev/null
  else
    tsyfx params "$slug" --dialog-png "$picture" >/dev/null
  fi
  echo "$out/$slug.png"
done
