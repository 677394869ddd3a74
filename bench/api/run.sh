#!/usr/bin/env bash
# Prints the api_get benchmark figures. Builds nothing: point BUILD_DIR at a
# configured and built tree whose service origin is the development service
# (http://127.0.0.1:47600). Starts the development service on that port when
# nothing answers there yet, and stops it again afterwards.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bench="$build/bench/api/velto_api_bench"
port="${VELTO_DEV_PORT:-47600}"

[[ -x "$bench" ]] || { echo "missing $bench (build the tree first)" >&2; exit 1; }

service_pid=""
cleanup() { [[ -n "$service_pid" ]] && kill "$service_pid" 2>/dev/null || true; }
trap cleanup EXIT

if ! curl -sf -o /dev/null "http://127.0.0.1:$port/api/health"; then
  [[ -f "$root/devservice/dist/main.js" ]] || { echo "development service not built" >&2; exit 1; }
  node "$root/devservice/dist/main.js" --port "$port" >/dev/null 2>&1 &
  service_pid=$!
  for _ in $(seq 50); do
    curl -sf -o /dev/null "http://127.0.0.1:$port/api/health" && break
    sleep 0.1
  done
fi

"$bench" "$@"
