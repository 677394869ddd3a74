#!/usr/bin/env bash
# Mail view benchmark (not a test): the real program (velto-panel-e2e) signed
# in against the development service (with its test control) on a private X
# server. BUILD_DIR selects the build; BENCH_APP another build of the program;
# BENCH_RUNS and BENCH_MAIL_COUNT change the runs and the folder size. See
# view.mjs for what it measures.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/lib/program-bench.sh
program_bench_start mail-view
node bench/mail/view.mjs
