#!/usr/bin/env bash
# End-to-end tests: drive the real program (velto-panel-e2e) through
# WebKitWebDriver on a private X server, against the local development service.
# Builds nothing: run scripts/build.sh first. BUILD_DIR selects the build.
#
# VELTO_E2E_SHARDS=N (default 1) runs the files in N shards side by side, each
# with an X server, a window manager, a development service and a driver of its
# own. A shard's service listens on a free port and the test program is told it
# through VELTO_E2E_SERVICE_ORIGIN (only the test build reads it), so shards
# never share a service, a display or the fixed port's lock. Each shard takes
# the next file as it finishes one; each shard's output is printed whole when
# all have ended, then the totals of all files.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
SERVICE_PORT=${VELTO_DEV_PORT:-47600}
SHARDS=${VELTO_E2E_SHARDS:-1}
# A file that hangs (a driver waiting for ever) ends here rather than holding up the run.
FILE_TIMEOUT=${VELTO_E2E_FILE_TIMEOUT:-900}

app="$(realpath -m "$BUILD_DIR/src/shell/velto-panel-e2e")"
[ -x "$app" ] || { echo "e2e: $app is missing (build first)" >&2; exit 1; }
[ -f devservice/dist/main.js ] || { echo "e2e: devservice/dist is missing (build first)" >&2; exit 1; }

# Arguments select test files (default: all of e2e/tests).
if [ "$#" -eq 0 ]; then set -- e2e/tests/; fi

if [ -z "${VELTO_E2E_QUEUE:-}" ] && [ "$SHARDS" -gt 1 ]; then
  exec e2e/support/shards.sh "$SHARDS" "$@"
fi

source scripts/lib/sandbox.sh
if [ -n "${VELTO_E2E_QUEUE:-}" ]; then
  # A shard: a service of its own on a free port.
  SERVICE_PORT=$(free_port)
  export VELTO_E2E_SERVICE_ORIGIN="http://127.0.0.1:${SERVICE_PORT}"
fi

# One run at a time per service port: runs on one port share the service and reset its state.
exec 9>"/tmp/velto-e2e-${SERVICE_PORT}.lock"
flock 9

sandbox_init velto-e2e

# A private X server on a free display, with a window manager so that closing,
# hiding and maximising behave as on a desktop.
start_private_x
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)

# The development service on its port (the program is built against the fixed
# one, or told a shard's), and WebKitWebDriver, which starts the program for
# each session.
start_test_service
export VELTO_E2E_CORES="$work/cores" # read by the launcher
start_webdriver "$app"

status=0
if [ -n "${VELTO_E2E_QUEUE:-}" ]; then
  # The next file of the shared list, taken under its lock; nothing when none is left.
  next_file() {
    local line
    {
      flock 8
      line=$(head -n1 "$VELTO_E2E_QUEUE")
      [ -z "$line" ] || sed -i 1d "$VELTO_E2E_QUEUE"
    } 8>"$VELTO_E2E_QUEUE.lock"
    [ -n "$line" ] && printf '%s\n' "$line"
  }
  echo "# e2e shard ${VELTO_E2E_SHARD:-?}: display $DISPLAY, service $SERVICE"
  while file=$(next_file); do
    started=$SECONDS
    rc=0
    # In the background and waited for, so that a stop of this shard stops the file too.
    timeout -k 30 "$FILE_TIMEOUT" node --test --test-reporter=tap "$file" &
    pids+=($!)
    wait "${pids[-1]}" || rc=$?
    [ "$rc" -ne 124 ] || echo "# e2e: $file did not end within $FILE_TIMEOUT s"
    [ "$rc" -eq 0 ] || status=1
    echo "# e2e file: $file: $((SECONDS - started)) s (exit $rc)"
  done
else
  node --test --test-concurrency=1 "$@" || status=$?
fi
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
