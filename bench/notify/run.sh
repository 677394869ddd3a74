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

# The end-to-end lock: the service port is shared, and a quieter machine
# measures better.
exec 9>"/tmp/velto-e2e-${VELTO_DEV_PORT:-47600}.lock"
flock 9

source scripts/lib/sandbox.sh
sandbox_init velto-bench-notify
start_private_x

start_test_service
export MESA_SHADER_CACHE_DIR="$work/mesa-shader-cache"
start_webdriver "$app"
node bench/notify/bench.mjs
