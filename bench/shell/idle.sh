#!/usr/bin/env bash
# Idle benchmark (not a test): CPU time of the real program (velto-panel-e2e)
# and all of its processes while each screen is left alone, and the service
# requests it makes meanwhile, on a private X server with a window manager,
# software rendering only; the dashboard's PSS beside a blank page in the
# floor program, weighed at the same moment and painted the same way (the
# floor decides as the program does), with both split by kind of mapping. Holds the end-to-end lock: it needs the development
# service's port and plays the approval device through the service's test
# control.
# BUILD_DIR selects the build; BENCH_APP another build's program to compare
# with it (same service port), run interleaved with it round by round.
# IDLE_ROUNDS (3), IDLE_MODES ("default"; "nocompositing" turns WebKit's
# compositing off), IDLE_SETTLE_MS (10000), IDLE_SAMPLE_MS (50000) and
# IDLE_SCREENS (a comma-separated list of screen names, "all" for every one)
# shape a run. A full run of two builds takes about an hour and a half.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
app="$(realpath -m "$BUILD_DIR/src/shell/velto-panel-e2e")"
other="${BENCH_APP:+$(realpath -m "$BENCH_APP")}"
floor="$(realpath -m "$BUILD_DIR/bench/shell/velto-shell-floor")"
for f in "$app" ${other:+"$other"}; do [ -x "$f" ] || { echo "idle: $f is missing (build first)" >&2; exit 1; }; done
[ -x "$floor" ] || { echo "idle: $floor is missing: no blank page to weigh the dashboard's PSS against" >&2; floor=""; }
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
# --log: one line per request, counted per sample.
node devservice/dist/main.js --port "${VELTO_DEV_PORT:-47600}" --test-admin --log --data "$work/service-data" \
  >"$work/service.log" 2>&1 &
service_pid=$!
pids+=($service_pid)
wait_for "the development service" 150 curl -fsS "$SERVICE/api/health"

# GL shaders compile once per machine, not per start: one cache for all runs.
export MESA_SHADER_CACHE_DIR="$work/mesa-shader-cache"
port="$(free_port)"
WebKitWebDriver --host=127.0.0.1 --port="$port" >"$work/webdriver.log" 2>&1 &
pids+=($!)
wait_for "WebKitWebDriver" 100 curl -fsS "http://127.0.0.1:$port/status"

# Software rendering even where a GPU exists.
export LIBGL_ALWAYS_SOFTWARE=1
export VELTO_WEBDRIVER_URL="http://127.0.0.1:$port" VELTO_SERVICE="$SERVICE" \
  IDLE_APP="$app" IDLE_OTHER="$other" IDLE_FLOOR="$floor" \
  IDLE_SERVICE_PID="$service_pid" IDLE_SERVICE_LOG="$work/service.log" IDLE_XVFB_PID="$xvfb_pid"
NODE_PATH="$PWD/node_modules" node bench/shell/idle.mjs
