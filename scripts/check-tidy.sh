#!/usr/bin/env bash
# Fails when clang-tidy, with the checks of the repository's .clang-tidy, finds
# something in the C++ under src/ (generated sources and outside headers are
# not looked at). Reads the compile commands of the build in BUILD_DIR: build
# first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
[ -f "$BUILD_DIR/compile_commands.json" ] ||
  { echo "tidy: no $BUILD_DIR/compile_commands.json (run scripts/build.sh first)" >&2; exit 1; }

# Our own files by absolute path, so that the build folder's generated src/ is not one.
own="^$(printf '%s' "$PWD" | sed 's|[^[:alnum:]/_-]|\\&|g')/src/"
status=0
out=$(run-clang-tidy -p "$BUILD_DIR" -j "$JOBS" -quiet -header-filter="$own" "$own" 2>&1) || status=$?
# A header's findings come once per file that includes it: each is listed once.
findings=$(grep -E '^/[^ ]*:[0-9]+:[0-9]+: (warning|error): ' <<<"$out" | sed "s|^$PWD/||" | sort -u || true)
if [ -n "$findings" ]; then
  echo "$findings" | sed 's/^/tidy: /'
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "$out" | grep -v '^clang-tidy' >&2
  echo "tidy: clang-tidy failed" >&2
  exit 1
fi
echo "tidy: src/ passes the checks of .clang-tidy"
