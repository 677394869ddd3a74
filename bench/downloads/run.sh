#!/usr/bin/env bash
# Prints the download benchmark figures: throughput of download_start against
# curl -o on the same URL, peak RSS growth, progress event rate (also with
# 1-byte pieces) and api_get latency while 20 downloads run. Builds nothing:
# point BUILD_DIR at a built tree. Arguments: body size in MiB (default 1024)
# and rounds (default 3). Files go to a temporary folder under $TMPDIR (default
# /tmp) that is removed afterwards; the servers use ephemeral loopback ports.
#
# The static servers stand in for a remote service, so with 8 or more CPUs they
# run on CPUs of their own (download server: 4-6, API server: 7) and the
# benchmark with curl on 0-3; otherwise everything shares the CPUs.
#
# Exit status: 0 every target met, 1 a target was missed, 2 a fault: the
# benchmark could not run (a program or curl missing, a server that did not
# start) or a download did not complete.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bench="$build/bench/downloads/velto_download_bench"
server="$build/bench/downloads/velto_static_server"
for f in "$bench" "$server"; do
  [[ -x "$f" ]] || { echo "missing $f (build the tree first)" >&2; exit 2; }
done
command -v curl >/dev/null || { echo "curl is needed for the comparison" >&2; exit 2; }

if [[ "$(nproc)" -ge 8 ]] && command -v taskset >/dev/null && [[ -z "${VELTO_BENCH_SHARED_CPUS:-}" ]]; then
  echo "CPUs: benchmark and curl 0-3, download server 4-6, API server 7"
  export VELTO_BENCH_SERVER_CPUS=4-6 VELTO_BENCH_API_SERVER_CPUS=7
  exec taskset -c 0-3 "$bench" "$server" "$@"
fi
echo "CPUs: shared"
exec "$bench" "$server" "$@"
