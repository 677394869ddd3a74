#!/usr/bin/env bash
# Runs every benchmark once with a tiny workload, so that one that no longer
# starts (a renamed module, a changed argument, a missing program) fails the
# test command rather than the next person who measures. No figure is checked:
# a loaded machine measures nothing worth comparing. Builds nothing: run
# scripts/build.sh first. BUILD_DIR selects the build.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
export BUILD_DIR

status=0
bench() { # label, then the command
  local label=$1 start=$SECONDS log
  shift
  log=$(mktemp)
  if "$@" >"$log" 2>&1; then
    echo "bench smoke: $label ran ($((SECONDS - start)) s)"
  else
    echo "bench smoke: $label FAILED ($((SECONDS - start)) s):" >&2
    tail -n 40 "$log" >&2
    status=1
  fi
  rm -f "$log"
}

# Programs of their own against loopback servers.
bench "api" bench/api/run.sh --requests 20 --rounds 1
bench "avatar" bench/avatar/run.sh --size-mib 1 --rounds 1
# Exit status 1 says only that a target was missed; anything else (2: it could
# not run) is a fault.
bench "downloads" bash -c 'VELTO_BENCH_SHARED_CPUS=1 bench/downloads/run.sh 4 1 || [ $? -eq 1 ]'
bench "mail send" bench/mail/run.sh --size-mib 1 --rounds 1
# The page's notification client under Node.
bench "notification ingest" env BENCH_RUNS=5 BENCH_LISTED=200 node bench/notify/ingest.mjs
# The real program on a private X server against the development service.
bench "shell start" env BENCH_RUNS=1 BENCH_IDLE_MS=500 BENCH_SEQUENTIAL=100 BENCH_CONCURRENT=200 bench/shell/run.sh
bench "sign-in" env BENCH_RUNS=1 BENCH_READ_MS=300 BENCH_PAINT_TIMEOUT_MS=60000 bench/shell/signin.sh
bench "idle" env IDLE_ROUNDS=1 IDLE_SETTLE_MS=500 IDLE_SAMPLE_MS=1000 IDLE_SCREENS="frame: Panel,pinned strip" \
  bench/shell/idle.sh
bench "mail view" env BENCH_RUNS=1 BENCH_MAIL_COUNT=60 bench/mail/view.sh
bench "notifications" env BENCH_PUSHES=5 BENCH_SYNC_RUNS=1 bench/notify/run.sh
bench "soak" bench/soak/run.sh 10

exit "$status"
