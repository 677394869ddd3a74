#!/usr/bin/env bash
# End-to-end tests: drive the real program (velto-panel-e2e) through
# WebKitWebDriver on a private X server, against the local development service.
# Builds nothing: run scripts/build.sh first. BUILD_DIR selects the build.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
SERVICE_PORT=${VELTO_DEV_PORT:-47600}
SERVICE="http://127.0.0.1:${SERVICE_PORT}"

app="$(realpath -m "$BUILD_DIR/src/shell/velto-panel-e2e")"
[ -x "$app" ] || { echo "e2e: $app is missing (build first)" >&2; exit 1; }
[ -f devservice/dist/main.js ] || { echo "e2e: devservice/dist is missing (build first)" >&2; exit 1; }

# One run at a time on this machine: runs share the service port and reset its state.
exec 9>/tmp/velto-e2e.lock
flock 9

source scripts/lib/sandbox.sh
sandbox_init velto-e2e

# A private X server on a free display, with a window manager so that closing,
# hiding and maximising behave as on a desktop.
start_private_x
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)

# The development service on its fixed port (the program is built against it).
if curl -fsS "$SERVICE/api/health" >/dev/null 2>&1; then
  echo "e2e: a development service already answers on $SERVICE; using it"
  curl -fsS "$SERVICE/__test/approvals" >/dev/null 2>&1 || {
    echo "e2e: that service was started without --test-admin (the demo?); stop it first" >&2
    exit 1
  }
else
  # --test-admin: the tests play the approval device and reset the demo data.
  node devservice/dist/main.js --port "$SERVICE_PORT" --test-admin --data "$work/service-data" \
    >"$work/service.log" 2>&1 &
  pids+=($!)
  wait_for "the development service" 150 curl -fsS "$SERVICE/api/health" ||
    { cat "$work/service.log" >&2; exit 1; }
fi

# WebKitWebDriver on a free port; it starts the program for each session.
driver_port="$(free_port)"
export VELTO_E2E_APP="$app"
WebKitWebDriver --host=127.0.0.1 --port="$driver_port" >"$work/webdriver.log" 2>&1 &
pids+=($!)
wait_for "WebKitWebDriver" 100 curl -fsS "http://127.0.0.1:$driver_port/status"

export VELTO_WEBDRIVER_URL="http://127.0.0.1:$driver_port" VELTO_SERVICE="$SERVICE"
status=0
# Arguments select test files (default: all of e2e/tests).
if [ "$#" -eq 0 ]; then set -- e2e/tests/; fi
node --test --test-concurrency=1 "$@" || status=$?
if [ "$status" -ne 0 ] && [ -n "${VELTO_E2E_VERBOSE:-}" ]; then
  tail -n 50 "$work/webdriver.log" >&2
fi
exit "$status"
