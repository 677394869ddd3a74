#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UBSan) in their own
# folder, runs each for FUZZ_SECONDS over a copy of its committed seeds (up to
# JOBS targets at once), then replays every committed regression input. The
# repository is never written to: new corpus entries and crash inputs stay in a
# scratch folder, which is kept and named when something fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-20}

# The fuzz build's service is a closed port on loopback: the command target
# runs the real commands, and none of them may reach a real host.
cmake -S . -B "$FUZZ_BUILD_DIR" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELTO_FUZZ=ON -DVELTO_BUILD_SHELL=OFF -DVELTO_BUILD_TESTS=OFF -DVELTO_BUILD_BENCH=OFF \
  -DVELTO_SANITIZE= \
  -DVELTO_WEB_DIST="$PWD/fuzz/web-dist" \
  -DVELTO_SERVICE_ORIGIN="http://127.0.0.1:1" \
  -DVELTO_SPEEDTEST_URL="http://127.0.0.1:1/speedtest/__down?bytes=16" >/dev/null
cmake --build "$FUZZ_BUILD_DIR" -j "$JOBS" --target velto_fuzz

bin="$FUZZ_BUILD_DIR/fuzz"
targets=()
for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done

work=$(mktemp -d "${TMPDIR:-/tmp}/velto-fuzz.XXXXXX")
scratch_base=/dev/shm
[ -d "$scratch_base" ] && [ -w "$scratch_base" ] || scratch_base=$work
export VELTO_FUZZ_SCRATCH
VELTO_FUZZ_SCRATCH=$(mktemp -d "$scratch_base/velto-fuzz-scratch.XXXXXX")
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_target() {
  local t=$1
  mkdir -p "$work/corpus/$t" "$work/artifacts/$t"
  cp -r "fuzz/corpus/$t/." "$work/corpus/$t/"
  local dict=()
  [ -f "fuzz/$t.dict" ] && dict=("-dict=fuzz/$t.dict")
  local rc=0
  timeout $((FUZZ_SECONDS + 60)) "$bin/$t" "${dict[@]}" \
    -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/$t/" "$work/corpus/$t" >"$work/$t.log" 2>&1 || rc=$?
  echo "$rc" >"$work/$t.rc"
}

start=$(date +%s)
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
wait
echo "fuzzing: ${#targets[@]} targets, ${FUZZ_SECONDS}s each, $JOBS at once: $(($(date +%s) - start))s"

failed=0
for t in "${targets[@]}"; do
  rc=$(cat "$work/$t.rc")
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log" | tail -1)
  corpus=$(find "$work/corpus/$t" -type f | wc -l)
  if [ "$rc" = 0 ]; then
    printf '  %-26s ok     executions %-10s corpus %s\n' "$t" "${execs:-?}" "$corpus"
  else
    printf '  %-26s FAILED (exit %s) executions %s\n' "$t" "$rc" "${execs:-?}"
    grep -E 'ERROR|SUMMARY|property failed|runtime error|Test unit written' "$work/$t.log" | head -20 | sed 's/^/    /'
    failed=1
  fi
done

# Each committed regression input runs once against its target.
for dir in fuzz/regressions/*/; do
  [ -d "$dir" ] || continue
  t=$(basename "$dir")
  mapfile -t inputs < <(find "$dir" -type f | sort)
  [ "${#inputs[@]}" -gt 0 ] || continue
  if "$bin/$t" "${inputs[@]}" >"$work/$t.regressions.log" 2>&1; then
    printf '  %-26s regressions ok (%s inputs)\n' "$t" "${#inputs[@]}"
  else
    printf '  %-26s regressions FAILED\n' "$t"
    tail -30 "$work/$t.regressions.log" | sed 's/^/    /'
    failed=1
  fi
done

rm -rf "$VELTO_FUZZ_SCRATCH"
if [ "$failed" != 0 ]; then
  echo "fuzzing failed: logs and crash inputs are in $work" >&2
  exit 1
fi
rm -rf "$work"
