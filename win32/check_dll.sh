#!/usr/bin/env bash
# Checks a built DLL's export and import tables as objdump lists them:
#   check_dll.sh OBJDUMP DLL EXPORTS ALLOWED_DLLS [DEF...]
# EXPORTS: the exact exports, comma-separated ("-" for none), or a .def file
# that lists them. ALLOWED_DLLS:
# the DLLs it may import from, comma-separated, without regard to case. Each
# DEF (NAME.def) lists every function the DLL may import from NAME.DLL.
set -euo pipefail
objdump=$1 dll=$2 exports=$3 allowed=$4
shift 4
table=$("$objdump" -p "$dll")
status=0

got_exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$table" | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort | paste -sd, -)
if [[ $exports == *.def ]]; then
  want_exports=$(sed -n '/^EXPORTS/,$p' "$exports" | tail -n +2 | xargs -n1 | sort | paste -sd, -)
elif [[ $exports == - ]]; then
  want_exports=
else
  want_exports=$(tr , '\n' <<<"$exports" | sort | paste -sd, -)
fi
if [[ $got_exports != "$want_exports" ]]; then
  echo "$dll exports '$got_exports', expected '$want_exports'"
  status=1
fi

# The import table: "DLL Name: X" followed by the names imported from X.
declare -A imports=()
current=
while IFS= read -r line; do
  if [[ $line =~ DLL\ Name:\ (.*)$ ]]; then
    current=${BASH_REMATCH[1]^^}
    imports[$current]=
  elif [[ -n $current && $line =~ ^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+([A-Za-z_][A-Za-z0-9_@]*)$ ]]; then
    imports[$current]+=" ${BASH_REMATCH[1]}"
  elif [[ -z $line ]]; then
    current=
  fi
done < <(sed -n '/The Import Tables/,/The Export Tables\|There is an export table\|The Function Table/p' <<<"$table")

allowed=,${allowed^^},
for name in "${!imports[@]}"; do
  if [[ $allowed != *",$name,"* ]]; then
    echo "$dll imports from $name, which it may not"
    status=1
  fi
done
for def in "$@"; do
  lib=$(basename "$def" .def)
  declared=" $(sed -n '/^EXPORTS/,$p' "$def" | tail -n +2 | xargs) "
  for fn in ${imports[${lib^^}.DLL]:-}; do
    if [[ $declared != *" $fn "* ]]; then
      echo "$dll imports $fn from $lib.DLL, which its header does not declare"
      status=1
    fi
  done
  echo "$dll: $(wc -w <<<"${imports[${lib^^}.DLL]:-}") functions imported from $lib.DLL"
done
exit $status
