#!/usr/bin/env bash
# Soak run (a benchmark, not a test): one program against the development
# service for a while under steady load, and its memory, descriptors and
# threads at the start and the end. Usage: bench/soak/run.sh [seconds]
# (default 600). BUILD_DIR selects the build (velto-panel-e2e is driven
# through WebKitWebDriver); SOAK_REPORT names a file for the JSON figures.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
SERVICE_PORT=${VELTO_DEV_PORT:-47600}
export SOAK_SECONDS=${1:-600}

app="$(realpath -m "$BUILD_DIR/src/shell/velto-panel-e2e")"
[ -x "$app" ] || { echo "soak: $app is missing (build first)" >&2; exit 1; }
[ -f devservice/dist/main.js ] || { echo "soak: devservice/dist is missing (build first)" >&2; exit 1; }

# The end-to-end lock: the program is built against the service's fixed port,
# and test runs reset the service's data.
exec 9>"/tmp/velto-e2e-${VELTO_DEV_PORT:-47600}.lock"
flock 9

source scripts/lib/sandbox.sh
sandbox_init velto-soak
start_private_x
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
start_test_service
start_webdriver "$app"

export SOAK_WORK="$work"
NODE_PATH="$PWD/node_modules" node bench/soak/soak.mjs
