#!/usr/bin/env bash
# Sign-in benchmark (not a test): how long the real program (velto-panel-e2e)
# shows nothing new between signing in and the first painted frame of the
# signed-in window, for the first sign-in of a fresh program, a later sign-in
# in the same program and a sign-in that waited for approval; and how long a
# theme change takes to settle and what it costs. Private X server, software
# rendering only, the development service with its test control (it plays the
# approval device). BUILD_DIR selects the build, BENCH_APP another build of the
# program (e.g. an older one to compare), BENCH_RUNS the number of runs.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
app="$(realpath -m "${BENCH_APP:-$BUILD_DIR/src/shell/velto-panel-e2e}")"
[ -x "$app" ] || { echo "bench: $app is missing (build first)" >&2; exit 1; }
[ -f devservice/dist/main.js ] || { echo "bench: devservice/dist is missing (build first)" >&2; exit 1; }

# The end-to-end lock: the service port is shared, and a quieter machine
# measures better.
exec 9>"/tmp/velto-e2e-${VELTO_DEV_PORT:-47600}.lock"
flock 9

source scripts/lib/sandbox.sh
sandbox_init velto-bench-signin
start_private_x
SERVICE_PORT=${VELTO_DEV_PORT:-47600}
start_test_service

# Each start has a fresh home, but GL shaders compile once per machine, not
# per start: one shader cache for all runs.
export MESA_SHADER_CACHE_DIR="$work/mesa-shader-cache"
port="$(free_port)"
WebKitWebDriver --host=127.0.0.1 --port="$port" >"$work/webdriver.log" 2>&1 &
pids+=($!)
wait_for "WebKitWebDriver" 100 curl -fsS "http://127.0.0.1:$port/status"

export VELTO_WEBDRIVER_URL="http://127.0.0.1:$port" BENCH_APP="$app" VELTO_SERVICE="$SERVICE"
NODE_PATH="$PWD/node_modules" node bench/shell/signin.mjs
