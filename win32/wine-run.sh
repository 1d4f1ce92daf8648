#!/usr/bin/env bash
# Runs a Windows program of this build under Wine, headless and bounded:
#   wine-run.sh PREFIX PROGRAM [ARGS...]   runs PROGRAM in the Wine prefix PREFIX
#   wine-run.sh PREFIX --init              makes PREFIX anew and starts its server
#   wine-run.sh PREFIX --stop              ends the prefix's Wine server
# The prefix belongs to the build (build-win32/wine-prefix). It uses Wine's
# null graphics driver, so windows and dialogs are real Win32 windows without
# any display; Mono and Gecko are never offered; a time limit keeps a hung
# program from holding up a test run.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix
export WINEARCH=win32
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEDEBUG=${WINEDEBUG:--all}
unset DISPLAY WAYLAND_DISPLAY
limit=${TSY_WINE_TIMEOUT:-600}

if [[ ${1:-} == --init ]]; then
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
  mkdir -p "$(dirname "$prefix")"
  timeout --kill-after=10 "$limit" wineboot -i
  timeout --kill-after=10 "$limit" wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
  # Dialog text in the metrics of the system's dialog font: Wine's own
  # fonts (fonts-wine) in the prefix, and "MS Shell Dlg" as MS Sans Serif,
  # whose metrics Microsoft Sans Serif keeps (Wine's default, its Tahoma,
  # is wider, and without its fonts Wine falls back to a wider one still).
  if [[ -d /usr/share/wine/fonts ]]; then
    fonts=$prefix/drive_c/windows/Fonts
    for font in /usr/share/wine/fonts/*; do
      [[ -e $fonts/${font##*/} ]] || ln -s "$font" "$fonts/"
    done
  fi
  timeout --kill-after=10 "$limit" wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
    /v 'MS Shell Dlg' /d 'MS Sans Serif' /f >/dev/null
  timeout --kill-after=10 "$limit" wineserver -w
  # A server that outlives each program for a while, and the prefix's own
  # processes (services.exe, ..., and explorer.exe, the desktop, which the
  # first window starts: rundll32 makes one), started now, one at a time
  # and with nothing of ours as their standard streams. Started by the
  # tests, several at once, the desktop kept one of them waiting for about
  # two minutes.
  wineserver -p120 </dev/null >/dev/null 2>&1
  timeout --kill-after=10 "$limit" wine rundll32.exe user32.dll,MessageBeep </dev/null >/dev/null 2>&1
  exit 0
fi
if [[ ${1:-} == --stop ]]; then
  wineserver -k 2>/dev/null || true
  exit 0
fi
# The program's output goes through files: a process that Wine starts on
# the side (explorer.exe for the first window, ...) inherits the program's
# standard streams and may outlive it, and a pipe it holds would keep ctest
# waiting for the end of the output.
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
status=0
timeout --kill-after=10 "$limit" wine "$@" >"$out" 2>"$err" || status=$?
cat "$out"
cat "$err" >&2
exit "$status"
