#!/usr/bin/env bash
# End-to-end tests: drive the real program (velto-panel-e2e) through
# WebKitWebDriver on a private X server, against the local development service.
# Builds nothing: run scripts/build.sh first. BUILD_DIR selects the build.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
SERVICE_PORT=${VELTO_DEV_PORT:-47600}

app="$(realpath -m "$BUILD_DIR/src/shell/velto-panel-e2e")"
[ -x "$app" ] || { echo "e2e: $app is missing (build first)" >&2; exit 1; }
[ -f devservice/dist/main.js ] || { echo "e2e: devservice/dist is missing (build first)" >&2; exit 1; }

# One run at a time per service port: runs on one port share the service and reset its state.
exec 9>"/tmp/velto-e2e-${SERVICE_PORT}.lock"
flock 9

source scripts/lib/sandbox.sh
sandbox_init velto-e2e

# A private X server on a free display, with a window manager so that closing,
# hiding and maximising behave as on a desktop.
start_private_x
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)

# The development service on its fixed port (the program is built against
# it), and WebKitWebDriver, which starts the program for each session.
start_test_service
export VELTO_E2E_CORES="$work/cores" # read by the launcher
start_webdriver "$app"

status=0
# Arguments select test files (default: all of e2e/tests).
if [ "$#" -eq 0 ]; then set -- e2e/tests/; fi
node --test --test-concurrency=1 "$@" || status=$?
# Any crash of the program fails the run, with its stacks.
# The program's web process starts in the same folder, so a core there may be
# either's: read the stacks against the binary that wrote it.
while IFS= read -r core; do
  # The kernel may still be writing it (a large process takes a while).
  size=-1
  for ((n = 0; n < 300; n++)); do
    now=$(stat -c %s "$core")
    [ "$now" = "$size" ] && break
    size=$now
    sleep 1
  done
  [ -n "${VELTO_E2E_KEEP_CORES:-}" ] && cp "$core" "$VELTO_E2E_KEEP_CORES/core.$(date +%s%N)"
  exe=$(file -b "$core" | sed -n "s/.*execfn: '\([^']*\)'.*/\1/p")
  [ -x "$exe" ] || exe="$app"
  echo "e2e: the program crashed ($core, $exe):" >&2
  gdb -batch -nx -ex "bt 40" -ex "thread apply all bt 8" "$exe" "$core" 2>&1 |
    grep -E '^(Thread|#|Program terminated)' | head -n 160 >&2 || true
  status=1
done < <(find "$VELTO_E2E_CORES" -type f -name 'core*' 2>/dev/null)
# The driver's log holds the program's own output too (without Mesa's
# complaints about shader-cache folders of homes already removed).
if [ "$status" -ne 0 ]; then
  echo "e2e: the end of the driver's log:" >&2
  grep -v 'mesa_shader_cache' "$work/webdriver.log" | tail -n "${VELTO_E2E_LOG_LINES:-60}" >&2 || true
fi
exit "$status"
