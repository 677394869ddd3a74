#!/usr/bin/env bash
# Command 2: installs what is missing, builds everything and runs every test
# suite. Fails when any suite fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh

scripts/deps.sh
scripts/build.sh

status=0
run() { echo "==> $*"; "$@" || status=1; }

run scripts/check-format.sh
run ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"
run npm test -w web
run npm test -w devservice
if [ -f e2e/run.sh ]; then
  run e2e/run.sh
fi

if [ "$status" -ne 0 ]; then echo "SOME TEST SUITES FAILED"; fi
exit "$status"
