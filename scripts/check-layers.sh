#!/usr/bin/env bash
# Fails when a C++ file under src/ includes a file of a folder above its own in
# the layer order: lib < http < state < downloads, system, update < commands <
# app < shell. Folders of one layer do not include each other either.
#
# Every form of include is resolved as the compiler would: "x.hpp" first beside
# the including file, then from src/; <x.hpp> from src/ (the core's include
# folder). An include that names no file of src/ (a system or generated
# header) is not a layer's. The linker holds the same order for what is called
# (each layer is its own static library, linked whole with only those below it
# by the velto_<layer>_link_check targets of src/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A rank=([lib]=0 [http]=1 [state]=2 [downloads]=3 [system]=3 [update]=3 [commands]=4
  [app]=5 [shell]=6)

# The file of src/ an include names, as a path from the repository's root;
# nothing when it names none.
resolve() { # <including file> <quote or angle> <included path>
  local file=$1 form=$2 path=$3 candidate
  if [ "$form" = quote ]; then
    candidate=$(realpath -m --relative-to=. "$(dirname "$file")/$path")
    if [ -f "$candidate" ]; then
      echo "$candidate"
      return
    fi
  fi
  candidate=$(realpath -m --relative-to=. "src/$path")
  [ -f "$candidate" ] && echo "$candidate"
  return 0
}

status=0
while IFS= read -r file; do
  from=${file#src/}
  from=${from%%/*}
  [ -n "${rank[$from]+set}" ] || { echo "layers: $file is in no known folder"; status=1; continue; }
  while IFS=' ' read -r form included; do
    target=$(resolve "$file" "$form" "$included")
    [[ "$target" == src/*/* ]] || continue # outside src/, or no file of it
    to=${target#src/}
    to=${to%%/*}
    [ -n "${rank[$to]+set}" ] || continue # not a folder of src/
    if [ "$to" != "$from" ] && [ "${rank[$to]}" -ge "${rank[$from]}" ]; then
      echo "layers: $file includes $included, which is $target ($from must not include $to)"
      status=1
    fi
  done < <(sed -n -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/quote \1/p' \
    -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/angle \1/p' "$file")
done < <(git ls-files 'src/*.cpp' 'src/*.hpp')

[ "$status" -eq 0 ] && echo "layers: no include points up the layer order"
exit "$status"
