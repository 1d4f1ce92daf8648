#!/usr/bin/env bash
# The libraries tsyfx.exe links that Debian does not package for mingw:
# libsndfile (without external codecs: WAV, AIFF, AU, CAF, W64, RF64, ...)
# and libpng (over the packaged zlib, libz-mingw-w64-dev), built from
# Debian's own source packages as static i686-w64-mingw32 libraries.
#   win32/deps.sh DIR TOOLCHAIN
# fetches the sources into DIR/src (with apt-get source; a deb-src entry for
# the suites of the machine's deb entries is added when there is none) and
# installs the libraries into DIR/prefix. What is there already is kept, so
# a rebuild neither fetches nor compiles them again. Run as root on Debian.
set -euo pipefail
dir=$(realpath -m "$1")
toolchain=$(realpath "$2")
prefix=$dir/prefix
src=$dir/src
stamp=$prefix/.built
packages=(libsndfile libpng1.6)
# Bump when the build options below change: the libraries are built again.
version=1
if [[ -f $stamp && $(cat "$stamp") == "$version" ]]; then
  exit 0
fi
mkdir -p "$src"
jobs=$(nproc)
export DEBIAN_FRONTEND=noninteractive

# A deb-src entry beside each deb entry of the machine's sources (deb822
# .sources files and one-line sources.list files alike), unless apt knows
# the source packages already.
source_entries() {
  local list=/etc/apt/sources.list.d/tsy-deb-src
  if apt-cache showsrc "${packages[0]}" 2>/dev/null | grep -q '^Package:'; then
    return 0
  fi
  local f tmp
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f && $f != "$list.sources" ]] || continue
    tmp=$(mktemp)
    # Each stanza of type deb, as the same stanza of type deb-src.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[ \t]*deb([ \t]|\n|$)/ && !/Enabled:[ \t]*no/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f" >>"$tmp"
    [[ -s $tmp ]] && cat "$tmp" >>"$list.sources.new"
    rm -f "$tmp"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f && $f != "$list.list" ]] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$list.list.new"
  done
  local ext
  for ext in sources list; do
    if [[ -s $list.$ext.new ]]; then mv "$list.$ext.new" "$list.$ext"; else rm -f "$list.$ext.new"; fi
  done
  apt-get -o DPkg::Lock::Timeout=600 update -q
}

fetch() {
  local package=$1
  if compgen -G "$src/$package-*/CMakeLists.txt" >/dev/null || compgen -G "$src/${package%1.6}-*/CMakeLists.txt" >/dev/null; then
    return 0
  fi
  source_entries
  (cd "$src" && apt-get source -q --only-source "$package") && return 0
  # A mirror may lack the newest upload's files: each version apt knows,
  # newest first.
  local v
  for v in $(apt-cache showsrc --only-source "$package" | sed -n 's/^Version: //p' | sort -rV | uniq); do
    echo "deps.sh: trying $package $v" >&2
    (cd "$src" && apt-get source -q --only-source "$package=$v") && return 0
  done
  echo "deps.sh: cannot fetch the source package $package" >&2
  return 1
}

for p in "${packages[@]}"; do fetch "$p"; done
sndfile_src=$(find "$src" -maxdepth 1 -type d -name 'libsndfile-*' | head -n1)
png_src=$(find "$src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n1)
[[ -n $sndfile_src && -n $png_src ]] || { echo "deps.sh: sources not found in $src" >&2; exit 1; }

common=(-G "Unix Makefiles" -Wno-dev -Wno-deprecated -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF
        -DCMAKE_POLICY_DEFAULT_CMP0074=NEW)

rm -rf "$dir/build-sndfile" "$dir/build-png"
cmake -S "$sndfile_src" -B "$dir/build-sndfile" "${common[@]}" -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF \
  -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF -DENABLE_PACKAGE_CONFIG=ON \
  -DINSTALL_PKGCONFIG_MODULE=OFF -DINSTALL_MANPAGES=OFF -DBUILD_REGTEST=OFF -DENABLE_STATIC_RUNTIME=OFF >/dev/null
cmake --build "$dir/build-sndfile" -j "$jobs" >/dev/null
cmake --install "$dir/build-sndfile" >/dev/null

cmake -S "$png_src" -B "$dir/build-png" "${common[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DPNG_BUILD_ZLIB=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON >/dev/null
cmake --build "$dir/build-png" -j "$jobs" >/dev/null
cmake --install "$dir/build-png" >/dev/null

rm -rf "$dir/build-sndfile" "$dir/build-png"
echo "$version" >"$stamp"
