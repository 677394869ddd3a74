#!/usr/bin/env bash
# Live-notification benchmark (not a test): the real program (velto-panel-e2e)
# signed in against the development service (with its test control), on a
# private X server, with a recording desktop notification service on a private
# D-Bus session bus (BENCH_BUS=0 runs without one). BUILD_DIR selects the build;
# BENCH_APP another build of the program. See bench.mjs for what it measures.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/lib/program-bench.sh
program_bench_start notify
node bench/notify/bench.mjs
