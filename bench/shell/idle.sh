#!/usr/bin/env bash
# Idle benchmark (not a test): CPU time of the real program (velto-panel-e2e)
# and all of its processes while each screen is left alone, on a private X
# server with a window manager, software rendering only. Runs each screen once
# with WebKit's compositing defaults (as shipped) and once with compositing
# off. Holds the end-to-end lock: it needs the development service's port and
# plays the approval device through the service's test control.
# BUILD_DIR selects the build; IDLE_MODES ("default nocompositing"),
# IDLE_SETTLE_MS (10000), IDLE_SAMPLE_MS (20000) and IDLE_SCREENS (a
# comma-separated subset of the screen names) narrow a run.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
app="$(realpath -m "$BUILD_DIR/src/shell/velto-panel-e2e")"
[ -x "$app" ] || { echo "idle: $app is missing (build first)" >&2; exit 1; }
[ -f devservice/dist/main.js ] || { echo "idle: devservice/dist is missing (build first)" >&2; exit 1; }

exec 9>"/tmp/velto-e2e-${VELTO_DEV_PORT:-47600}.lock"
flock 9

source scripts/lib/sandbox.sh
sandbox_init velto-idle
start_private_x
xvfb_pid=${pids[-1]}
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)

SERVICE="http://127.0.0.1:${VELTO_DEV_PORT:-47600}"
if curl -fsS "$SERVICE/api/health" >/dev/null 2>&1; then
  echo "idle: a development service already answers on $SERVICE; stop it first" >&2
  exit 1
fi
node devservice/dist/main.js --port "${VELTO_DEV_PORT:-47600}" --test-admin --data "$work/service-data" \
  >"$work/service.log" 2>&1 &
service_pid=$!
pids+=($service_pid)
wait_for "the development service" 150 curl -fsS "$SERVICE/api/health"

port="$(free_port)"
WebKitWebDriver --host=127.0.0.1 --port="$port" >"$work/webdriver.log" 2>&1 &
pids+=($!)
wait_for "WebKitWebDriver" 100 curl -fsS "http://127.0.0.1:$port/status"

# Software rendering even where a GPU exists.
export LIBGL_ALWAYS_SOFTWARE=1
export VELTO_WEBDRIVER_URL="http://127.0.0.1:$port" BENCH_APP="$app" VELTO_SERVICE="$SERVICE" \
  IDLE_SERVICE_PID="$service_pid" IDLE_XVFB_PID="$xvfb_pid"
NODE_PATH="$PWD/node_modules" node bench/shell/idle.mjs
