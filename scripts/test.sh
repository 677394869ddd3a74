#!/usr/bin/env bash
# Command 2: installs what is missing, builds everything and runs every test
# suite. Fails when any suite fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh

scripts/deps.sh
start=$SECONDS
scripts/build.sh
echo "<== build: $((SECONDS - start)) s"

status=0
# Each suite says how long it took: the whole run must stay inside CI's time.
run() {
  local start=$SECONDS
  echo "==> $*"
  "$@" || status=1
  echo "<== $*: $((SECONDS - start)) s"
}

run scripts/check-format.sh
run scripts/check-layers.sh
run scripts/check-lint.sh
run scripts/check-tidy.sh # reads the build's compile commands
run ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"
run scripts/test-package.sh
run npm test -w web
run npm test -w devservice
run e2e/run.sh
# Every benchmark once with a tiny workload: one that cannot start fails here.
run scripts/test-bench-smoke.sh
# The C++ tests again under AddressSanitizer + UndefinedBehaviorSanitizer and
# ThreadSanitizer, the parsers of outside input under the fuzzer.
run scripts/test-sanitizers.sh
run scripts/test-fuzz.sh

if [ "$status" -ne 0 ]; then echo "SOME TEST SUITES FAILED"; fi
exit "$status"
