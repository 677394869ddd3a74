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
source bench/lib/program-bench.sh
program_bench_start signin
NODE_PATH="$PWD/node_modules" node bench/shell/signin.mjs
