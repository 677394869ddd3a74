#!/usr/bin/env bash
# Runs the end-to-end test files in shards side by side (started by e2e/run.sh
# when VELTO_E2E_SHARDS is above 1): one list of files, which each shard
# (e2e/run.sh with VELTO_E2E_QUEUE) takes from one at a time. The slowest
# files go first (e2e/support/slow-files.txt), so that none starts last and
# holds up the end. Prints each shard's output whole, then the totals of all
# files; fails when any shard fails.
# Usage: shards.sh N FILE_OR_FOLDER...
set -euo pipefail
cd "$(dirname "$0")/../.."
shards=$1
shift

work=$(mktemp -d -t velto-e2e-shards.XXXXXX)
shard_pids=()
stop_shards() {
  for pid in "${shard_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${shard_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap stop_shards EXIT
# Stopped from outside (a time limit): what the shards wrote so far.
stopped() {
  echo "e2e: stopped; the shards' output so far:"
  for log in "$work"/shard-*.log; do echo "--- $log"; cat "$log"; done
  exit 130
}
trap stopped INT TERM

files=()
for arg in "$@"; do
  if [ -d "$arg" ]; then
    mapfile -t -O "${#files[@]}" files < <(find "$arg" -name '*.test.mjs' | sort)
  else
    files+=("$arg")
  fi
done
[ "${#files[@]}" -gt 0 ] || { echo "e2e: no test files in $*" >&2; exit 1; }

# Files named in the list of slow ones first, in its order; the rest after.
queue="$work/queue"
: >"$queue"
while IFS= read -r name; do
  for file in "${files[@]}"; do [ "$(basename "$file")" != "$name" ] || echo "$file" >>"$queue"; done
done < <(grep -v '^#' e2e/support/slow-files.txt)
for file in "${files[@]}"; do grep -qxF "$file" "$queue" || echo "$file" >>"$queue"; done
((shards <= ${#files[@]})) || shards=${#files[@]}

started=$SECONDS
for ((i = 1; i <= shards; i++)); do
  VELTO_E2E_QUEUE="$queue" VELTO_E2E_SHARD="$i" e2e/run.sh >"$work/shard-$i.log" 2>&1 &
  shard_pids+=($!)
done
status=0
for ((i = 1; i <= shards; i++)); do
  rc=0
  wait "${shard_pids[i - 1]}" || rc=$?
  [ "$rc" -eq 0 ] || status=1
  echo "--- e2e shard $i (exit $rc) ---"
  cat "$work/shard-$i.log"
done

# Files no shard took (every shard ended early) count as failed.
if [ -s "$queue" ]; then
  echo "e2e: not run: $(tr '\n' ' ' <"$queue")" >&2
  status=1
fi

# The totals of all files, as each file's runner writes its own.
echo "# e2e: ${#files[@]} files in $shards shards, $((SECONDS - started)) s"
for key in tests suites pass fail cancelled skipped todo; do
  echo "# $key $(cat "$work"/shard-*.log | sed -n "s/^# $key \([0-9]*\)$/\1/p" | awk '{ n += $1 } END { print n + 0 }')"
done
exit "$status"
