#!/usr/bin/env bash
# Runs the shell benchmark (not a test): the real program (velto-panel-e2e,
# which adds only WebDriver automation) beside the floor program (showing the
# same page, and a blank one), on a private X server. Needs the development
# service's port free or the service running. BUILD_DIR selects the build;
# BENCH_APP and BENCH_FLOOR other builds of the programs (e.g. older ones to
# compare);
# BENCH_RUNS the number of cold starts per program, BENCH_SEQUENTIAL and
# BENCH_CONCURRENT the bridge calls timed one after another and all at once.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
app="$(realpath -m "${BENCH_APP:-$BUILD_DIR/src/shell/velto-panel-e2e}")"
floor="$(realpath -m "${BENCH_FLOOR:-$BUILD_DIR/bench/shell/velto-shell-floor}")"
for f in "$app" "$floor"; do [ -x "$f" ] || { echo "bench: $f is missing (build first)" >&2; exit 1; }; done

# The end-to-end lock: the service port is shared, and a quieter machine
# measures better.
exec 9>"/tmp/velto-e2e-${VELTO_DEV_PORT:-47600}.lock"
flock 9

source scripts/lib/sandbox.sh
sandbox_init velto-bench
start_private_x

# The page asks the service nothing before sign-in, but keep it available.
SERVICE="http://127.0.0.1:${VELTO_DEV_PORT:-47600}"
if ! curl -fsS "$SERVICE/api/health" >/dev/null 2>&1 && [ -f devservice/dist/main.js ]; then
  node devservice/dist/main.js --port "${VELTO_DEV_PORT:-47600}" >/dev/null 2>&1 &
  pids+=($!)
  wait_for "the development service" 150 curl -fsS "$SERVICE/api/health"
fi

# Each start has a fresh home, but GL shaders compile once per machine, not
# per start: one shader cache for all runs.
export MESA_SHADER_CACHE_DIR="$work/mesa-shader-cache"
port="$(free_port)"
WebKitWebDriver --host=127.0.0.1 --port="$port" >/dev/null 2>&1 &
pids+=($!)
wait_for "WebKitWebDriver" 100 curl -fsS "http://127.0.0.1:$port/status"

export VELTO_WEBDRIVER_URL="http://127.0.0.1:$port" BENCH_APP="$app" BENCH_FLOOR="$floor"
NODE_PATH="$PWD/node_modules" node bench/shell/bench.mjs
