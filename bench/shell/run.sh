#!/usr/bin/env bash
# Runs the shell benchmark (not a test): the real program (velto-panel-e2e,
# which adds only WebDriver automation) beside the floor program, on a private
# X server. Needs the development service's port free or the service running.
# BUILD_DIR selects the build; BENCH_RUNS the number of cold starts per program.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
app="$(realpath -m "$BUILD_DIR/src/shell/velto-panel-e2e")"
floor="$(realpath -m "$BUILD_DIR/bench/shell/velto-shell-floor")"
for f in "$app" "$floor"; do [ -x "$f" ] || { echo "bench: $f is missing (build first)" >&2; exit 1; }; done

work="$(mktemp -d -t velto-bench.XXXXXX)"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

# The page asks the service nothing before sign-in, but keep it available.
SERVICE="http://127.0.0.1:${VELTO_DEV_PORT:-47600}"
if ! curl -fsS "$SERVICE/api/health" >/dev/null 2>&1 && [ -f devservice/dist/main.js ]; then
  node devservice/dist/main.js --port "${VELTO_DEV_PORT:-47600}" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 150); do curl -fsS "$SERVICE/api/health" >/dev/null 2>&1 && break; sleep 0.1; done
fi

port="$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')"
WebKitWebDriver --host=127.0.0.1 --port="$port" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do curl -fsS "http://127.0.0.1:$port/status" >/dev/null 2>&1 && break; sleep 0.1; done

export VELTO_WEBDRIVER_URL="http://127.0.0.1:$port" BENCH_APP="$app" BENCH_FLOOR="$floor"
NODE_PATH="$PWD/node_modules" node bench/shell/bench.mjs
