#!/usr/bin/env bash
# Live-notification benchmark (not a test): the real program (velto-panel-e2e)
# signed in against the development service (with its test control), on a
# private X server, with a recording desktop notification service on a private
# D-Bus session bus (BENCH_BUS=0 runs without one). BUILD_DIR selects the build;
# BENCH_APP another build of the program. See bench.mjs for what it measures.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
app="$(realpath -m "${BENCH_APP:-$BUILD_DIR/src/shell/velto-panel-e2e}")"
[ -x "$app" ] || { echo "bench: $app is missing (build first)" >&2; exit 1; }
[ -f devservice/dist/main.js ] || { echo "bench: devservice/dist is missing (build first)" >&2; exit 1; }
SERVICE_PORT=${VELTO_DEV_PORT:-47600}
SERVICE="http://127.0.0.1:${SERVICE_PORT}"

# The end-to-end lock: the service port is shared, and a quieter machine
# measures better.
exec 9>/tmp/velto-e2e.lock
flock 9

source scripts/lib/sandbox.sh
sandbox_init velto-bench-notify
start_private_x

if curl -fsS "$SERVICE/api/health" >/dev/null 2>&1; then
  curl -fsS "$SERVICE/__test/mail" >/dev/null 2>&1 || {
    echo "bench: a service without --test-admin answers on $SERVICE; stop it first" >&2
    exit 1
  }
else
  node devservice/dist/main.js --port "$SERVICE_PORT" --test-admin --data "$work/service-data" \
    >"$work/service.log" 2>&1 &
  pids+=($!)
  wait_for "the development service" 150 curl -fsS "$SERVICE/api/health" ||
    { cat "$work/service.log" >&2; exit 1; }
fi

export MESA_SHADER_CACHE_DIR="$work/mesa-shader-cache"
# WebKitWebDriver starts the program through e2e/support/launch-app.sh, which reads this.
export VELTO_E2E_APP="$app"
port="$(free_port)"
WebKitWebDriver --host=127.0.0.1 --port="$port" >/dev/null 2>&1 &
pids+=($!)
wait_for "WebKitWebDriver" 100 curl -fsS "http://127.0.0.1:$port/status"

export VELTO_WEBDRIVER_URL="http://127.0.0.1:$port" VELTO_SERVICE="$SERVICE"
node bench/notify/bench.mjs
