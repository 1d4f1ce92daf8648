#!/usr/bin/env bash
# cmake --install puts tsyfx, the module, the host library, the man page and
# the bash completion under a prefix, and the installed tsyfx runs with the
# module installed beside its libraries.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/tsyfx lib/tsyfx/libtsycfx32.so lib/tsyfx/libtsyhost.so share/man/man1/tsyfx.1 \
            share/bash-completion/completions/tsyfx; do
  [[ -f $prefix/$file ]] || { echo "missing $file"; exit 1; }
done
bash -n "$prefix/share/bash-completion/completions/tsyfx"
commands=$(env -u TSYFX_MODULE "$prefix/bin/tsyfx" list | wc -l)
[[ $commands == 20 ]] || { echo "installed tsyfx lists $commands commands"; exit 1; }
# The module it opens is the installed one.
loads=$(env -u TSYFX_MODULE LD_DEBUG=files "$prefix/bin/tsyfx" list 2>&1 >/dev/null)
[[ $loads == *"file=$prefix/lib/tsyfx/libtsycfx32.so"* ]] || { echo "the installed module was not loaded"; exit 1; }
echo "1 passed, 0 failed"
