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

work="$(mktemp -d -t velto-e2e.XXXXXX)"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

wait_for() { # description, tries (0.1 s each), command...
  local what=$1 tries=$2; shift 2
  for ((n = 0; n < tries; n++)); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "e2e: $what did not come up" >&2
  return 1
}

# A private X server on a free display, with a window manager so that closing,
# hiding and maximising behave as on a desktop.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for "Xvfb" 100 test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)

# The development service on its fixed port (the program is built against it).
if curl -fsS "$SERVICE/api/health" >/dev/null 2>&1; then
  echo "e2e: a development service already answers on $SERVICE; using it (it needs --test-admin)"
else
  # --test-admin: the tests play the approval device and reset the demo data.
  node devservice/dist/main.js --port "$SERVICE_PORT" --test-admin --data "$work/service-data" \
    >"$work/service.log" 2>&1 &
  pids+=($!)
  wait_for "the development service" 150 curl -fsS "$SERVICE/api/health" ||
    { cat "$work/service.log" >&2; exit 1; }
fi

# WebKitWebDriver on a free port; it starts the program for each session.
driver_port="$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')"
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
