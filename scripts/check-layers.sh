#!/usr/bin/env bash
# Fails when a C++ file under src/ includes a file of a folder above its own in
# the layer order: lib < http < state < downloads, system, update < commands <
# app < shell. Folders of one layer do not include each other either.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A rank=([lib]=0 [http]=1 [state]=2 [downloads]=3 [system]=3 [update]=3 [commands]=4
  [app]=5 [shell]=6)

status=0
while IFS= read -r file; do
  from=${file#src/}
  from=${from%%/*}
  [ -n "${rank[$from]+set}" ] || { echo "layers: $file is in no known folder"; status=1; continue; }
  while IFS= read -r target; do
    to=${target%%/*}
    [ "$to" != "$target" ] || continue # a file of the same folder
    [ -n "${rank[$to]+set}" ] || continue # not a folder of src/
    if [ "$to" != "$from" ] && [ "${rank[$to]}" -ge "${rank[$from]}" ]; then
      echo "layers: $file includes $target ($from must not include $to)"
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files 'src/*.cpp' 'src/*.hpp')

[ "$status" -eq 0 ] && echo "layers: no include points up the layer order"
exit "$status"
