# Sourced by the scripts that run the real program off screen (end-to-end
# tests, shell benchmarks): a private work folder, background processes that
# are stopped on exit, and a private X server.
# Usage: sandbox_init PREFIX; then start_private_x; add PIDs to `pids`.

sandbox_init() { # prefix of the work folder's name
  work="$(mktemp -d -t "$1.XXXXXX")"
  pids=()
  trap sandbox_cleanup EXIT
  trap 'exit 130' INT TERM
}

sandbox_cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}

wait_for() { # description, tries (0.1 s each), command...
  local what=$1 tries=$2; shift 2
  for ((n = 0; n < tries; n++)); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "$what did not come up" >&2
  return 1
}

# Xvfb on a free display (it picks the number itself); exports DISPLAY and
# VELTO_SCREEN_FILE, the screen as drawn (an XWD file; scripts/lib/screen.mjs).
start_private_x() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -noreset -screen 0 1600x1000x24 -fbdir "$work" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  exec 3>&-
  wait_for "Xvfb" 100 test -s "$work/display"
  export DISPLAY=":$(head -n1 "$work/display")" VELTO_SCREEN_FILE="$work/Xvfb_screen0"
}

free_port() {
  node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})'
}

# The development service with its test control on $SERVICE_PORT, started here
# unless one already answers there (it must have its test control: tests reset
# its data). Sets SERVICE.
start_test_service() {
  SERVICE="http://127.0.0.1:${SERVICE_PORT}"
  if curl -fsS "$SERVICE/api/health" >/dev/null 2>&1; then
    echo "a development service already answers on $SERVICE; using it"
    curl -fsS "$SERVICE/__test/approvals" >/dev/null 2>&1 || {
      echo "that service was started without --test-admin (the demo?); stop it first" >&2
      return 1
    }
  else
    node devservice/dist/main.js --port "$SERVICE_PORT" --test-admin --data "$work/service-data" \
      >"$work/service.log" 2>&1 &
    pids+=($!)
    wait_for "the development service" 150 curl -fsS "$SERVICE/api/health" ||
      { cat "$work/service.log" >&2; return 1; }
  fi
}

# WebKitWebDriver on a free port, starting the program ($1) for each session
# through e2e/support/launch-app.sh. Exports what e2e/support reads.
start_webdriver() {
  export VELTO_E2E_APP="$1"
  local port
  port="$(free_port)"
  WebKitWebDriver --host=127.0.0.1 --port="$port" >"$work/webdriver.log" 2>&1 &
  pids+=($!)
  wait_for "WebKitWebDriver" 100 curl -fsS "http://127.0.0.1:$port/status"
  export VELTO_WEBDRIVER_URL="http://127.0.0.1:$port" VELTO_SERVICE="$SERVICE"
}
